// The replay tool's core, shared with its tests: key scripts read from
// their text, the game run headless from a seed through the real simulation
// tick by tick, and the broken rules a checked run stops at.
#include "tools/replay/replay.h"

#include "actors/actors.h"
#include "shell/display.h"
#include "store/replay_file.h"
#include "world/world.h"

#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// ---------------------------------------------------------------------------
// Key scripts
// ---------------------------------------------------------------------------

struct KeyName {
    const char *name;
    unsigned held;
};
static constexpr KeyName KeyNames[] = {
    {"UP", HELD_UP}, {"DOWN", HELD_DOWN}, {"LEFT", HELD_LEFT}, {"RIGHT", HELD_RIGHT}, {"CTRL", HELD_FIRE},
};

static int fail(char *error, std::size_t size, const char *format, ...)
{
    if (size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(error, size, format, args);
        va_end(args);
    }
    return -1;
}

// A tick number: decimal digits only, at most 9 of them.
static const char *read_tick(const char *p, int *tick)
{
    int value = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 9)
            return nullptr;
        value = value * 10 + (*p - '0');
        ++p;
    }
    if (digits == 0)
        return nullptr;
    *tick = value;
    return p;
}

static const char *read_key(const char *p, unsigned *held)
{
    for (const KeyName &k : KeyNames) {
        const std::size_t n = std::strlen(k.name);
        if (std::strncmp(p, k.name, n) == 0) {
            *held |= k.held;
            return p + n;
        }
    }
    return nullptr;
}

int parse_key_script(const char *text, KeyScript *script, char *error, std::size_t error_size)
{
    script->count = 0;
    const char *p = text;
    while (*p) {
        const char *entry = p;
        KeySpan span = {0, 0, 0};
        p = read_tick(p, &span.first);
        if (!p || *p != '-' || !(p = read_tick(p + 1, &span.last)) || *p != ':')
            return fail(error, error_size, "expected FIRST-LAST: at \"%.20s\"", entry);
        if (span.last < span.first)
            return fail(error, error_size, "range ends before it starts at \"%.20s\"", entry);
        do {
            const char *name = p + 1;
            p = read_key(name, &span.held);
            if (!p)
                return fail(error, error_size, "unknown key at \"%.20s\" (UP, DOWN, LEFT, RIGHT, CTRL)", name);
        } while (*p == '+');
        if (*p != ',' && *p != '\0')
            return fail(error, error_size, "expected , or the end at \"%.20s\"", p);
        if (script->count == KEY_SCRIPT_MAX_SPANS)
            return fail(error, error_size, "more than %d ranges", KEY_SCRIPT_MAX_SPANS);
        script->spans[script->count++] = span;
        if (*p == ',' && *++p == '\0')
            return fail(error, error_size, "a range is missing after the last comma");
    }
    return 0;
}

unsigned script_keys_at(const KeyScript &script, int tick)
{
    unsigned held = 0;
    for (int i = 0; i < script.count; ++i) {
        if (tick >= script.spans[i].first && tick <= script.spans[i].last)
            held |= script.spans[i].held;
    }
    return held;
}

// ---------------------------------------------------------------------------
// Running the game
// ---------------------------------------------------------------------------

int replay_start(unsigned seed)
{
    if (start_headless(32) != 0 || create_minimap_image() != 0)
        return -1;
    // A fresh program: every table as it is at start-up.
    reset_simulation();
    // As the game does: each world from a seed of its own, the later ones
    // drawn from the C library's stream seeded with the first.
    std::srand(seed);
    seed_simulation(seed);
    new_world();
    return 0;
}

