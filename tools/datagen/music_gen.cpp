// The game's tune, "Red Dust", written out as a standard MIDI file, and the
// patch index that lets the library's software synth play it from Debian's
// freepats set.
//
// 48 bars of 4/4 at 116 beats a minute (about 99 seconds), in D minor:
//   intro  8 bars  pad and crystal arpeggio, drums come in
//   A      8 bars  lead melody over Dm Bb F C, bass and drums
//   A      8 bars  the melody again, closing on D
//   B      8 bars  second melody over Gm Dm Bb A
//   break  8 bars  bass, arpeggio and kick only
//   A      8 bars  the melody once more, leading back to the intro
// Every track ends on the last bar line, so the loop is seamless.
#include "datagen.h"

#include "bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int TICKS_PER_QUARTER = 96;
constexpr int EIGHTH = TICKS_PER_QUARTER / 2;
constexpr int BAR = 4 * TICKS_PER_QUARTER;
constexpr int TEMPO_BPM = 116;
constexpr int DRUM_CHANNEL = 9;

// General MIDI programs (counted from 0) that freepats provides, each with its file.
struct PatchFile {
    int number;
    const char *file;
};
const PatchFile ProgramFiles[] = {
    {38, "Tone_000/038_Synth_Bass_1.pat"},
    {80, "Tone_000/080_Square_Wave.pat"},
    {94, "Tone_000/094_Halo_Pad.pat"},
    {98, "Tone_000/098_Crystal.pat"},
};
const PatchFile DrumFiles[] = {
    {36, "Drum_000/036_Kick_2.pat"},         {38, "Drum_000/038_Snare_1.pat"},
    {42, "Drum_000/042_Hi-Hat_Closed.pat"},  {46, "Drum_000/046_Hi-Hat_Open.pat"},
    {49, "Drum_000/049_Cymbal_Crash_1.pat"},
};

enum Voice { LEAD, BASS, PAD, ARP, VOICE_COUNT };
struct VoiceSetup {
    int channel, program, volume, pan;
};
const VoiceSetup Voices[VOICE_COUNT] = {
    {0, 80, 92, 64},   // lead: square wave
    {1, 38, 112, 64},  // bass: synth bass
    {2, 94, 84, 90},   // pad: halo pad
    {3, 98, 88, 38},   // arpeggio: crystal
};
constexpr int DRUM_VOLUME = 108;

enum Drum { KICK = 36, SNARE = 38, HAT = 42, OPEN_HAT = 46, CRASH = 49 };

struct Note {
    int tick, length, channel, key, velocity;
};

// Chords as root (bass octave) and three tones (pad octave).
struct Chord {
    const char *name;
    int bass;
    int tones[3];
};
const Chord Chords[] = {
    {"Dm", 38, {62, 65, 69}}, {"Bb", 34, {58, 62, 65}}, {"F", 41, {60, 65, 69}},
    {"C", 36, {60, 64, 67}},  {"Gm", 43, {58, 62, 67}}, {"A", 45, {61, 64, 69}},
};

const Chord &chord_named(const char *name)
{
    for (const Chord &c : Chords)
        if (std::strcmp(c.name, name) == 0)
            return c;
    return Chords[0];
}

const char *const Verse[4] = {"Dm", "Bb", "F", "C"};
const char *const Bridge[4] = {"Gm", "Dm", "Bb", "A"};

// Melodies: note names with durations in eighths ("R" rests), eight bars each.
const char *const MelodyA = "A4:2 D5:2 F5:1 E5:1 D5:2 | F5:3 D5:1 Bb4:4 | C5:2 F5:2 A5:1 G5:1 F5:2 | E5:4 G5:2 E5:2 |"
                            "D5:2 F5:2 A5:2 D6:1 C6:1 | Bb5:3 A5:1 F5:2 D5:2 | C5:1 D5:1 F5:2 A5:1 G5:1 F5:1 E5:1 |"
                            "E5:6 R:2";
