// The ghosts' files: the format, read and written on the saving thread, and
// the folder kept to a size.
#include "store/ghosts.h"

#include "store/files.h"
#include "store/saves.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr char MAGIC[7] = {'C', 'C', 'G', 'H', 'O', 'S', 'T'};
constexpr unsigned char FORMAT = 1;
constexpr double TURN = 6.283185307179586;
constexpr float X_SCALE = 8.0f;
constexpr float Y_SCALE = 16.0f;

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

std::uint16_t clamped(double v)
{
    if (!(v > 0.0))
        return 0;  // below, or no number
    return v >= 65535.0 ? 65535 : static_cast<std::uint16_t>(std::lround(v));
}

unsigned read_u32(const unsigned char *p)
{
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8 | static_cast<unsigned>(p[2]) << 16 |
           static_cast<unsigned>(p[3]) << 24;
}

void put_u32(unsigned char *p, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put_u16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The ghost file of `seed`, from the environment; -1 when there is no place.
int ghost_file_path(unsigned seed, char *out, std::size_t size)
{
    char dir[PATH_MAX];
    if (ghosts_folder_from(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), dir, sizeof dir) != 0)
        return -1;
    if (std::snprintf(out, size, "%s/seed-%u.ccghost", dir, seed) >= static_cast<int>(size)) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}

// What the game and the saving thread hand each other, under Lock.
std::mutex Lock;
// The run to save (Saving.steps 0: none waits).
GhostPath Saving;
// Two buffers for reading: the thread reads into `back`, the game shows
// `front`; they change places when a read is done and the game looks.
GhostPath Buffers[2];
GhostPath *Front = &Buffers[0];
GhostPath *Back = &Buffers[1];
bool FrontValid = false;
bool BackReady = false;  // `back` holds a whole read (or a failed one: BackValid)
bool BackValid = false;
unsigned Wanted = 0;  // the seed asked for last
bool WantedAsked = false;

// Files of the folder: seed-N.ccghost.
bool is_ghost_name(const char *name)
{
    static const char prefix[] = "seed-", ext[] = ".ccghost";
    const std::size_t n = std::strlen(name), digits = n - (sizeof prefix - 1) - (sizeof ext - 1);
    if (n <= sizeof prefix - 1 + sizeof ext - 1 || std::strncmp(name, prefix, sizeof prefix - 1) != 0 ||
        std::strcmp(name + n - (sizeof ext - 1), ext) != 0)
        return false;
    for (std::size_t i = 0; i < digits; ++i)
        if (name[sizeof prefix - 1 + i] < '0' || name[sizeof prefix - 1 + i] > '9')
            return false;
    return true;
}

// Keeps the GHOSTS_KEPT files shown or saved last (by their time of change,
// which a read renews).
void prune_ghosts(const char *dir)
{
    struct Entry {
        char name[64];
        long long when;
    };
    static Entry entries[GHOSTS_KEPT + 64];
    int count = 0;
    DIR *d = opendir(dir);
    if (!d)
        return;
    while (const dirent *e = readdir(d)) {
        if (!is_ghost_name(e->d_name) || std::strlen(e->d_name) >= sizeof entries[0].name)
            continue;
        char path[PATH_MAX];
        struct stat st;
        if (std::snprintf(path, sizeof path, "%s/%s", dir, e->d_name) >= static_cast<int>(sizeof path) ||
            stat(path, &st) != 0)
            continue;
        const long long when = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        int at = count;
        if (count == static_cast<int>(sizeof entries / sizeof entries[0])) {
            // Full: the newest of those held makes room for an older one, which goes first.
            int newest = 0;
            for (int i = 1; i < count; ++i)
                if (entries[i].when > entries[newest].when)
                    newest = i;
            if (entries[newest].when <= when)
                continue;
            at = newest;
        } else {
            ++count;
        }
        std::snprintf(entries[at].name, sizeof entries[at].name, "%s", e->d_name);
        entries[at].when = when;
    }
    closedir(d);
    // The oldest go until GHOSTS_KEPT are left (a full list: a few at a time).
    while (count > GHOSTS_KEPT) {
        int oldest = 0;
        for (int i = 1; i < count; ++i)
            if (entries[i].when < entries[oldest].when)
                oldest = i;
        char path[PATH_MAX];
        if (std::snprintf(path, sizeof path, "%s/%s", dir, entries[oldest].name) < static_cast<int>(sizeof path))
            unlink(path);
        entries[oldest] = entries[--count];
    }
}

