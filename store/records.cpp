// The player's records: the reader of any bytes, the file's place, the
// program's records with their saves, and the text --records prints.
#include "store/records.h"

#include "store/files.h"
#include "store/key_value.h"
#include "store/saves.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Every key: its name in the file, its field, and the largest value it takes.
struct RecordRule {
    const char *name;
    unsigned long long Records::*field;
    unsigned long long max;
};
constexpr RecordRule RecordRules[] = {
    {"games_started", &Records::games_started, RECORD_COUNT_MAX},
    {"games_won", &Records::games_won, RECORD_COUNT_MAX},
    {"games_lost", &Records::games_lost, RECORD_COUNT_MAX},
    {"robots_destroyed", &Records::robots_destroyed, RECORD_COUNT_MAX},
    {"best_ticks", &Records::best_ticks, RECORD_COUNT_MAX},
    {"best_seed", &Records::best_seed, 4294967295ull},
};

// The slowest speed's lines: best_ticks_at_70 and best_seed_at_70.
constexpr const char *SLOW_TICKS_KEY = "best_ticks_at_";
constexpr const char *SLOW_SEED_KEY = "best_seed_at_";

// The slot a slow best's key names after `prefix`, or -1.
int slow_slot_named(TextSpan key, const char *prefix)
{
    const std::size_t n = std::strlen(prefix);
    unsigned long long speed = 0;
    if (key.n <= n || !span_is({key.p, n}, prefix) || !span_number({key.p + n, key.n - n}, 100, &speed))
        return -1;
    return slow_speed_slot(static_cast<int>(speed));
}

