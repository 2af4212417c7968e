// Recorded games: the .ccreplay reader and writer, the check that this
// program plays a file the same, and the replays folder kept to a size. The
// headless verification is beside the replay scene, which plays them too.
#include "store/replay_file.h"

#include "store/files.h"
#include "store/saves.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#ifndef CRYSTALCORE_VERSION
#error "CRYSTALCORE_VERSION comes from the build (the Debian changelog's first entry)"
#endif

namespace {

constexpr char MAGIC[8] = {'C', 'C', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr unsigned char RECORD_CARRY = 0xFC;
constexpr unsigned char RECORD_SPLIT = 0xFD;
// A shot kept: its slot, five floats, state and owner, level and impact.
constexpr std::size_t CARRIED_SHOT_SIZE = 1 + 5 * 4 + 1 + 4 + 4;
constexpr unsigned char RECORD_CHECK = 0xFE;
constexpr unsigned char RECORD_END = 0xFF;
constexpr unsigned HELD_BITS = 0x1F;
// The largest rules' version a file may name.
constexpr std::uint64_t RULES_MAX = 65535;

// The game's versions from before the rules had a version of their own (their
// files are format 1, and carry only the game's version), with the rules they
// played by. Every build of them played by today's.
struct VersionRules {
    const char *version;
    unsigned rules;
};
constexpr VersionRules RulesOfVersions[] = {{"0.1.0", 1}};

int fail(char *why, std::size_t size, const char *format, ...)
{
    if (size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, size, format, args);
        va_end(args);
    }
    return -1;
}

// A LEB128 varint of at most `max` at bytes[*at..size); moves *at past it.
// Returns false when it runs past the end, is longer than ten bytes, or
// stands for more than `max`.
bool read_varint(const unsigned char *bytes, std::size_t size, std::size_t *at, std::uint64_t max, std::uint64_t *out)
{
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (*at >= size)
            return false;
        const unsigned char b = bytes[(*at)++];
        const std::uint64_t part = static_cast<std::uint64_t>(b & 0x7F);
        if (shift > 0 && part > (max >> shift))
            return false;
        value |= part << shift;
        if (value > max)
            return false;
        if (!(b & 0x80)) {
            *out = value;
            return true;
        }
    }
    return false;
}

std::uint32_t read_u32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

float read_f32(const unsigned char *p)
{
    const std::uint32_t bits = read_u32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::size_t put_u32(unsigned char *out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
    return 4;
}

std::size_t put_f32(unsigned char *out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return put_u32(out, bits);
}

// What a world kept, from its record at bytes[*at..size) (past its kind).
// Returns 1, 0 when cut short, or -1 when damaged.
int read_carry(const unsigned char *bytes, std::size_t size, std::size_t *at, WorldCarry *out)
{
    if (*at + 5 > size)
        return 0;
    out->angle = read_f32(bytes + *at);
    const int count = bytes[*at + 4];
    *at += 5;
    if (!std::isfinite(out->angle) || count >= CARRY_SHOT_SLOTS)
        return -1;
    if (*at + count * CARRIED_SHOT_SIZE > size)
        return 0;
    int last_slot = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char *p = bytes + *at + i * CARRIED_SHOT_SIZE;
        CarriedShot s = {};
        s.x = read_f32(p + 1);
        s.y = read_f32(p + 5);
        s.spin = read_f32(p + 9);
        s.heading = read_f32(p + 13);
        s.age = read_f32(p + 17);
        const unsigned flags = p[21];
        s.state = static_cast<std::uint8_t>(flags & 3);
        s.owner = static_cast<std::uint8_t>(flags >> 2 & 3);
        s.level = static_cast<std::int32_t>(read_u32(p + 22));
        s.impact = static_cast<std::int32_t>(read_u32(p + 26));
        // Slots in order, each a shot in flight as the rules make them.
        if (p[0] <= last_slot || s.state != 1 || s.owner > 1 || (flags & ~0x7u) != 0 || s.impact < 0 || s.impact > 15 ||
            s.level < -100 || s.level > 100 || !std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.spin) ||
            !std::isfinite(s.heading) || !std::isfinite(s.age))
            return -1;
        last_slot = p[0];
        out->shot_slot[i] = p[0];
        out->shot[i] = s;
    }
    out->shot_count = count;
    *at += count * CARRIED_SHOT_SIZE;
    return 1;
}

