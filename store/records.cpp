// The player's records: the reader of any bytes, the file's place, the
// program's records with their saves, and the text --records prints.
#include "store/records.h"

#include "store/files.h"
#include "store/key_value.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    return false;
}

char RecordsPath[RECORDS_PATH_SIZE] = "";
// What the file held when this run last read or wrote it, with what this run
// has counted since on top: what the game shows.
Records PlayerRecords = {};
// What this run has counted since its last save: the counts, and its best
// game when that is not in the file yet (best_ticks 0: none). Another copy of
// the game may have saved meanwhile, so a save adds these to what the file
// holds then, never writes this run's whole view over it.
Records Unsaved = {};
// The file read at start-up was damaged, and its message given: the first
// save keeps it as records.bad without another one.
bool DamageReported = false;
// After the first failed save nothing more is tried: a folder that cannot be
// written would otherwise cost a message on every robot destroyed.
bool SavingFailed = false;
// A lock missed costs one line until a save gets through again.
bool LockMissReported = false;

// How long a save may wait for another copy's save: a few milliseconds in a
// frame; at the end of the run, when nothing waits on it, a second.
constexpr int LOCK_WAIT_IN_FRAME_MS = 4;
constexpr int LOCK_WAIT_AT_END_MS = 1000;

unsigned long long add_counts(unsigned long long a, unsigned long long b)
{
    // Never past what the reader takes back, or the file would read as damaged.
    return b > RECORD_COUNT_MAX - (a < RECORD_COUNT_MAX ? a : RECORD_COUNT_MAX) ? RECORD_COUNT_MAX : a + b;
}

// Reads the file at `path` over `out`. A missing file leaves `out` as it was;
// an unreadable, empty or damaged one keeps what could be used and, with
// `say`, prints one line naming the file. Returns 0, or -1 when damaged.
int read_records_file(const char *path, Records *out, bool say)
{
    FileRead file;
    if (read_file_bounded(path, RECORDS_FILE_MAX, &file) != 0) {
        if (errno == ENOENT)
            return 0;
        if (!say)
            return -1;
        if (errno == EINVAL)
            std::fprintf(stderr, "crystalcore: the records file %s is not a regular file; the records start afresh\n",
                         path);
        else
            std::fprintf(stderr, "crystalcore: cannot read the records file %s (%s); the records start afresh\n", path,
                         std::strerror(errno));
        return -1;
    }
    int result = 0;
    if (file.cut) {
        std::size_t whole = file.size;
        while (whole > 0 && file.data[whole - 1] != '\n')
            --whole;
        parse_records(file.data, whole, out);
        if (say)
            std::fprintf(
                stderr,
                "crystalcore: the records file %s is longer than %zu bytes; only the lines before that are used\n",
                path, RECORDS_FILE_MAX);
        result = -1;
    } else if (file.size == 0) {
        if (say)
            std::fprintf(stderr, "crystalcore: the records file %s is empty; the records start afresh\n", path);
        result = -1;
    } else if (const int bad = parse_records(file.data, file.size, out); bad > 0) {
        if (say)
            std::fprintf(stderr, "crystalcore: the records file %s has %d line%s that %s not understood; %s\n", path,
                         bad, bad == 1 ? "" : "s", bad == 1 ? "is" : "are", "the records keep what the others say");
        result = -1;
    }
    std::free(file.data);
    return result;
}

// Whether this run has counted anything the file does not hold yet.
bool has_unsaved()
{
    for (const SlowBest &b : Unsaved.slow_best)
        if (b.ticks != 0)
            return true;
    return Unsaved.games_started != 0 || Unsaved.games_won != 0 || Unsaved.games_lost != 0 ||
           Unsaved.robots_destroyed != 0 || Unsaved.best_ticks != 0;
}

// Adds what this run counted since its last save to what the file holds now,
// under the records' lock, and writes the sum through a temporary file
// renamed over the old one. A lock another copy holds past `wait_ms` leaves
// the counts for the next save.
void save_records(int wait_ms)
{
    if (RecordsPath[0] == '\0' || SavingFailed || !has_unsaved())
        return;
    char lock[RECORDS_PATH_SIZE + 8];
    std::snprintf(lock, sizeof lock, "%s.lock", RecordsPath);
    const int held = lock_file(lock, wait_ms);
    if (held < 0) {
        if (errno == EWOULDBLOCK) {
            if (!LockMissReported)
                std::fprintf(stderr,
                             "crystalcore: another crystalcore is saving the records in %s; this run's new counts "
                             "wait for the next save\n",
                             RecordsPath);
            LockMissReported = true;
        } else {
            SavingFailed = true;
            std::fprintf(stderr, "crystalcore: cannot save the records in %s (%s); this run's are not kept\n",
                         RecordsPath, std::strerror(errno));
        }
        return;
    }
    Records now = {};
    struct stat st;
    if (read_records_file(RecordsPath, &now, !DamageReported) != 0 && lstat(RecordsPath, &st) == 0) {
        // Nothing the player had is lost silently: the damaged file stays
        // beside, and what could be used of it is kept in the new one.
        char bad[RECORDS_PATH_SIZE + 8];
        std::snprintf(bad, sizeof bad, "%s.bad", RecordsPath);
        if (std::rename(RecordsPath, bad) != 0 && errno != ENOENT)
            std::fprintf(stderr, "crystalcore: cannot keep the damaged records file as %s (%s)\n", bad,
                         std::strerror(errno));
    }
    DamageReported = false;
    const Records merged = merge_records(now, Unsaved);
    char text[512];
    const std::size_t size = format_records(merged, text, sizeof text);
    if (size == 0 || write_file_atomically(RecordsPath, text, size) != 0) {
        SavingFailed = true;
        std::fprintf(stderr, "crystalcore: cannot save the records in %s (%s); this run's are not kept\n", RecordsPath,
                     std::strerror(size == 0 ? ENAMETOOLONG : errno));
    } else {
        PlayerRecords = merged;
        Unsaved = {};
        LockMissReported = false;
    }
    unlock_file(held);
}

}  // namespace