// Reads the ghost of `seed` from its file into `out`. A missing one is none;
// a damaged one costs a line.
bool read_ghost(unsigned seed, GhostPath *out)
{
    char path[PATH_MAX];
    if (ghost_file_path(seed, path, sizeof path) != 0)
        return false;
    FileRead file;
    if (read_file_bounded(path, GHOST_FILE_MAX, &file) != 0) {
        if (errno != ENOENT)
            std::fprintf(stderr, "crystalcore: cannot read the ghost file %s (%s); it is not shown\n", path,
                         errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return false;
    }
    char why[160];
    const bool read = !file.cut && parse_ghost(file.data, file.size, seed, out, why, sizeof why) == 0;
    if (!read)
        std::fprintf(stderr, "crystalcore: the ghost file %s is damaged (%s); it is not shown\n", path,
                     file.cut ? "longer than a ghost can be" : why);
    std::free(file.data);
    // Shown now: the folder keeps it longer.
    if (read)
        utimensat(AT_FDCWD, path, nullptr, 0);
    return read;
}

// On the saving thread: the ghost asked for last, into the back buffer.
void load_now()
{
    unsigned seed;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        if (!WantedAsked)
            return;
        WantedAsked = false;
        seed = Wanted;
        BackReady = false;  // the game takes no half-read buffer
    }
    const bool valid = read_ghost(seed, Back);
    const std::lock_guard<std::mutex> hold(Lock);
    BackValid = valid;
    BackReady = true;
}

// On the saving thread: the run handed over, written unless the file holds a
// faster one of the same world.
void save_now()
{
    static unsigned char bytes[GHOST_FILE_MAX];
    static GhostPath there;
    std::size_t size = 0;
    unsigned seed = 0, steps = 0;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        if (Saving.steps == 0)
            return;
        size = format_ghost(Saving, bytes, sizeof bytes);
        seed = Saving.seed;
        steps = Saving.steps;
        Saving.steps = 0;
    }
    char path[PATH_MAX], dir[PATH_MAX];
    if (size == 0 || ghost_file_path(seed, path, sizeof path) != 0 ||
        ghosts_folder_from(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), dir, sizeof dir) != 0)
        return;
    char lock[PATH_MAX + 8];
    std::snprintf(lock, sizeof lock, "%s.lock", dir);
    const int held = lock_file(lock, 1000);
    FileRead file;
    char why[8];
    bool faster_there = false;
    if (read_file_bounded(path, GHOST_FILE_MAX, &file) == 0) {
        faster_there =
            !file.cut && parse_ghost(file.data, file.size, seed, &there, why, sizeof why) == 0 && there.steps < steps;
        std::free(file.data);
    }
    if (!faster_there && write_file_atomically(path, bytes, size) != 0)
        std::fprintf(stderr, "crystalcore: cannot keep the ghost of this run in %s (%s)\n", path, std::strerror(errno));
    prune_ghosts(dir);
    unlock_file(held);
}

}  // namespace

GhostStep ghost_step(float x, float y, float heading, int frame)
{
    GhostStep s = {};
    s.x = clamped(static_cast<double>(x) * X_SCALE);
    s.y = clamped(static_cast<double>(y) * Y_SCALE);
    double turns = std::isfinite(heading) ? std::fmod(static_cast<double>(heading), TURN) : 0.0;
    if (turns < 0)
        turns += TURN;
    s.heading = static_cast<std::uint16_t>(static_cast<unsigned>(std::lround(turns / TURN * 65536.0)) & 0xFFFF);
    s.frame = static_cast<std::uint8_t>(frame < 0 ? 0 : frame >= GHOST_FRAMES ? GHOST_FRAMES - 1 : frame);
    return s;
}