bool apply_record(TextSpan key, TextSpan value, void *context)
{
    Records *out = static_cast<Records *>(context);
    const int ticks_slot = slow_slot_named(key, SLOW_TICKS_KEY);
    const int seed_slot = slow_slot_named(key, SLOW_SEED_KEY);
    if (ticks_slot >= 0 || seed_slot >= 0) {
        unsigned long long n = 0;
        if (!span_number(value, ticks_slot >= 0 ? RECORD_COUNT_MAX : 4294967295ull, &n))
            return false;
        if (ticks_slot >= 0)
            out->slow_best[ticks_slot].ticks = n;
        else
            out->slow_best[seed_slot].seed = n;
        return true;
    }
    for (const RecordRule &rule : RecordRules) {
        if (span_is(key, rule.name)) {
            unsigned long long n = 0;
            if (!span_number(value, rule.max, &n))
                return false;
            out->*rule.field = n;
            return true;
        }
    }
    // A key of a newer version is passed over (and kept in the file); one
    // that is no key at all is not understood.
    if (key.n == 0)
        return false;
    for (std::size_t i = 0; i < key.n; ++i) {
        const unsigned char c = key.p[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// The file's first line, and each key's digits at most.
constexpr char RECORDS_HEADER[] = "# crystalcore: the player's records; times are 60ths of a second of play\n";
constexpr std::size_t SEED_DIGITS = 10;

constexpr std::size_t digits_of(unsigned long long n)
{
    std::size_t d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

constexpr std::size_t length_of(const char *s)
{
    std::size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

// The longest text format_records writes: every value at its largest, and
// every slower speed with a best ("best_ticks_at_90=...").
constexpr std::size_t longest_records_text()
{
    std::size_t n = sizeof RECORDS_HEADER - 1;
    for (const RecordRule &rule : RecordRules)
        n += length_of(rule.name) + 1 + digits_of(rule.max) + 1;
    const std::size_t speed_digits = 2;
    n += SLOW_SPEEDS * (length_of(SLOW_TICKS_KEY) + speed_digits + 1 + digits_of(RECORD_COUNT_MAX) + 1 +
                        length_of(SLOW_SEED_KEY) + speed_digits + 1 + SEED_DIGITS + 1);
    return n;
}
static_assert(longest_records_text() <= RECORDS_TEXT_MAX, "the largest records file fits its buffer");

// Every line of a records file, as key=value pairs to write.
struct RecordLines {
    static constexpr int MOST = 6 + 2 * SLOW_SPEEDS;
    KeyValue lines[MOST];
    char names[MOST][32];
    char values[MOST][24];
    std::size_t count;
};

void add_record_line(RecordLines *out, const char *name, int speed, unsigned long long value)
{
    const std::size_t i = out->count++;
    if (speed > 0)
        std::snprintf(out->names[i], sizeof out->names[i], "%s%d", name, speed);
    else
        std::snprintf(out->names[i], sizeof out->names[i], "%s", name);
    std::snprintf(out->values[i], sizeof out->values[i], "%llu", value);
    out->lines[i] = {out->names[i], out->values[i]};
}

void record_lines(const Records &r, RecordLines *out)
{
    out->count = 0;
    for (const RecordRule &rule : RecordRules)
        add_record_line(out, rule.name, 0, r.*rule.field);
    // A slower speed's lines only once it has a best.
    for (int i = 0; i < SLOW_SPEEDS; ++i) {
        if (r.slow_best[i].ticks == 0 && r.slow_best[i].seed == 0)
            continue;
        const int speed = 90 - 10 * i;
        add_record_line(out, SLOW_TICKS_KEY, speed, r.slow_best[i].ticks);
        add_record_line(out, SLOW_SEED_KEY, speed, r.slow_best[i].seed);
    }
}

int parse_records_into(const unsigned char *bytes, std::size_t size, void *out)
{
    return parse_records(bytes, size, static_cast<Records *>(out));
}

const PlayerFileKind RecordsFile = {
    "records",
    parse_records_into,
    "the records start afresh",
    "what it holds is kept for when it can be read",
    "the records keep what the others say",
    "this run's new counts",
    true,
};

unsigned long long add_counts(unsigned long long a, unsigned long long b)
{
    // Never past what the reader takes back, or the file would read as damaged.
    return b > RECORD_COUNT_MAX - (a < RECORD_COUNT_MAX ? a : RECORD_COUNT_MAX) ? RECORD_COUNT_MAX : a + b;
}

// Set by load_records, while the saving thread is idle; read by it.
char RecordsPath[RECORDS_PATH_SIZE] = "";
// What the file held when this run last read or saved it, with what this run
// has counted since on top: what the game shows. The main thread's alone.
Records PlayerRecords = {};

// What the game and the saving thread hand each other, under HandoverLock.
std::mutex HandoverLock;
struct Handover {
    // What this run counted that no save has taken yet: the counts, and its
    // best games when they are not in the file yet (ticks 0: none). Another
    // copy of the game may have saved meanwhile, so a save adds these to what
    // the file holds then, never writes this run's whole view over it.
    Records unsaved;
    Records saving;  // taken by the save being made
    Records file;    // what the file held after the last save that got through
    bool file_new;   // `file` is newer than what the game shows
} Shared = {};

// The saving thread's own: what it has said.
SaveNotes Notes = {};

// How long a save waits for another copy's: it waits on no frame, and a save
// takes milliseconds, but a disk may stall.
constexpr int LOCK_WAIT_MS = 1000;

bool has_counts(const Records &r)
{
    for (const SlowBest &b : r.slow_best)
        if (b.ticks != 0)
            return true;
    return r.games_started != 0 || r.games_won != 0 || r.games_lost != 0 || r.robots_destroyed != 0 ||
           r.best_ticks != 0;
}

// One save's work: what it adds to the file, and what the file then holds.
struct RecordsSave {
    Records file;     // read from the file under the lock
    Records unsaved;  // what it adds
    Records merged;
};

// The file with this run's counts added: its own lines (comments, keys of a
// newer version) kept when it was whole; a new file otherwise.
int make_records_text(const PlayerFileText &now, void *context, unsigned char **out, std::size_t *out_size)
{
    RecordsSave *save = static_cast<RecordsSave *>(context);
    save->merged = merge_records(save->file, save->unsaved);
    if (now.state == FILE_WHOLE) {
        static RecordLines lines;  // the saving thread's; kept off its stack
        record_lines(save->merged, &lines);
        return set_key_value_lines(now.text, now.size, RECORDS_LINE_MAX, lines.lines, lines.count, out, out_size);
    }
    char text[RECORDS_TEXT_MAX];
    const std::size_t size = format_records(save->merged, text, sizeof text);
    *out = static_cast<unsigned char *>(std::malloc(size));
    if (!*out) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(*out, text, size);
    *out_size = size;
    return 0;
}

// On the saving thread: adds what this run counted since its last save to
// what the file holds now. A failed save gives the counts back for the next.
void save_records_now()
{
    RecordsSave save = {};
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        if (RecordsPath[0] == '\0' || !has_counts(Shared.unsaved))
            return;
        save.unsaved = Shared.saving = Shared.unsaved;
        Shared.unsaved = {};
    }
    const int result =
        save_player_file(RecordsFile, RecordsPath, LOCK_WAIT_MS, &save.file, make_records_text, &save, &Notes);
    const std::lock_guard<std::mutex> hold(HandoverLock);
    Shared.saving = {};
    if (result == 0) {
        Shared.file = save.merged;
        Shared.file_new = true;
    } else {
        Shared.unsaved = merge_records(save.unsaved, Shared.unsaved);
    }
}

// Hands a change to the saving thread.
void count(const Records &change)
{
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        Shared.unsaved = merge_records(Shared.unsaved, change);
    }
    save_soon(save_records_now);
}

// What the game shows after a save got through: the file as saved, with
// what this run counted since (being saved, or waiting).
void take_saved()
{
    const std::lock_guard<std::mutex> hold(HandoverLock);
    if (!Shared.file_new)
        return;
    PlayerRecords = merge_records(merge_records(Shared.file, Shared.saving), Shared.unsaved);
    Shared.file_new = false;
}

// Reads the file at `path` over `out`. A missing file leaves `out` as it was;
// an unreadable, empty or damaged one keeps what could be used and prints
// one line naming the file. Returns 0, or -1 after the line.
int read_records_file(const char *path, Records *out)
{
    const FileState state = read_player_file(RecordsFile, path, out, true);
    return state == FILE_WHOLE || state == FILE_MISSING ? 0 : -1;
}

}  // namespace

int parse_records(const unsigned char *bytes, std::size_t size, Records *out)
{
    return read_key_value_lines(bytes, size, RECORDS_LINE_MAX, apply_record, out);
}

std::size_t format_records(const Records &r, char *out, std::size_t size)
{
    RecordLines lines;
    record_lines(r, &lines);
    std::size_t used = 0;
    int n = std::snprintf(out, size, "%s", RECORDS_HEADER);
    for (std::size_t i = 0; i < lines.count; ++i) {
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        n = std::snprintf(out + used, size - used, "%s=%s\n", lines.lines[i].key, lines.lines[i].value);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= size - used)
        return 0;
    return used + static_cast<std::size_t>(n);
}

int records_path_from(const char *xdg_data_home, const char *home, char *out, std::size_t size)
{
    return xdg_file_path(xdg_data_home, home, ".local/share", "crystalcore/records", out, size);
}

void format_play_time(unsigned long long ticks, char *out, std::size_t size)
{
    const unsigned long long hundredths = ticks * 100 / 60;
    std::snprintf(out, size, "%llu:%02llu.%02llu", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
}

Records merge_records(const Records &file, const Records &unsaved)
{
    Records r = file;
    r.games_started = add_counts(file.games_started, unsaved.games_started);
    r.games_won = add_counts(file.games_won, unsaved.games_won);
    r.games_lost = add_counts(file.games_lost, unsaved.games_lost);
    r.robots_destroyed = add_counts(file.robots_destroyed, unsaved.robots_destroyed);
    // A tie keeps the file's: it was there first.
    if (unsaved.best_ticks != 0 && (file.best_ticks == 0 || unsaved.best_ticks < file.best_ticks)) {
        r.best_ticks = unsaved.best_ticks;
        r.best_seed = unsaved.best_seed;
    }
    for (int i = 0; i < SLOW_SPEEDS; ++i) {
        const SlowBest &mine = unsaved.slow_best[i];
        const SlowBest &theirs = file.slow_best[i];
        if (mine.ticks != 0 && (theirs.ticks == 0 || mine.ticks < theirs.ticks))
            r.slow_best[i] = mine;
    }
    return r;
}

int slow_speed_slot(int speed_percent)
{
    constexpr int STEP = 10;
    if (speed_percent < 100 - STEP * SLOW_SPEEDS || speed_percent >= 100 || speed_percent % STEP != 0)
        return -1;
    return (100 - speed_percent) / STEP - 1;
}

void load_records()
{
    // A save asked before stays the file's it was asked for.
    wait_for_saves();
    PlayerRecords = {};
    Notes = {};
    {
        const std::lock_guard<std::mutex> hold(HandoverLock);
        Shared = {};
        if (records_path_from(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), RecordsPath, sizeof RecordsPath) != 0)
            return;
    }
    // The damaged file's line is said once: the first save keeps it as
    // records.bad without another.
    Notes.damage_said = read_records_file(RecordsPath, &PlayerRecords) != 0;
}

const Records &records()
{
    take_saved();
    return PlayerRecords;
}

void record_game_started()
{
    take_saved();
    PlayerRecords.games_started = add_counts(PlayerRecords.games_started, 1);
    Records change = {};
    change.games_started = 1;
    count(change);
}

void record_robots_destroyed(unsigned long long count_now)
{
    take_saved();
    // Nothing new: only a save that failed is tried again.
    Records change = {};
    if (count_now != 0) {
        PlayerRecords.robots_destroyed = add_counts(PlayerRecords.robots_destroyed, count_now);
        change.robots_destroyed = count_now;
    }
    count(change);
}

bool record_game_ended(bool won, unsigned long long ticks, unsigned long long seed, int speed_percent)
{
    take_saved();
    // A slower game's best is its speed's own; any other speed is the usual one.
    const int slot = slow_speed_slot(speed_percent);
    const SlowBest shown =
        slot >= 0 ? PlayerRecords.slow_best[slot] : SlowBest{PlayerRecords.best_ticks, PlayerRecords.best_seed};
    Records change = {};
    bool best = false;
    if (won) {
        PlayerRecords.games_won = add_counts(PlayerRecords.games_won, 1);
        change.games_won = 1;
        best = ticks > 0 && (shown.ticks == 0 || ticks < shown.ticks);
        if (best && slot >= 0) {
            PlayerRecords.slow_best[slot] = change.slow_best[slot] = {ticks, seed};
        } else if (best) {
            PlayerRecords.best_ticks = change.best_ticks = ticks;
            PlayerRecords.best_seed = change.best_seed = seed;
        }
    } else {
        PlayerRecords.games_lost = add_counts(PlayerRecords.games_lost, 1);
        change.games_lost = 1;
    }
    count(change);
    return best;
}

void save_unsaved_records()
{
    save_soon(save_records_now);
    wait_for_saves();
    take_saved();
}

int print_records(std::FILE *to)
{
    Records r = {};
    int result = 0;
    bool any = false;
    char path[RECORDS_PATH_SIZE];
    if (records_path_from(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), path, sizeof path) == 0) {
        struct stat st;
        any = stat(path, &st) == 0 || errno != ENOENT;
        result = read_records_file(path, &r);
    }
    if (!any) {
        std::fputs("no games yet\n", to);
        return result;
    }
    std::fprintf(to, "games started: %llu\ngames won: %llu\ngames lost: %llu\nrobots destroyed: %llu\n",
                 r.games_started, r.games_won, r.games_lost, r.robots_destroyed);
    if (r.best_ticks > 0) {
        char time[32];
        format_play_time(r.best_ticks, time, sizeof time);
        std::fprintf(to, "best time to the crystal: %s (seed %llu)\n", time, r.best_seed);
    } else {
        std::fputs("best time to the crystal: none yet\n", to);
    }
    for (int i = 0; i < SLOW_SPEEDS; ++i) {
        if (r.slow_best[i].ticks == 0)
            continue;
        char time[32];
        format_play_time(r.slow_best[i].ticks, time, sizeof time);
        std::fprintf(to, "best time at %d %%: %s (seed %llu)\n", 90 - 10 * i, time, r.slow_best[i].seed);
    }
    return result;
}
