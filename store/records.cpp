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

bool apply_record(TextSpan key, TextSpan value, void *context)
{
    Records *out = static_cast<Records *>(context);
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
Records PlayerRecords = {};
// The file read at start-up was damaged: it is kept as records.bad before
// the first save writes a new one.
bool KeepDamagedFile = false;
// After the first failed save nothing more is tried: a folder that cannot be
// written would otherwise cost a message on every robot destroyed.
bool SavingFailed = false;

// Reads the file at `path` over `out`. A missing file leaves `out` as it was,
// silently; an unreadable, empty or damaged one keeps what could be used and
// prints one line naming the file. Returns 0, -1 after a message.
int read_records_file(const char *path, Records *out)
{
    FileRead file;
    if (read_file_bounded(path, RECORDS_FILE_MAX, &file) != 0) {
        if (errno == ENOENT)
            return 0;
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
        std::fprintf(stderr,
                     "crystalcore: the records file %s is longer than %zu bytes; only the lines before that are used\n",
                     path, RECORDS_FILE_MAX);
        result = -1;
    } else if (file.size == 0) {
        std::fprintf(stderr, "crystalcore: the records file %s is empty; the records start afresh\n", path);
        result = -1;
    } else if (const int bad = parse_records(file.data, file.size, out); bad > 0) {
        std::fprintf(stderr, "crystalcore: the records file %s has %d line%s that %s not understood; %s\n", path, bad,
                     bad == 1 ? "" : "s", bad == 1 ? "is" : "are", "the records keep what the others say");
        result = -1;
    }
    std::free(file.data);
    return result;
}

void save_records()
{
    if (RecordsPath[0] == '\0' || SavingFailed)
        return;
    if (KeepDamagedFile) {
        // Nothing the player had is lost silently: the damaged file stays beside.
        char bad[RECORDS_PATH_SIZE + 8];
        std::snprintf(bad, sizeof bad, "%s.bad", RecordsPath);
        if (std::rename(RecordsPath, bad) != 0 && errno != ENOENT)
            std::fprintf(stderr, "crystalcore: cannot keep the damaged records file as %s (%s)\n", bad,
                         std::strerror(errno));
        KeepDamagedFile = false;
    }
    char text[512];
    const std::size_t size = format_records(PlayerRecords, text, sizeof text);
    if (size == 0 || write_file_atomically(RecordsPath, text, size) != 0) {
        SavingFailed = true;
        std::fprintf(stderr, "crystalcore: cannot save the records in %s (%s); this run's are not kept\n", RecordsPath,
                     std::strerror(size == 0 ? ENAMETOOLONG : errno));
    }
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

void load_records()
{
    PlayerRecords = {};
    SavingFailed = false;
    KeepDamagedFile = false;
    if (records_path_from(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), RecordsPath, sizeof RecordsPath) != 0)
        return;
    // Only a file that is there can be kept; a path that leads nowhere (a
    // file in a folder's place above it) is for the save to report.
    struct stat st;
    KeepDamagedFile = read_records_file(RecordsPath, &PlayerRecords) != 0 && lstat(RecordsPath, &st) == 0;
}

const Records &records()
{
    return PlayerRecords;
}

void record_game_started()
{
    ++PlayerRecords.games_started;
    save_records();
}

void record_robots_destroyed(unsigned long long count)
{
    if (count == 0)
        return;
    PlayerRecords.robots_destroyed += count;
    save_records();
}

bool record_game_ended(bool won, unsigned long long ticks, unsigned long long seed)
{
    bool best = false;
    if (won) {
        ++PlayerRecords.games_won;
        best = PlayerRecords.best_ticks == 0 || ticks < PlayerRecords.best_ticks;
        if (best) {
            PlayerRecords.best_ticks = ticks;
            PlayerRecords.best_seed = seed;
        }
    } else {
        ++PlayerRecords.games_lost;
    }
    save_records();
    return best;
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
    return result;
}