int replay_tick(unsigned held, bool continue_games)
{
    play_tick(held);
    if (continue_games && new_world_due()) {
        seed_simulation(static_cast<unsigned>(std::rand()));
        new_world();
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Invariants
// ---------------------------------------------------------------------------

void tick_before(TickBefore *before)
{
    const Actor &p = Actors[PLAYER_SLOT];
    before->energy = p.energy;
    before->simulated = p.energy > 0 && p.won == 0;
    before->listed = 0;
    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        if (AwakeList[j] <= 0 || AwakeList[j] >= ACTOR_SLOTS)
            continue;
        before->x[before->listed] = Actors[AwakeList[j]].x;
        before->y[before->listed] = Actors[AwakeList[j]].y;
        ++before->listed;
    }
}

// Levels as generation makes them: 6 at the middle down to -3 at the corners.
static constexpr int LOWEST_LEVEL = -3;
static constexpr int HIGHEST_LEVEL = 6;
static constexpr int LONGEST_WAIT = 59 * (7 - LOWEST_LEVEL);

static bool in_range(long v, long lo, long hi)
{
    return v >= lo && v <= hi;
}

static int cell_index(float x, float y)
{
    int cx, cy;
    world_to_cell(x, y, &cx, &cy);
    return (cy & (WORLD_CELLS_Y - 1)) * WORLD_CELLS_X + (cx & (WORLD_CELLS_X - 1));
}

static int check_actors(char *message, std::size_t size)
{
    if (AwakeList[PLAYER_AWAKE_ENTRY] != PLAYER_SLOT)
        return fail(message, size, "AwakeList entry 1 holds %d, not the player", AwakeList[1]);
    static int listed_in[ACTOR_SLOTS];
    std::memset(listed_in, 0, sizeof listed_in);
    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        const int slot = AwakeList[j];
        if (slot == 0)
            continue;
        if (!in_range(slot, 1, ACTOR_SLOTS - 1))
            return fail(message, size, "AwakeList entry %d holds slot %d", j, slot);
        if (listed_in[slot])
            return fail(message, size, "slot %d listed in entries %d and %d", slot, listed_in[slot], j);
        listed_in[slot] = j;
        if (!Actors[slot].alive || !Actors[slot].awake)
            return fail(message, size, "entry %d lists slot %d, which is not alive and awake", j, slot);
    }
    for (int i = 1; i < ACTOR_SLOTS; ++i) {
        const Actor &a = Actors[i];
        if (a.gun_side > 1 || a.alive > 1 || a.turn_dir > 1 || a.awake > 1 || a.won > 1)
            return fail(message, size, "slot %d has a flag beyond 1", i);
        if (!a.alive)
            continue;
        if (a.awake && !listed_in[i])
            return fail(message, size, "slot %d is awake but not listed", i);
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.heading))
            return fail(message, size, "slot %d has a position or heading that is no number", i);
        if (!in_range(a.frame, 0, 9) || !in_range(a.walk_phase, 0, 31))
            return fail(message, size, "slot %d: frame %d, walk phase %d", i, a.frame, a.walk_phase);
        if (!in_range(a.level, LOWEST_LEVEL, HIGHEST_LEVEL))
            return fail(message, size, "slot %d: level %d", i, a.level);
        if (!in_range(a.cooldown, 0, 24) || !in_range(a.wait, 0, LONGEST_WAIT))
            return fail(message, size, "slot %d: cooldown %d, wait %d", i, a.cooldown, a.wait);
        if (i != PLAYER_SLOT && listed_in[i]) {
            const float turn = static_cast<float>(M_PI);
            if (!in_range(a.target_heading, -3, 3) || a.heading < -turn || a.heading > turn)
                return fail(message, size, "robot %d: target %d, heading %.9g", i, a.target_heading, a.heading);
        }
    }
    return 0;
}

// A non-zero mark names a listed robot that stands in the marked cell.
static int check_cell(int cx, int cy, char *message, std::size_t size)
{
    const int v = occupancy_at(cx, cy);
    if (v == 0)
        return 0;
    if (!in_range(v, 1, AWAKE_SLOTS - 1) || AwakeList[v] == 0)
        return fail(message, size, "cell (%d, %d) holds %d, which lists no robot", cx, cy, v);
    const Actor &a = Actors[AwakeList[v]];
    if (cell_index(a.x, a.y) != cy * WORLD_CELLS_X + cx)
        return fail(message, size, "cell (%d, %d) holds entry %d, whose robot stands elsewhere", cx, cy, v);
    return 0;
}

static int check_cell_at(float x, float y, char *message, std::size_t size)
{
    const int i = cell_index(x, y);
    return check_cell(i % WORLD_CELLS_X, i / WORLD_CELLS_X, message, size);
}

// Marks are written only where listed actors stand or stood, so with a sound
// grid before the tick those cells are all that can have gone wrong.
static int check_grid(const TickBefore &before, bool whole_grid, char *message, std::size_t size)
{
    if (whole_grid) {
        for (int cy = 0; cy < WORLD_CELLS_Y; ++cy)
            for (int cx = 0; cx < WORLD_CELLS_X; ++cx)
                if (check_cell(cx, cy, message, size) != 0)
                    return -1;
    }
    for (int i = 0; i < before.listed; ++i)
        if (check_cell_at(before.x[i], before.y[i], message, size) != 0)
            return -1;
    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        if (AwakeList[j] == 0)
            continue;
        const Actor &a = Actors[AwakeList[j]];
        if (check_cell_at(a.x, a.y, message, size) != 0)
            return -1;
        // Its own index, or another robot's that stands there too, or none.
        int cx, cy;
        world_to_cell(a.x, a.y, &cx, &cy);
        const int v = occupancy_at(cx, cy);
        if (v != 0 && v != j && cell_index(Actors[AwakeList[v]].x, Actors[AwakeList[v]].y) != cell_index(a.x, a.y))
            return fail(message, size, "entry %d's cell holds %d", j, v);
    }
    return 0;
}