std::uint64_t read_u64(const unsigned char *p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

std::size_t put_varint(unsigned char *out, std::uint64_t v)
{
    std::size_t n = 0;
    do {
        unsigned char b = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
        if (v)
            b |= 0x80;
        out[n++] = b;
    } while (v);
    return n;
}

std::size_t put_u64(unsigned char *out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
    return 8;
}

}  // namespace

int parse_replay(const unsigned char *bytes, std::size_t size, Replay *out, char *why, std::size_t why_size)
{
    *out = Replay{};
    if (size < sizeof MAGIC || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
        return fail(why, why_size, "not a crystalcore replay");
    std::size_t at = sizeof MAGIC;
    if (at + 2 > size)
        return fail(why, why_size, "cut short in its header");
    const unsigned format = bytes[at++];
    if (format > REPLAY_FORMAT)
        return fail(why, why_size, "made in a newer format (%u) than this crystalcore reads (%u)", format,
                    REPLAY_FORMAT);
    if (format == 0)
        return fail(why, why_size, "damaged: format 0");
    out->format = format;
    if (format >= 2) {
        std::uint64_t rules = 0;
        if (!read_varint(bytes, size, &at, RULES_MAX, &rules) || rules == 0)
            return fail(why, why_size, at >= size ? "cut short in its header" : "damaged: the version of its rules");
        out->rules = static_cast<unsigned>(rules);
        if (at + 1 > size)
            return fail(why, why_size, "cut short in its header");
    }
    const std::size_t version_len = bytes[at++];
    if (version_len == 0 || version_len >= sizeof out->version || at + version_len + 4 > size)
        return fail(why, why_size,
                    version_len == 0 || version_len >= sizeof out->version ? "damaged: a game version of %zu bytes"
                                                                           : "cut short in its header",
                    version_len);
    for (std::size_t i = 0; i < version_len; ++i) {
        const unsigned char c = bytes[at + i];
        if (c < 0x20 || c > 0x7E)
            return fail(why, why_size, "damaged: its game version is not text");
        out->version[i] = static_cast<char>(c);
    }
    out->version[version_len] = '\0';
    at += version_len;
    out->seed = static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
                static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    at += 4;

    // Every record takes two bytes at least: no more runs or checks than that.
    const std::size_t most = (size - at) / 2 + 1;
    out->runs = static_cast<ReplayRun *>(std::malloc(most * sizeof(ReplayRun)));
    out->checks = static_cast<ReplayCheck *>(std::malloc(most * sizeof(ReplayCheck)));
    if (!out->runs || !out->checks) {
        free_replay(out);
        return fail(why, why_size, "too large to read");
    }
    const std::size_t first_record = at;
    while (at < size) {
        const std::size_t start = at;
        const unsigned char kind = bytes[at++];
        if (kind == RECORD_CARRY) {
            // Only first: it is what the world began with.
            const int read = start == first_record ? read_carry(bytes, size, &at, &out->carry) : -1;
            if (read == 0)
                break;
            if (read < 0) {
                free_replay(out);
                return fail(why, why_size, "damaged: what the world kept, at byte %zu", start);
            }
        } else if (kind <= HELD_BITS) {
            std::uint64_t ticks = 0;
            if (!read_varint(bytes, size, &at, REPLAY_TICKS_MAX, &ticks)) {
                if (at >= size)
                    break;  // cut within its last record: what came before stands
                free_replay(out);
                return fail(why, why_size, "damaged: a run of ticks past a day's play at byte %zu", start);
            }
            if (ticks == 0 || out->ticks + ticks > REPLAY_TICKS_MAX) {
                free_replay(out);
                return fail(why, why_size, "damaged: %s at byte %zu", ticks == 0 ? "an empty run" : "over a day's play",
                            start);
            }
            out->runs[out->run_count++] = {kind, static_cast<std::uint32_t>(ticks)};
            out->ticks += ticks;
        } else if (kind == RECORD_SPLIT) {
            if (at + 1 > size)
                break;
            // The next gap in turn, never one twice: older formats had no
            // splits, but a record this reader knows reads the same in them.
            const unsigned number = bytes[at++];
            if (out->split_count >= REPLAY_SPLITS_MAX || number != static_cast<unsigned>(out->split_count) + 1) {
                free_replay(out);
                return fail(why, why_size, "damaged: split %u out of turn at byte %zu", number, start);
            }
            out->split_ticks[out->split_count++] = out->ticks;
        } else if (kind == RECORD_CHECK) {
            if (at + 8 > size)
                break;
            out->checks[out->check_count++] = {out->ticks, read_u64(bytes + at)};
            at += 8;
        } else if (kind == RECORD_END) {
            std::uint64_t ticks = 0;
            if (!read_varint(bytes, size, &at, REPLAY_TICKS_MAX, &ticks) || at + 10 > size) {
                if (at >= size || at + 10 > size)
                    break;
                free_replay(out);
                return fail(why, why_size, "damaged: its ending at byte %zu", start);
            }
            const unsigned ending = bytes[at];
            const unsigned flags = bytes[at + 1];
            if (ticks != out->ticks || ending > REPLAY_LOST || (flags & ~1u) != 0 || at + 10 != size) {
                free_replay(out);
                return fail(why, why_size, "damaged: its ending does not fit its ticks (%llu against %llu)",
                            static_cast<unsigned long long>(ticks), static_cast<unsigned long long>(out->ticks));
            }
            out->has_ending = true;
            out->ending = static_cast<int>(ending);
            out->best = (flags & 1) != 0;
            out->digest = read_u64(bytes + at + 2);
            at = size;
        } else {
            free_replay(out);
            return fail(why, why_size, "damaged: an unknown record 0x%02x at byte %zu", kind, start);
        }
    }
    return 0;
}

int read_replay_file(const char *path, Replay *out, char *why, std::size_t why_size)
{
    *out = Replay{};
    FileRead file;
    if (read_file_bounded(path, REPLAY_FILE_MAX, &file) != 0)
        return fail(why, why_size, "%s", errno == EINVAL ? "not a regular file" : std::strerror(errno));
    int result = 0;
    if (file.cut)
        result = fail(why, why_size, "larger than a replay can be (%zu bytes)", REPLAY_FILE_MAX);
    else
        result = parse_replay(file.data, file.size, out, why, why_size);
    std::free(file.data);
    return result;
}

void free_replay(Replay *r)
{
    std::free(r->runs);
    std::free(r->checks);
    r->runs = nullptr;
    r->checks = nullptr;
    r->run_count = r->check_count = 0;
}

int replay_is_playable(const Replay &r, char *why, std::size_t why_size)
{
    unsigned rules = r.rules;
    for (const VersionRules &known : RulesOfVersions)
        if (r.format == 1 && std::strcmp(r.version, known.version) == 0)
            rules = known.rules;
    if (rules == REPLAY_RULES)
        return 0;
    if (rules == 0)
        return fail(why, why_size, "recorded by crystalcore %s, whose rules this crystalcore (%s) does not know",
                    r.version, CRYSTALCORE_VERSION);
    return fail(why, why_size, "recorded by crystalcore %s under %s rules (version %u) than this crystalcore's (%u)",
                r.version, rules > REPLAY_RULES ? "newer" : "older", rules, REPLAY_RULES);
}

unsigned replay_keys_at(const Replay &r, std::uint64_t tick, ReplayCursor *cursor)
{
    if (tick < cursor->first)
        *cursor = {};  // an earlier tick: from the first run
    while (cursor->run < r.run_count && tick - cursor->first >= r.runs[cursor->run].ticks) {
        cursor->first += r.runs[cursor->run].ticks;
        ++cursor->run;
    }
    return cursor->run < r.run_count ? r.runs[cursor->run].held : 0;
}

namespace {

// Creates a replay file only when no file has its name, and takes its
// shared lock at once, before a pruning copy of the game could take it.
int create_replay(const char *path, void *context)
{
    int *fd = static_cast<int *>(context);
    *fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (*fd < 0)
        return -1;
    // Where the file system has no such locks, the file goes unprotected.
    flock(*fd, LOCK_SH | LOCK_NB);
    return 0;
}

int write_records(ReplayWriter *w, const unsigned char *bytes, std::size_t n);

// Stops the recording: the file closed, and removed when it holds nothing
// past its header (a game that could not be written is no replay).
void stop_writing(ReplayWriter *w)
{
    const int why = errno;
    close(w->fd);
    w->fd = -1;
    if (!w->has_records)
        unlink(w->path);
    errno = why;
}

}  // namespace

int replay_writer_open(ReplayWriter *w, const char *dir, std::uint32_t seed, const WorldCarry *carry)
{
    *w = ReplayWriter{-1, "", 0, 0, 0, false, 0};
    if (make_folders(dir) != 0)
        return -1;
    char seed_part[24];
    std::snprintf(seed_part, sizeof seed_part, "-seed-%u", seed);
    int fd = -1;
    if (make_dated_file(dir, "", seed_part, ".ccreplay", create_replay, &fd, w->path, sizeof w->path) != 0)
        return -1;
    w->fd = fd;
    unsigned char header[sizeof MAGIC + 1 + 10 + 1 + REPLAY_VERSION_SIZE + 4];
    std::size_t n = 0;
    std::memcpy(header, MAGIC, sizeof MAGIC);
    n += sizeof MAGIC;
    header[n++] = REPLAY_FORMAT;
    n += put_varint(header + n, REPLAY_RULES);
    const std::size_t version_len = std::strlen(CRYSTALCORE_VERSION);
    static_assert(sizeof CRYSTALCORE_VERSION < REPLAY_VERSION_SIZE, "the version fits a replay's header");
    header[n++] = static_cast<unsigned char>(version_len);
    std::memcpy(header + n, CRYSTALCORE_VERSION, version_len);
    n += version_len;
    for (int i = 0; i < 4; ++i)
        header[n++] = static_cast<unsigned char>(seed >> (8 * i));
    if (write_all(w->fd, header, n) != 0) {
        stop_writing(w);
        return -1;
    }
    // A world that kept nothing (the first of a run) needs no record of it.
    if (!carry || (carry->angle == 0.0f && carry->shot_count == 0))
        return 0;
    static unsigned char kept[6 + CARRY_SHOT_SLOTS * CARRIED_SHOT_SIZE];
    std::size_t k = 0;
    kept[k++] = RECORD_CARRY;
    k += put_f32(kept + k, carry->angle);
    const int count = carry->shot_count < CARRY_SHOT_SLOTS ? carry->shot_count : CARRY_SHOT_SLOTS - 1;
    kept[k++] = static_cast<unsigned char>(count);
    for (int i = 0; i < count; ++i) {
        const CarriedShot &s = carry->shot[i];
        kept[k++] = static_cast<unsigned char>(carry->shot_slot[i]);
        for (float v : {s.x, s.y, s.spin, s.heading, s.age})
            k += put_f32(kept + k, v);
        kept[k++] = static_cast<unsigned char>(s.state | s.owner << 2);
        k += put_u32(kept + k, static_cast<std::uint32_t>(s.level));
        k += put_u32(kept + k, static_cast<std::uint32_t>(s.impact));
    }
    if (write_records(w, kept, k) != 0)
        return -1;
    return 0;
}

namespace {

// Writes `n` bytes of whole records; a failure stops the recording.
int write_records(ReplayWriter *w, const unsigned char *bytes, std::size_t n)
{
    if (write_all(w->fd, bytes, n) != 0) {
        stop_writing(w);
        return -1;
    }
    w->has_records = w->has_records || n > 0;
    return 0;
}

// A hand-over to the disk that failed since the last look stops the recording.
int check_flushed(ReplayWriter *w)
{
    if (const int error = take_flush_error()) {
        errno = error;
        stop_writing(w);
        return -1;
    }
    return 0;
}

// The run counted so far, as its record; nothing when there is none.
std::size_t put_run(ReplayWriter *w, unsigned char *out)
{
    if (w->run_ticks == 0)
        return 0;
    out[0] = w->held;
    const std::size_t n = 1 + put_varint(out + 1, w->run_ticks);
    w->run_ticks = 0;
    return n;
}

}  // namespace

void replay_writer_tick(ReplayWriter *w, unsigned held)
{
    if (w->fd < 0)
        return;
    held &= HELD_BITS;
    if (w->run_ticks > 0 && held != w->held) {
        // The run ends: written at once, handed to the disk at the next flush.
        unsigned char bytes[16];
        const std::size_t n = put_run(w, bytes);
        if (write_records(w, bytes, n) != 0)
            return;
    }
    if (w->run_ticks == 0)
        w->held = static_cast<std::uint8_t>(held);
    ++w->run_ticks;
    ++w->ticks;
}

int replay_writer_split(ReplayWriter *w, int number)
{
    if (w->fd < 0 || number != w->splits + 1 || number > REPLAY_SPLITS_MAX)
        return -1;
    // The run so far goes first: the split stands after its last tick.
    unsigned char bytes[24];
    std::size_t n = put_run(w, bytes);
    bytes[n++] = RECORD_SPLIT;
    bytes[n++] = static_cast<unsigned char>(number);
    if (write_records(w, bytes, n) != 0)
        return -1;
    w->splits = number;
    return 0;
}

int replay_writer_flush(ReplayWriter *w, std::uint64_t digest)
{
    if (w->fd < 0)
        return -1;
    unsigned char bytes[32];
    std::size_t n = put_run(w, bytes);
    bytes[n++] = RECORD_CHECK;
    n += put_u64(bytes + n, digest);
    if (write_records(w, bytes, n) != 0 || check_flushed(w) != 0)
        return -1;
    // A descriptor of its own for the saving thread; without one (none left)
    // the data reaches the disk all the same, with the system's writeback.
    const int copy = fcntl(w->fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0)
        flush_and_close_soon(copy);
    return 0;
}

int replay_writer_end(ReplayWriter *w, int ending, bool best, std::uint64_t digest)
{
    if (w->fd < 0)
        return -1;
    unsigned char bytes[48];
    std::size_t n = put_run(w, bytes);
    bytes[n++] = RECORD_END;
    n += put_varint(bytes + n, w->ticks);
    bytes[n++] = static_cast<unsigned char>(ending);
    bytes[n++] = best ? 1 : 0;
    n += put_u64(bytes + n, digest);
    if (write_records(w, bytes, n) != 0 || check_flushed(w) != 0)
        return -1;
    // Closed by the saving thread once on the disk; the lock goes with it.
    flush_and_close_soon(w->fd);
    w->fd = -1;
    return 0;
}

namespace {

bool is_replay_name(const char *name)
{
    const std::size_t n = std::strlen(name);
    static const char ext[] = ".ccreplay";
    return n > sizeof ext - 1 && std::strcmp(name + n - (sizeof ext - 1), ext) == 0 && name[0] != '.';
}

int by_name(const void *a, const void *b)
{
    return std::strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

}  // namespace

int find_fastest_replay(const char *dir, char *out, std::size_t size)
{
    DIR *d = opendir(dir);
    if (!d)
        return -1;
    std::uint64_t fastest = 0;
    while (const dirent *e = readdir(d)) {
        char path[1024];
        if (!is_replay_name(e->d_name) ||
            std::snprintf(path, sizeof path, "%s/%s", dir, e->d_name) >= static_cast<int>(sizeof path))
            continue;
        Replay r;
        char why[160];
        const bool won = read_replay_file(path, &r, why, sizeof why) == 0 && r.has_ending && r.ending == REPLAY_WON &&
                         replay_is_playable(r, why, sizeof why) == 0;
        // The older of two equally fast games: their names start with their time.
        if (won &&
            (fastest == 0 || r.ticks < fastest ||
             (r.ticks == fastest && std::strcmp(e->d_name, std::strrchr(out, '/') + 1) < 0)) &&
            std::strlen(path) < size) {
            fastest = r.ticks;
            std::memcpy(out, path, std::strlen(path) + 1);
        }
        free_replay(&r);
    }
    closedir(d);
    return fastest > 0 ? 0 : -1;
}

int prune_replays(const char *dir, int keep, const char *writing)
{
    DIR *d = opendir(dir);
    if (!d)
        return 0;
    char **names = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
    while (const dirent *e = readdir(d)) {
        if (!is_replay_name(e->d_name))
            continue;
        if (count == room) {
            room = room ? room * 2 : 64;
            char **grown = static_cast<char **>(std::realloc(names, room * sizeof *names));
            if (!grown)
                break;
            names = grown;
        }
        names[count] = strdup(e->d_name);
        if (names[count])
            ++count;
    }
    closedir(d);
    // The names begin with their date and time: the newest sort last.
    if (count > 0)
        std::qsort(names, count, sizeof *names, by_name);
    int removed = 0;
    const char *writing_name = writing ? std::strrchr(writing, '/') : nullptr;
    writing_name = writing_name ? writing_name + 1 : writing;
    for (std::size_t i = 0; i + static_cast<std::size_t>(keep) < count; ++i) {
        if (writing_name && std::strcmp(names[i], writing_name) == 0)
            continue;
        char path[1024];
        if (std::snprintf(path, sizeof path, "%s/%s", dir, names[i]) >= static_cast<int>(sizeof path))
            continue;
        // Another copy of the game writing it holds its lock: it stays.
        // (A file system without such locks protects nothing, and stops nothing.)
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd);
            continue;
        }
        Replay r;
        char why[160];
        const bool best = read_replay_file(path, &r, why, sizeof why) == 0 && r.best;
        free_replay(&r);
        if (!best && unlink(path) == 0)
            ++removed;
        if (fd >= 0)
            close(fd);
    }
    for (std::size_t i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
    return removed;
}
