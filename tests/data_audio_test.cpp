// The generated samples and tune: they load with the library's loaders, the
// samples are short mono sounds that are not silent, and the tune is a long
// seamless loop whose every program and drum the generated patch index
// provides from files that exist. The settings the game gives the library send
// MIDI to the software synth.
#include "shell/assets.h"
#include "shell/display.h"
#include "support/headless.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string run_path(const char *name)
{
    return std::string(RUN_DIR) + "/" + name;
}

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

struct SampleFile {
    const char *name;
    double min_seconds, max_seconds;  // the step must end before the next one
};

// Footsteps come every 32 ticks (0.53 s); the player fires at most every 16 (0.27 s).
const SampleFile Samples[] = {
    {"step.wav", 0.04, 0.3},
    {"fire.wav", 0.08, 0.26},
};

TEST(Samples, LoadAsShortMonoSoundsThatAreNotSilent)
{
    start_headless_allegro(32);
    for (const SampleFile &expected : Samples) {
        SAMPLE *s = load_sample(run_path(expected.name).c_str());
        ASSERT_NE(s, nullptr) << expected.name;
        EXPECT_EQ(s->stereo, 0) << expected.name << " must be mono";
        EXPECT_GE(s->freq, 11025) << expected.name;
        double seconds = double(s->len) / s->freq;
        EXPECT_GE(seconds, expected.min_seconds) << expected.name;
        EXPECT_LE(seconds, expected.max_seconds) << expected.name;
        // The library keeps samples unsigned; silence is the midpoint.
        long peak = 0;
        double energy = 0;
        for (unsigned long i = 0; i < s->len; ++i) {
            long v = s->bits == 16 ? static_cast<long>(static_cast<unsigned short *>(s->data)[i]) - 32768
                                   : (static_cast<long>(static_cast<unsigned char *>(s->data)[i]) - 128) * 256;
            peak = std::max(peak, std::labs(v));
            energy += double(v) * v;
        }
        EXPECT_GT(peak, 32768 / 2) << expected.name << " is too quiet";
        EXPECT_GT(std::sqrt(energy / s->len), 32768 * 0.08) << expected.name << " is mostly silence";
        // It must fade out rather than stop with a click.
        long tail = 0;
        for (unsigned long i = s->len - s->len / 50; i < s->len; ++i) {
            long v = s->bits == 16 ? static_cast<long>(static_cast<unsigned short *>(s->data)[i]) - 32768
                                   : (static_cast<long>(static_cast<unsigned char *>(s->data)[i]) - 128) * 256;
            tail = std::max(tail, std::labs(v));
        }
        EXPECT_LT(tail, peak / 4) << expected.name << " ends abruptly";
        destroy_sample(s);
    }
}

// ---------------------------------------------------------------------------
// The tune, read with our own small standard MIDI file reader.
// ---------------------------------------------------------------------------

struct Tune {
    bool ok = false;
    int format = 0, division = 0;
    std::vector<long> track_ends;   // tick of each track's end
    std::map<long, long> tempo_at;  // tick -> microseconds per quarter
    std::set<int> programs;         // programs of channels that play notes
    std::set<int> drum_keys;        // keys struck on channel 10
    std::vector<std::string> problems;
};

long read_varlen(const std::string &d, std::size_t &p)
{
    long v = 0;
    for (int i = 0; i < 4 && p < d.size(); ++i) {
        unsigned char c = d[p++];
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    return v;
}

long be(const std::string &d, std::size_t p, int n)
{
    long v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(d[p + i]);
    return v;
}

Tune read_tune(const std::string &d)
{
    Tune t;
    if (d.size() < 14 || d.compare(0, 4, "MThd") != 0)
        return t;
    t.format = be(d, 8, 2);
    int tracks = be(d, 10, 2);
    t.division = be(d, 12, 2);
    std::size_t p = 8 + be(d, 4, 4);
    for (int n = 0; n < tracks; ++n) {
        if (p + 8 > d.size() || d.compare(p, 4, "MTrk") != 0)
            return t;
        std::size_t end = p + 8 + be(d, p + 4, 4);
        if (end > d.size())
            return t;
        p += 8;
        long tick = 0;
        int status = 0;
        int channel_program[16];
        std::fill(channel_program, channel_program + 16, -1);
        bool ended = false;
        while (p < end && !ended) {
            tick += read_varlen(d, p);
            int b = static_cast<unsigned char>(d[p]);
            if (b & 0x80) {
                status = b;
                ++p;
            }
            if (status == 0xff) {
                int type = static_cast<unsigned char>(d[p++]);
                long len = read_varlen(d, p);
                if (type == 0x51)
                    t.tempo_at[tick] = be(d, p, 3);
                if (type == 0x2f)
                    ended = true;
                p += len;
            } else if (status == 0xf0 || status == 0xf7) {
                p += read_varlen(d, p);
            } else {
                int kind = status & 0xf0, ch = status & 0x0f;
                int a = static_cast<unsigned char>(d[p++]);
                int v = (kind == 0xc0 || kind == 0xd0) ? 0 : static_cast<unsigned char>(d[p++]);
                if (kind == 0xc0)
                    channel_program[ch] = a;
                if (kind == 0x90 && v > 0) {
                    if (ch == 9)
                        t.drum_keys.insert(a);
                    else if (channel_program[ch] < 0)
                        t.problems.push_back("a note on channel " + std::to_string(ch) + " before its program change");
                    else
                        t.programs.insert(channel_program[ch]);
                }
            }
        }
        if (!ended)
            t.problems.push_back("track " + std::to_string(n) + " has no end");
        t.track_ends.push_back(tick);
        p = end;
    }
    t.ok = true;
    return t;
}

double seconds_of(const Tune &t, long ticks)
{
    double seconds = 0;
    long at = 0, tempo = 500000;
    for (const auto &change : t.tempo_at) {
        if (change.first >= ticks)
            break;
        seconds += double(change.first - at) * tempo / 1e6 / t.division;
        at = change.first;
        tempo = change.second;
    }
    return seconds + double(ticks - at) * tempo / 1e6 / t.division;
}

// The patch index: programs counted from 1, drums by key inside the multipatch.
struct PatchIndex {
    std::map<int, std::string> programs;  // program counted from 0 -> file
    std::map<int, std::string> drums;     // key -> file
};

PatchIndex read_patch_index(const std::string &text)
{
    PatchIndex index;
    std::istringstream in(text);
    std::string line;
    bool drums = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first.empty() || first[0] == '#')
            continue;
        if (first == "end_multipatch") {
            drums = false;
            continue;
        }
        if (second == "begin_multipatch") {
            drums = true;
            continue;
        }
        const int number = static_cast<int>(std::strtol(first.c_str(), nullptr, 10));
        if (drums)
            index.drums[number] = second;
        else
            index.programs[number - 1] = second;
    }
    return index;
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class TuneFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        tune = read_tune(read_file(run_path("mars.mid")));
        ASSERT_TRUE(tune.ok) << "mars.mid is not a readable standard MIDI file";
    }
    Tune tune;
};