const char *const MelodyAClose =
    "A4:2 D5:2 F5:1 E5:1 D5:2 | F5:3 D5:1 Bb4:4 | C5:2 F5:2 A5:1 G5:1 F5:2 | E5:4 G5:2 E5:2 |"
    "D5:2 F5:2 A5:2 D6:1 C6:1 | Bb5:3 A5:1 F5:2 D5:2 | C5:1 D5:1 F5:2 E5:1 C5:1 E5:2 |"
    "D5:6 R:2";
const char *const MelodyB =
    "G5:2 Bb5:2 D6:2 C6:1 Bb5:1 | A5:4 F5:2 D5:2 | F5:1 G5:1 F5:1 D5:1 Bb4:4 | C#5:3 E5:1 A5:4 |"
    "Bb5:2 A5:2 G5:2 D5:2 | F5:3 E5:1 D5:4 | D5:1 F5:1 Bb5:2 A5:1 G5:1 F5:2 | E5:4 C#5:2 A4:2";

// "D5", "Bb4", "C#5" -> MIDI key (C4 = 60); -1 for a rest or a bad name.
int parse_key(const char *s, int len)
{
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (len < 2 || s[0] < 'A' || s[0] > 'G')
        return -1;
    int key = semitone[s[0] - 'A'];
    int i = 1;
    if (s[i] == '#') {
        ++key;
        ++i;
    } else if (s[i] == 'b') {
        --key;
        ++i;
    }
    if (i >= len || s[i] < '0' || s[i] > '9')
        return -1;
    return key + 12 * (s[i] - '0' + 1);
}

struct Score {
    std::vector<Note> notes;
    int length = 0;  // ticks
};

void add(Score &score, int tick, int length, int channel, int key, int velocity)
{
    score.notes.push_back({tick, length, channel, key, velocity});
}

// Lays a melody from `start`; returns 0, or -1 if it is not exactly 8 bars.
int add_melody(Score &score, int start, const char *melody, int velocity)
{
    int tick = start;
    const char *p = melody;
    while (*p) {
        while (*p == ' ' || *p == '|')
            ++p;
        if (!*p)
            break;
        const char *word = p;
        while (*p && *p != ':')
            ++p;
        if (*p != ':')
            return -1;
        int name_len = static_cast<int>(p - word);
        char *end = nullptr;
        int eighths = static_cast<int>(std::strtol(p + 1, &end, 10));
        p = end;
        if (eighths <= 0)
            return -1;
        if (!(name_len == 1 && word[0] == 'R')) {
            int key = parse_key(word, name_len);
            if (key < 0)
                return -1;
            // A little space after each note keeps the square lead articulate.
            add(score, tick, eighths * EIGHTH - 6, Voices[LEAD].channel, key, velocity + (tick % BAR == 0 ? 8 : 0));
        }
        tick += eighths * EIGHTH;
    }
    return tick - start == 8 * BAR ? 0 : -1;
}

void add_pad(Score &score, int bar_tick, const Chord &c)
{
    for (int tone : c.tones)
        add(score, bar_tick, BAR - 4, Voices[PAD].channel, tone, 58);
}

void add_bass(Score &score, int bar_tick, const Chord &c, bool sparse)
{
    // Eighths: root, rest, root, octave, rest, root, fifth, octave.
    static const int step[8] = {0, -1, 0, 12, -1, 0, 7, 12};
    for (int i = 0; i < 8; ++i) {
        if (step[i] < 0 || (sparse && i % 2))
            continue;
        add(score, bar_tick + i * EIGHTH, EIGHTH - 8, Voices[BASS].channel, c.bass + step[i], i == 0 ? 104 : 84);
    }
}