int parse_records(const unsigned char *bytes, std::size_t size, Records *out)
{
    return read_key_value_lines(bytes, size, RECORDS_LINE_MAX, apply_record, out);
}

std::size_t format_records(const Records &r, char *out, std::size_t size)
{
    std::size_t used = 0;
    int n = std::snprintf(out, size, "# crystalcore: the player's records; times are 60ths of a second of play\n");
    for (const RecordRule &rule : RecordRules) {
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        n = std::snprintf(out + used, size - used, "%s=%llu\n", rule.name, r.*rule.field);
    }
    // A slower speed's lines only once it has a best.
    for (int i = 0; i < SLOW_SPEEDS; ++i) {
        if (r.slow_best[i].ticks == 0 && r.slow_best[i].seed == 0)
            continue;
        if (n < 0 || static_cast<std::size_t>(n) >= size - used)
            return 0;
        used += static_cast<std::size_t>(n);
        const int speed = 90 - 10 * i;
        n = std::snprintf(out + used, size - used, "%s%d=%llu\n%s%d=%llu\n", SLOW_TICKS_KEY, speed,
                          r.slow_best[i].ticks, SLOW_SEED_KEY, speed, r.slow_best[i].seed);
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
    PlayerRecords = {};
    Unsaved = {};
    SavingFailed = false;
    DamageReported = false;
    LockMissReported = false;
    if (records_path_from(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), RecordsPath, sizeof RecordsPath) != 0)
        return;
    DamageReported = read_records_file(RecordsPath, &PlayerRecords, true) != 0;
}

const Records &records()
{
    return PlayerRecords;
}

void record_game_started()
{
    PlayerRecords.games_started = add_counts(PlayerRecords.games_started, 1);
    ++Unsaved.games_started;
    save_records(LOCK_WAIT_IN_FRAME_MS);
}

void record_robots_destroyed(unsigned long long count)
{
    // Nothing new: only a save an earlier lock missed is tried again.
    if (count != 0) {
        PlayerRecords.robots_destroyed = add_counts(PlayerRecords.robots_destroyed, count);
        Unsaved.robots_destroyed = add_counts(Unsaved.robots_destroyed, count);
    }
    save_records(LOCK_WAIT_IN_FRAME_MS);
}

bool record_game_ended(bool won, unsigned long long ticks, unsigned long long seed, int speed_percent)
{
    // A slower game's best is its speed's own; any other speed is the usual one.
    const int slot = slow_speed_slot(speed_percent);
    SlowBest usual = {PlayerRecords.best_ticks, PlayerRecords.best_seed};
    SlowBest &shown = slot >= 0 ? PlayerRecords.slow_best[slot] : usual;
    bool best = false;
    if (won) {
        PlayerRecords.games_won = add_counts(PlayerRecords.games_won, 1);
        ++Unsaved.games_won;
        best = ticks > 0 && (shown.ticks == 0 || ticks < shown.ticks);
        if (best && slot >= 0) {
            PlayerRecords.slow_best[slot] = Unsaved.slow_best[slot] = {ticks, seed};
        } else if (best) {
            PlayerRecords.best_ticks = Unsaved.best_ticks = ticks;
            PlayerRecords.best_seed = Unsaved.best_seed = seed;
        }
    } else {
        PlayerRecords.games_lost = add_counts(PlayerRecords.games_lost, 1);
        ++Unsaved.games_lost;
    }
    save_records(LOCK_WAIT_IN_FRAME_MS);
    // Another copy may have saved a better time (or the same) meanwhile.
    const SlowBest now =
        slot >= 0 ? PlayerRecords.slow_best[slot] : SlowBest{PlayerRecords.best_ticks, PlayerRecords.best_seed};
    return best && now.ticks == ticks && now.seed == seed;
}

void save_unsaved_records()
{
    save_records(LOCK_WAIT_AT_END_MS);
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
        result = read_records_file(path, &r, true);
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