TEST_F(TuneFile, LoadsWithTheLibrary)
{
    start_headless_allegro(32);
    MIDI *m = load_midi(run_path("mars.mid").c_str());
    ASSERT_NE(m, nullptr);
    destroy_midi(m);
}

// The game loops the tune for as long as it runs: it must be long, and every
// track must end on the same tick so the loop does not stumble.
TEST_F(TuneFile, IsAMinuteOrMoreAndLoopsSeamlessly)
{
    for (const std::string &problem : tune.problems)
        ADD_FAILURE() << problem;
    ASSERT_FALSE(tune.track_ends.empty());
    long end = tune.track_ends.front();
    for (long e : tune.track_ends)
        EXPECT_EQ(e, end) << "tracks end at different ticks";
    EXPECT_GE(seconds_of(tune, end), 60.0);
    EXPECT_FALSE(tune.programs.empty());
    EXPECT_FALSE(tune.drum_keys.empty());
}

// Without a patch for an instrument the software synth plays nothing for it.
TEST_F(TuneFile, EveryProgramAndDrumHasAPatchThatExists)
{
    PatchIndex index = read_patch_index(read_file(run_path("default.cfg")));
    for (int program : tune.programs) {
        auto it = index.programs.find(program);
        ASSERT_NE(it, index.programs.end()) << "program " << program << " has no patch";
        EXPECT_TRUE(file_exists(it->second)) << it->second;
    }
    for (int key : tune.drum_keys) {
        auto it = index.drums.find(key);
        ASSERT_NE(it, index.drums.end()) << "drum key " << key << " has no patch";
        EXPECT_TRUE(file_exists(it->second)) << it->second;
    }
    // Nothing else: the index lists exactly what the tune needs.
    EXPECT_EQ(index.programs.size(), tune.programs.size());
    EXPECT_EQ(index.drums.size(), tune.drum_keys.size());
}

// The game gives the library its settings itself: MIDI goes to the software
// synth, which finds the patch index beside the game, wherever the game lies.
TEST(LibrarySettings, SendMidiToTheSoftwareSynthWithThePatchesBesideTheGame)
{
    start_headless_allegro(32);
    const std::string index = read_file(run_path("default.cfg"));
    ASSERT_FALSE(index.empty());
    for (const char *folder : {"plain", "with spaces", "caf\xc3\xa9 \xe2\x98\x83"}) {
        SCOPED_TRACE(folder);
        std::string dir = make_scratch_dir("settings") + folder + "/";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_TRUE(write_file(dir + "default.cfg", index));
        ASSERT_EQ(set_data_path(dir.c_str()), 0);
        ASSERT_EQ(override_library_settings(), 0);

        EXPECT_EQ(get_config_id("sound", "midi_card", MIDI_AUTODETECT), MIDI_DIGMID);
        EXPECT_EQ(std::string(get_config_string("sound", "patches", "")), dir + "default.cfg");
        // The digital driver is left to the player's settings and autodetection.
        EXPECT_EQ(get_config_id("sound", "digi_card", DIGI_AUTODETECT), DIGI_AUTODETECT);
        EXPECT_TRUE(midi_digmid.detect(FALSE)) << "the synth does not find " << dir << "default.cfg";
    }
}

}  // namespace