void add_arpeggio(Score &score, int bar_tick, const Chord &c)
{
    // Up and down the chord an octave above the pad, in eighths.
    static const int order[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (int i = 0; i < 8; ++i) {
        int key = order[i] == 3 ? c.tones[0] + 24 : c.tones[order[i]] + 12;
        add(score, bar_tick + i * EIGHTH, EIGHTH, Voices[ARP].channel, key, i % 2 ? 62 : 76);
    }
}

// One bar of drums. `level` 0: hats only, 1: kick and hats, 2: the full beat.
void add_drums(Score &score, int bar_tick, int level, bool fill, bool crash)
{
    auto hit = [&](int eighth, int key, int velocity) {
        add(score, bar_tick + eighth * EIGHTH, EIGHTH / 2, DRUM_CHANNEL, key, velocity);
    };
    for (int i = 0; i < 8; ++i)
        hit(i, (fill && i == 7) ? OPEN_HAT : HAT, i % 2 ? 56 : 74);
    if (level >= 1) {
        hit(0, KICK, 110);
        hit(4, KICK, 100);
        if (level >= 2)
            hit(5, KICK, 80);
    }
    if (level >= 2) {
        hit(2, SNARE, 100);
        hit(6, SNARE, 104);
        if (fill)
            hit(7, SNARE, 88);
    }
    if (crash)
        hit(0, CRASH, 96);
}

struct Section {
    const char *const *chords;  // four chords, played twice
    const char *melody;         // or null
    int drums;                  // as add_drums
    bool bass, pad, arp, sparse_bass;
};

int build_score(Score &score)
{
    const Section sections[] = {
        {Verse, nullptr, 0, false, true, true, false},     {Verse, MelodyA, 2, true, true, false, false},
        {Verse, MelodyAClose, 2, true, true, true, false}, {Bridge, MelodyB, 2, true, true, true, false},
        {Verse, nullptr, 1, true, true, true, true},       {Verse, MelodyA, 2, true, true, true, false},
    };
    int tick = 0;
    for (const Section &s : sections) {
        if (s.melody && add_melody(score, tick, s.melody, 96) != 0)
            return -1;
        for (int bar = 0; bar < 8; ++bar) {
            const Chord &c = chord_named(s.chords[bar % 4]);
            int bar_tick = tick + bar * BAR;
            if (s.pad)
                add_pad(score, bar_tick, c);
            if (s.bass)
                add_bass(score, bar_tick, c, s.sparse_bass);
            if (s.arp)
                add_arpeggio(score, bar_tick, c);
            // The intro brings the hats in halfway.
            if (s.drums > 0 || bar >= 4)
                add_drums(score, bar_tick, s.drums, bar % 4 == 3, bar == 0 && s.drums == 2);
        }
        tick += 8 * BAR;
    }
    score.length = tick;
    return 0;
}

// ---------------------------------------------------------------------------
// Standard MIDI file writing
// ---------------------------------------------------------------------------

struct Event {
    int tick;
    int order;  // note-offs before controllers before note-ons at one tick
    std::string bytes;
};

void put_varlen(std::string &s, std::uint32_t v)
{
    char buf[5];
    int n = 0;
    buf[n++] = static_cast<char>(v & 0x7f);
    while (v >>= 7)
        buf[n++] = static_cast<char>((v & 0x7f) | 0x80);
    while (n--)
        s += buf[n];
}

std::string msg(int a, int b, int c = -1)
{
    std::string s;
    s += static_cast<char>(a);
    s += static_cast<char>(b);
    if (c >= 0)
        s += static_cast<char>(c);
    return s;
}

std::string track_chunk(std::vector<Event> events, int end_tick)
{
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string body;
    int last = 0;
    for (const Event &e : events) {
        put_varlen(body, static_cast<std::uint32_t>(e.tick - last));
        body += e.bytes;
        last = e.tick;
    }
    put_varlen(body, static_cast<std::uint32_t>(end_tick - last));
    body += std::string("\xff\x2f\x00", 3);
    std::string chunk = "MTrk";
    put_be(chunk, static_cast<std::uint32_t>(body.size()), 4);
    return chunk + body;
}

std::string meta_text(int type, const char *text)
{
    std::string s;
    s += '\xff';
    s += static_cast<char>(type);
    put_varlen(s, static_cast<std::uint32_t>(std::strlen(text)));
    return s + text;
}

}  // namespace

