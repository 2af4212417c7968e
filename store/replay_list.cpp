// The replays folder listed and summarised for the options' Replays page.
#include "store/replay_list.h"

#include "store/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Turns a folder of recordings into a sorted, bounded list. The listing filters names, dates each
// file from its name or else its modification time, picks which entries to keep, and only then
// reads and parses the file, so one that loses its place costs no parse. A file that fails leaves
// its reason in its entry and the listing goes on. Entry paths are built from the folder stored in
// the list, so list_replays must have filled it before a path is asked for or an entry deleted.
ReplayChoice ChosenReplay = {"", ""};

namespace {

bool is_replay_name(const char *name)
{
    // An array, not a pointer, so that sizeof counts its characters: 10 with the terminator, 9
    // without.
    static const char ext[] = ".ccreplay";
    const std::size_t n = std::strlen(name);
    return name[0] != '.' && n > sizeof ext - 1 && std::strcmp(name + n - (sizeof ext - 1), ext) == 0;
}

// The date and time a recording's name begins with (YYYYMMDD-HHMMSS, the
// recorder's local time), or -1.
long long date_of_name(const char *name)
{
    // Digits at these places, the dash between the date and the time.
    static const int Widths[] = {4, 2, 2, 0, 2, 2, 2};
    // Field 3 stands for the dash and stays 0. "20240305-071509-42-1.ccreplay" gives 2024, 3, 5,
    // 0, 7, 15, 9; whatever follows the seconds is not looked at.
    int fields[7] = {};
    const char *p = name;
    for (int f = 0; f < 7; ++f) {
        if (Widths[f] == 0) {
            if (*p++ != '-')
                return -1;
            continue;
        }
        for (int i = 0; i < Widths[f]; ++i, ++p) {
            // A name that ends early stops here too, since its terminator is no digit.
            if (*p < '0' || *p > '9')
                return -1;
            fields[f] = fields[f] * 10 + (*p - '0');
        }
    }
    const int y = fields[0], mo = fields[1], d = fields[2], h = fields[4], mi = fields[5], s = fields[6];
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970)
        return -1;
    std::tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // Lets mktime work out whether daylight saving time held on that date.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    return when == static_cast<std::time_t>(-1) ? -1 : static_cast<long long>(when);
}

int newest_first(const void *a, const void *b)
{
    const ReplayEntry &x = *static_cast<const ReplayEntry *>(a);
    const ReplayEntry &y = *static_cast<const ReplayEntry *>(b);
    // Compared, not subtracted: a long long difference might not fit the int returned.
    if (x.date != y.date)
        return x.date > y.date ? -1 : 1;
    // Names in one folder differ, so recordings of the same second still get a fixed order,
    // whatever order readdir gives.
    return -std::strcmp(x.name, y.name);
}

// Expects a zeroed entry: readable stays false unless the parse succeeds, and the summary means
// something only when it is true.
void summarize_file(const char *path, ReplayEntry *e)
{
    FileRead file;
    if (read_file_bounded(path, REPLAY_FILE_MAX, &file) != 0) {
        std::snprintf(e->why, sizeof e->why, "%s", errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return;
    }
    if (file.cut)
        std::snprintf(e->why, sizeof e->why, "larger than a replay can be");
    else
        e->readable = summarize_replay(file.data, file.size, &e->summary, e->why, sizeof e->why) == 0;
    std::free(file.data);
}

}  // namespace

int summarize_replay(const unsigned char *bytes, std::size_t size, ReplaySummary *out, char *why, std::size_t why_size)
{
    *out = ReplaySummary{};
    out->ending = REPLAY_ENDING_NONE;
    Replay r;
    if (parse_replay(bytes, size, &r, why, why_size) != 0)
        return -1;
    // The text is copied because free_replay releases the replay before the caller sees the
    // summary.
    std::snprintf(out->version, sizeof out->version, "%s", r.version);
    out->seed = r.seed;
    out->ticks = r.ticks;
    out->ending = r.has_ending ? r.ending : REPLAY_ENDING_NONE;
    out->best = r.best;
    free_replay(&r);
    return 0;
}

int list_replays(const char *dir, ReplayList *out)
{
    out->count = 0;
    out->total = 0;
    // A folder path cut short would name another folder, so it is refused and the stored one
    // emptied.
    if (std::snprintf(out->dir, sizeof out->dir, "%s", dir) >= static_cast<int>(sizeof out->dir)) {
        out->dir[0] = '\0';
        errno = ENAMETOOLONG;
        return -1;
    }
    DIR *d = opendir(dir);
    if (!d)
        return errno == ENOENT ? 0 : -1;
    // Kept while there is room; once full, a newer one replaces the oldest.
    while (const dirent *e = readdir(d)) {
        if (!is_replay_name(e->d_name) || std::strlen(e->d_name) >= REPLAY_NAME_SIZE)
            continue;
        ++out->total;
        char path[sizeof out->dir + REPLAY_NAME_SIZE + 1];
        std::snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
        long long date = date_of_name(e->d_name);
        if (date < 0) {
            struct stat st;
            date = stat(path, &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
        }
        int slot = out->count;
        // A full list is unsorted here, so the oldest entry is searched for: a positive
        // newest_first means the first argument sorts later, that is, older.
        if (out->count == REPLAY_LIST_MAX) {
            slot = 0;
            for (int i = 1; i < out->count; ++i)
                if (newest_first(&out->entries[i], &out->entries[slot]) > 0)
                    slot = i;
            ReplayEntry candidate = {};
            candidate.date = date;
            std::snprintf(candidate.name, sizeof candidate.name, "%s", e->d_name);
            if (newest_first(&candidate, &out->entries[slot]) > 0)
                continue;  // older than every one kept
        } else {
            ++out->count;
        }
        // Cleared first, as the slot may still hold the replaced entry's summary and reason.
        ReplayEntry &r = out->entries[slot];
        r = ReplayEntry{};
        std::snprintf(r.name, sizeof r.name, "%s", e->d_name);
        r.date = date;
        summarize_file(path, &r);
    }
    closedir(d);
    std::qsort(out->entries, static_cast<std::size_t>(out->count), sizeof out->entries[0], newest_first);
    return 0;
}

int replay_entry_path(const ReplayList &list, int i, char *out, std::size_t size)
{
    if (i < 0 || i >= list.count)
        return -1;
    const int n = std::snprintf(out, size, "%s/%s", list.dir, list.entries[i].name);
    return n < 0 || static_cast<std::size_t>(n) >= size ? -1 : 0;
}

int delete_replay(ReplayList *list, int i)
{
    char path[sizeof list->dir + REPLAY_NAME_SIZE + 1];
    if (replay_entry_path(*list, i, path, sizeof path) != 0) {
        errno = EINVAL;
        return -1;
    }
    if (unlink(path) != 0)
        return -1;
    // Closes the gap and keeps the order; for the last entry it moves 0 bytes. Files left out of a
    // full list do not move up until the folder is listed again.
    std::memmove(&list->entries[i], &list->entries[i + 1],
                 static_cast<std::size_t>(list->count - i - 1) * sizeof list->entries[0]);
    --list->count;
    --list->total;
    return 0;
}