static int check_shots(char *message, std::size_t size)
{
    for (int k = 0; k < SHOT_SLOTS; ++k) {
        const Shot &s = Shots[k];
        if (s.state > 1 || s.owner > 1)
            return fail(message, size, "shot %d has a flag beyond 1", k);
        if (k == 0 && s.state)
            return fail(message, size, "shot slot 0 is in use");
        if (!s.state)
            continue;
        if (!in_range(s.impact, 0, 15) || !(s.age >= 0.0f && s.age <= 301.0f))
            return fail(message, size, "shot %d: impact %d, age %.9g", k, s.impact, s.age);
        if (!in_range(s.level, LOWEST_LEVEL, HIGHEST_LEVEL))
            return fail(message, size, "shot %d: level %d", k, s.level);
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.spin))
            return fail(message, size, "shot %d has a position that is no number", k);
    }
    return 0;
}

// Energy moves only by one pick-up (+33, capped at 64) and by whole hits of 3.
static int check_energy(const TickBefore &before, char *message, std::size_t size)
{
    const int e0 = before.energy, e1 = Actors[PLAYER_SLOT].energy;
    if (!before.simulated) {
        if (e1 != e0)
            return fail(message, size, "energy changed from %d to %d with the game stopped", e0, e1);
        return 0;
    }
    if (e1 > PLAYER_MAX_ENERGY)
        return fail(message, size, "energy %d above the maximum", e1);
    const int picked = e0 <= PLAYER_MAX_ENERGY - 1 ? (e0 + 33 > PLAYER_MAX_ENERGY ? PLAYER_MAX_ENERGY : e0 + 33) : e0;
    for (int mid : {e0, picked}) {
        if (e1 <= mid && (mid - e1) % 3 == 0)
            return 0;
    }
    return fail(message, size, "energy went from %d to %d", e0, e1);
}

int check_invariants(const TickBefore &before, bool whole_grid, char *message, std::size_t size)
{
    if (check_actors(message, size) != 0 || check_grid(before, whole_grid, message, size) != 0 ||
        check_shots(message, size) != 0 || check_energy(before, message, size) != 0)
        return -1;
    return 0;
}

// ---------------------------------------------------------------------------
// The pilot
// ---------------------------------------------------------------------------
namespace {

// The open floor on a grid of 16 px steps, each place's steps from the
// crystal (-1: closed or cut off).
constexpr int STEP = 16;
constexpr int HALF_STEP = STEP / 2;
constexpr int GRID_W = WORLD_CELLS_X * CELL_SIZE / STEP;
constexpr int GRID_H = WORLD_CELLS_Y * CELL_SIZE / STEP;
int StepsToCrystal[GRID_W * GRID_H];
int Turning = 0;  // 1 left, -1 right, 0 none: a turn goes on until it faces its way
// The room kept from the soil on every side of a place, and how many steps
// ahead the pilot aims: closer it cuts corners into the soil, farther it
// turns about a corner's far side.
constexpr float PILOT_MARGIN = 8.0f;
constexpr int PILOT_AHEAD = 3;
// The crystal's cell, its top-left corner in the world.
constexpr int CRYSTAL_X = WORLD_CELLS_X / 2 * CELL_SIZE;
constexpr int CRYSTAL_Y = WORLD_CELLS_Y / 2 * CELL_SIZE;

// Whether a robot fits at grid place (gx, gy), with a few pixels to spare.
bool open_place(int gx, int gy)
{
    const float x = static_cast<float>(gx * STEP + HALF_STEP), y = static_cast<float>(gy * STEP + HALF_STEP);
    for (float dx : {0.0f, PILOT_MARGIN, -PILOT_MARGIN})
        for (float dy : {0.0f, PILOT_MARGIN, -PILOT_MARGIN})
            if (collision_query(x + dx, y + dy) == COLLIDE_TERRAIN)
                return false;
    return true;
}

int place_steps(int gx, int gy)
{
    return gx < 0 || gy < 0 || gx >= GRID_W || gy >= GRID_H ? -1 : StepsToCrystal[gy * GRID_W + gx];
}

// The neighbour of (gx, gy) nearest the crystal, or itself.
void nearer(int *gx, int *gy)
{
    int bx = *gx, by = *gy;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int s = place_steps(*gx + dx, *gy + dy);
            if (s >= 0 && (place_steps(bx, by) < 0 || s < place_steps(bx, by)))
                bx = *gx + dx, by = *gy + dy;
        }
    *gx = bx;
    *gy = by;
}

}  // namespace