std::string make_tune_midi()
{
    Score score;
    if (build_score(score) != 0)
        return std::string();

    std::vector<std::string> tracks;
    // Track 0: name, tempo and metre.
    {
        std::vector<Event> ev;
        ev.push_back({0, 0, meta_text(0x03, "Red Dust")});
        std::string tempo("\xff\x51\x03", 3);
        put_be(tempo, 60000000u / TEMPO_BPM, 3);
        ev.push_back({0, 1, tempo});
        ev.push_back({0, 2, std::string("\xff\x58\x04\x04\x02\x18\x08", 7)});
        tracks.push_back(track_chunk(ev, score.length));
    }
    // One track per channel: set-up, then its notes.
    int channels[VOICE_COUNT + 1];
    for (int v = 0; v < VOICE_COUNT; ++v)
        channels[v] = Voices[v].channel;
    channels[VOICE_COUNT] = DRUM_CHANNEL;
    for (int ch : channels) {
        std::vector<Event> ev;
        int volume = DRUM_VOLUME, pan = 64;
        for (const VoiceSetup &v : Voices)
            if (v.channel == ch) {
                ev.push_back({0, 1, msg(0xc0 | ch, v.program)});
                volume = v.volume;
                pan = v.pan;
            }
        ev.push_back({0, 1, msg(0xb0 | ch, 7, volume)});
        ev.push_back({0, 1, msg(0xb0 | ch, 10, pan)});
        for (const Note &n : score.notes) {
            if (n.channel != ch)
                continue;
            ev.push_back({n.tick, 2, msg(0x90 | ch, n.key, n.velocity)});
            ev.push_back({n.tick + n.length, 0, msg(0x80 | ch, n.key, 0)});
        }
        tracks.push_back(track_chunk(ev, score.length));
    }

    std::string file = "MThd";
    put_be(file, 6, 4);
    put_be(file, 1, 2);  // format 1: tracks play together
    put_be(file, static_cast<std::uint32_t>(tracks.size()), 2);
    put_be(file, TICKS_PER_QUARTER, 2);
    for (const std::string &t : tracks)
        file += t;
    return file;
}

std::string make_patch_index(const std::string &patch_dir)
{
    std::set<int> programs, drums;
    for (const VoiceSetup &v : Voices)
        programs.insert(v.program);
    Score score;
    if (build_score(score) != 0)
        return std::string();
    for (const Note &n : score.notes)
        if (n.channel == DRUM_CHANNEL)
            drums.insert(n.key);

    // The library counts programs from 1; drums sit in a multipatch block
    // from 129 by their key numbers.
    std::string s = "# Patches for the game's tune from Debian's freepats, for the library's\n"
                    "# software MIDI synth (GUS patch index; programs count from 1).\n";
    char line[256];
    for (int p : programs) {
        const PatchFile *found = nullptr;
        for (const PatchFile &f : ProgramFiles)
            if (f.number == p)
                found = &f;
        if (!found)
            return std::string();
        std::snprintf(line, sizeof line, "%d %s%s\n", p + 1, patch_dir.c_str(), found->file);
        s += line;
    }
    s += "\n129 begin_multipatch\n";
    for (int d : drums) {
        const PatchFile *found = nullptr;
        for (const PatchFile &f : DrumFiles)
            if (f.number == d)
                found = &f;
        if (!found)
            return std::string();
        std::snprintf(line, sizeof line, "%d %s%s\n", d, patch_dir.c_str(), found->file);
        s += line;
    }
    s += "end_multipatch\n";
    return s;
}
