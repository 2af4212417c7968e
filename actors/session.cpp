// The game in play: one simulation tick, the end of a game noticed, a new
// world when one is due, and the verbs that set up or sum up the whole
// simulation state for tools and tests.
#include "actors/actors.h"

#include "actors/actors_internal.h"
#include "world/world.h"

#include <cstring>

GameSessionRecord GameSession = {1, 0};
NewWorldHookFn NewWorldHook = nullptr;
PlayTickHookFn PlayTickHook = nullptr;

void step_world(unsigned held)
{
    tick_awake();
    update_player(held);
    update_robots();
    update_shots();
}

// The game in play for one update; play_tick adds the hook.
static TickOutcome play_one_tick(unsigned held)
{
    const Actor &player = Actors[PLAYER_SLOT];
    TickOutcome outcome = TICK_STILL;
    if (player.energy <= 0) {
        // Lost: the world stands still; the loss is reported once.
        if (GameSession.generate_world == 0) {
            GameSession.generate_world = 1;
            outcome = TICK_LOST;
        }
    } else if (player.won == 0) {
        step_world(held);
        return TICK_PLAYED;
    }
    // Won (in the same tick as lost, too): the next game gets a new world.
    if (player.won != 0 && GameSession.game_won == 0) {
        GameSession.game_won = 1;
        outcome = TICK_WON;
    }
    return outcome;
}

TickOutcome play_tick(unsigned held)
{
    const TickOutcome outcome = play_one_tick(held);
    if (PlayTickHook)
        PlayTickHook(held);
    return outcome;
}

int living_robots()
{
    int alive = 0;
    for (int slot = PLAYER_SLOT + 1; slot < ACTOR_SLOTS; ++slot)
        alive += Actors[slot].alive != 0;
    return alive;
}

bool new_world_due()
{
    return GameSession.generate_world != 0 || GameSession.game_won != 0;
}

void new_world()
{
    // What the last world left in free slots is of no world: a slot taken is
    // made anew, and a free one is read by no rule, only by the digest.
    for (Actor &a : Actors)
        if (!a.alive)
            a = Actor{};
    for (Shot &s : Shots)
        if (s.state == 0)
            s = Shot{};
    // About 25 KB: kept out of the stack of the scene that asks.
    static WorldSpawns spawns;
    build_world(&spawns);
    populate_world(spawns);
    GameSession.generate_world = 0;
    GameSession.game_won = 0;
    if (NewWorldHook)
        NewWorldHook();
}

void take_world_carry(WorldCarry *out)
{
    out->angle = Camera.angle;
    out->shot_count = 0;
    for (int k = 0; k < SHOT_SLOTS; ++k) {
        if (Shots[k].state == 0)
            continue;
        const Shot &s = Shots[k];
        out->shot_slot[out->shot_count] = k;
        out->shot[out->shot_count++] = {s.x,
                                        s.y,
                                        s.spin,
                                        s.heading,
                                        s.age,
                                        static_cast<std::uint8_t>(s.state),
                                        static_cast<std::uint8_t>(s.owner),
                                        s.level,
                                        s.impact};
    }
}

void put_world_carry(const WorldCarry &carry)
{
    Camera.angle = carry.angle;
    place_camera(Actors[PLAYER_SLOT].x, Actors[PLAYER_SLOT].y);
    for (int i = 0; i < carry.shot_count && i < SHOT_SLOTS; ++i) {
        const int k = carry.shot_slot[i];
        if (k <= 0 || k >= SHOT_SLOTS)
            continue;
        const CarriedShot &c = carry.shot[i];
        Shot &s = Shots[k];
        s = Shot{};
        s.x = c.x;
        s.y = c.y;
        s.spin = c.spin;
        s.heading = c.heading;
        s.age = c.age;
        s.state = c.state & 3u;
        s.owner = c.owner & 3u;
        s.level = c.level;
        s.impact = c.impact;
    }
}

void reset_simulation()
{
    clear_world();
    for (Actor &a : Actors)
        a = Actor{};
    for (Shot &s : Shots)
        s = Shot{};
    for (std::int32_t &entry : AwakeList)
        entry = 0;
    awake_countdown = 0;
    Camera = {0.0f, 0.0f, 0.0f};
    GameSession = {1, 0};
}

void place_player(float x, float y, float heading)
{
    Actor &p = Actors[PLAYER_SLOT];
    if (p.awake)
        mark_cell(p.x, p.y, 0);
    p.x = x;
    p.y = y;
    p.heading = heading;
    if (p.awake)
        mark_cell(x, y, PLAYER_AWAKE_ENTRY);
    refresh_awake();
    Camera.angle = heading;
    place_camera(x, y);
}

namespace {

struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void byte(unsigned char b)
    {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
};

}  // namespace

std::uint64_t simulation_digest()
{
    Fnv f;
    for (int i = 0; i < LATTICE_SIZE * LATTICE_SIZE; ++i)
        f.u32(map_word(i >> 8, i & 255));
    for (std::int32_t g : OccupancyGrid)
        f.i32(g);
    for (const Actor &a : Actors) {
        f.f32(a.x);
        f.f32(a.y);
        f.f32(a.heading);
        f.i32(a.walk_phase);
        f.i32(a.frame);
        f.i32(a.cooldown);
        f.u32(a.gun_side | a.alive << 2 | a.turn_dir << 4 | a.awake << 6 | a.won << 8);
        f.i32(a.target_heading);
        f.i32(a.level);
        f.i32(a.wait);
        f.i32(a.energy);
    }
    for (const Shot &s : Shots) {
        f.f32(s.x);
        f.f32(s.y);
        f.f32(s.spin);
        f.f32(s.heading);
        f.f32(s.age);
        f.u32(s.state | s.owner << 2);
        f.i32(s.level);
        f.i32(s.impact);
    }
    for (std::int32_t e : AwakeList)
        f.i32(e);
    f.i32(awake_countdown);
    f.f32(Camera.angle);
    f.f32(Camera.origin_x);
    f.f32(Camera.origin_y);
    f.f32(PushVector.pdx);
    f.f32(PushVector.pdy);
    f.i32(GameSession.generate_world);
    f.i32(GameSession.game_won);
    return f.h;
}