void pilot_start()
{
    static int queue[GRID_W * GRID_H];
    int head = 0, tail = 0;
    for (int &s : StepsToCrystal)
        s = -1;
    // From around the crystal's cell outwards, over the open floor.
    const int cx = CRYSTAL_X / STEP, cy = CRYSTAL_Y / STEP;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (open_place(cx + dx, cy + dy)) {
                StepsToCrystal[(cy + dy) * GRID_W + cx + dx] = 0;
                queue[tail++] = (cy + dy) * GRID_W + cx + dx;
            }
    while (head < tail) {
        const int at = queue[head++], x = at % GRID_W, y = at / GRID_W;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= GRID_W || ny >= GRID_H || StepsToCrystal[ny * GRID_W + nx] >= 0 ||
                    !open_place(nx, ny))
                    continue;
                StepsToCrystal[ny * GRID_W + nx] = StepsToCrystal[at] + 1;
                queue[tail++] = ny * GRID_W + nx;
            }
    }
    Turning = 0;
}

unsigned pilot_keys()
{
    const Actor &p = Actors[PLAYER_SLOT];
    // Four steps along the way from where the player stands.
    int gx = static_cast<int>(p.x) / STEP, gy = static_cast<int>(p.y) / STEP;
    for (int i = 0; i < PILOT_AHEAD; ++i)
        nearer(&gx, &gy);
    double to_x = gx * STEP + HALF_STEP - p.x, to_y = gy * STEP + HALF_STEP - p.y;
    // Beside the crystal: into its cell, at the nearest point of it.
    if (place_steps(gx, gy) == 0) {
        to_x = std::fmin(std::fmax(p.x, CRYSTAL_X + 1.0), CRYSTAL_X + CELL_SIZE - 1.0) - p.x;
        to_y = std::fmin(std::fmax(p.y, CRYSTAL_Y + 1.0), CRYSTAL_Y + CELL_SIZE - 1.0) - p.y;
    }
    // Forward is (-sin h, -cos h).
    double off = std::atan2(-to_x, -to_y) - p.heading;
    off = std::remainder(off, 2 * M_PI);
    if (Turning == 0 && std::fabs(off) > 0.15)
        Turning = off > 0 ? 1 : -1;
    if (Turning != 0 && (std::fabs(off) < 0.03 || (Turning > 0) != (off > 0)))
        Turning = 0;
    unsigned held = HELD_FIRE;
    if (Turning != 0)
        held |= Turning > 0 ? HELD_LEFT : HELD_RIGHT;
    if (std::fabs(off) < 0.5)
        held |= HELD_UP;
    return held;
}

int record_game_to(unsigned seed, long ticks, unsigned (*keys)(long tick), const char *path, char *error,
                   std::size_t error_size)
{
    if (replay_start(seed) != 0)
        return fail(error, error_size, "the library could not start");
    // The writer names its file by the date: it is made beside `path`, then renamed.
    char dir[1024];
    std::snprintf(dir, sizeof dir, "%s", path);
    char *slash = std::strrchr(dir, '/');
    if (slash)
        *slash = '\0';
    else
        std::snprintf(dir, sizeof dir, ".");
    ReplayWriter w;
    if (replay_writer_open(&w, dir, seed) != 0)
        return fail(error, error_size, "cannot write in %s: %s", dir, std::strerror(errno));
    int ending = REPLAY_UNFINISHED, passed = 0;
    for (long t = 0; t < ticks; ++t) {
        const unsigned held = keys(t);
        const TickOutcome outcome = play_tick(held);
        if (outcome == TICK_WON || outcome == TICK_LOST) {
            ending = outcome == TICK_WON ? REPLAY_WON : REPLAY_LOST;
            break;
        }
        replay_writer_tick(&w, held);
        const Actor &p = Actors[PLAYER_SLOT];
        for (const int now = maze_gaps_passed(p.x, p.y, passed); passed < now;)
            replay_writer_split(&w, ++passed);
        if ((t + 1) % 300 == 0)
            replay_writer_flush(&w, simulation_digest());
    }
    if (replay_writer_end(&w, ending, false, simulation_digest()) != 0 || std::rename(w.path, path) != 0) {
        const int why = errno;
        std::remove(w.path);
        return fail(error, error_size, "cannot write %s: %s", path, std::strerror(why));
    }
    return 0;
}