void ghost_place(const GhostStep &step, float *x, float *y, float *heading, int *frame)
{
    *x = step.x / X_SCALE;
    *y = step.y / Y_SCALE;
    *heading = static_cast<float>(step.heading / 65536.0 * TURN);
    *frame = step.frame;
}

int parse_ghost(const unsigned char *bytes, std::size_t size, unsigned seed, GhostPath *out, char *why,
                std::size_t why_size)
{
    out->steps = 0;
    if (size < GHOST_HEADER_SIZE || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
        return fail(why, why_size, "not a crystalcore ghost");
    if (bytes[7] != FORMAT)
        return fail(why, why_size, "format %u, not %u", bytes[7], FORMAT);
    const unsigned its_seed = read_u32(bytes + 8);
    const unsigned steps = read_u32(bytes + 12);
    if (its_seed != seed)
        return fail(why, why_size, "the ghost of seed %u", its_seed);
    if (steps == 0 || steps > GHOST_STEPS_MAX || size != GHOST_HEADER_SIZE + 8 * std::size_t{steps})
        return fail(why, why_size, "%u steps in %zu bytes", steps, size);
    for (unsigned i = 0; i < steps; ++i) {
        const unsigned char *p = bytes + GHOST_HEADER_SIZE + 8 * std::size_t{i};
        GhostStep &s = out->step[i];
        s.x = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        s.y = static_cast<std::uint16_t>(p[2] | p[3] << 8);
        s.heading = static_cast<std::uint16_t>(p[4] | p[5] << 8);
        s.frame = p[6];
        s.unused = p[7];
        if (s.frame >= GHOST_FRAMES || s.unused != 0)
            return fail(why, why_size, "step %u is no step", i + 1);
    }
    out->seed = seed;
    out->steps = steps;
    return 0;
}

std::size_t format_ghost(const GhostPath &path, unsigned char *out, std::size_t size)
{
    if (path.steps == 0 || path.steps > GHOST_STEPS_MAX || size < GHOST_HEADER_SIZE + 8 * std::size_t{path.steps})
        return 0;
    std::memcpy(out, MAGIC, sizeof MAGIC);
    out[7] = FORMAT;
    put_u32(out + 8, path.seed);
    put_u32(out + 12, path.steps);
    for (unsigned i = 0; i < path.steps; ++i) {
        unsigned char *p = out + GHOST_HEADER_SIZE + 8 * std::size_t{i};
        const GhostStep &s = path.step[i];
        put_u16(p, s.x);
        put_u16(p + 2, s.y);
        put_u16(p + 4, s.heading);
        p[6] = s.frame;
        p[7] = 0;
    }
    return GHOST_HEADER_SIZE + 8 * std::size_t{path.steps};
}

int ghosts_folder_from(const char *xdg_state_home, const char *home, char *out, std::size_t size)
{
    return xdg_file_path(xdg_state_home, home, ".local/state", "crystalcore/ghosts", out, size);
}

void save_ghost_soon(const GhostPath &path)
{
    if (path.steps == 0 || path.steps > GHOST_STEPS_MAX)
        return;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Saving.seed = path.seed;
        Saving.steps = path.steps;
        std::memcpy(Saving.step, path.step, path.steps * sizeof path.step[0]);
    }
    save_soon(save_now);
}

void load_ghost_soon(unsigned seed)
{
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Wanted = seed;
        WantedAsked = true;
        FrontValid = false;  // the last world's ghost is not this one's
    }
    save_soon(load_now);
}

const GhostPath *shown_ghost(unsigned seed)
{
    const std::lock_guard<std::mutex> hold(Lock);
    if (BackReady) {
        GhostPath *was = Front;
        Front = Back;
        Back = was;
        FrontValid = BackValid;
        BackReady = false;
    }
    return FrontValid && Front->seed == seed ? Front : nullptr;
}
