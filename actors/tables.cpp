// The robot and shot tables and the AwakeList: clearing, spawning, firing, and
// the periodic refresh that wakes the robots near the player and puts the far
// ones to sleep. Only awake robots are simulated, drawn and marked in the grid.
#include "actors/actors.h"

#include "actors/actors_internal.h"
#include "shell/assets.h"
#include "shell/sound.h"
#include "world/world.h"

#include <cmath>
#include <cstdlib>

Actor Actors[ACTOR_SLOTS];
Shot Shots[SHOT_SLOTS];
std::int32_t AwakeList[AWAKE_SLOTS];
std::int32_t awake_countdown;

PlaySampleFn PlayActorSample = play_actor_sample;

void play_actor_sample(SAMPLE *sample, int volume, int pan, int frequency)
{
    play_effect(sample, volume, pan, frequency);
}

void clear_actors()
{
    for (Actor &a : Actors)
        a.alive = 0;
    for (std::int32_t &entry : AwakeList)
        entry = 0;
    awake_countdown = 0;
}

int spawn_actor(float x, float y, float heading)
{
    return spawn_actor_from(1, x, y, heading);
}

int spawn_actor_from(int first, float x, float y, float heading)
{
    for (int slot = first < 1 ? 1 : first; slot < ACTOR_SLOTS; ++slot) {
        if (Actors[slot].alive)
            continue;
        Actor &a = Actors[slot];
        a = Actor{};
        a.x = x;
        a.y = y;
        a.heading = heading;
        a.alive = 1;
        return slot;
    }
    return 0;
}

void populate_world(const WorldSpawns &spawns)
{
    clear_actors();
    const Spawn &start = spawns.player;
    const int player = spawn_actor(start.x, start.y, start.heading);
    Actors[player].energy = PLAYER_MAX_ENERGY;
    // Every slot below `next` is taken (the player, then the robots in
    // order), so the search for a free one can start there.
    int next = player + 1;
    const int count = spawns.robot_count < ROBOT_SPAWNS_MAX ? spawns.robot_count : ROBOT_SPAWNS_MAX;
    for (int i = 0; i < count; ++i) {
        const Spawn &r = spawns.robots[i];
        const int slot = spawn_actor_from(next, r.x, r.y, r.heading);
        if (slot == 0)
            break;
        Actors[slot].level = r.level;
        next = slot + 1;
    }
    refresh_awake();
    // The angle stays: a new world is first shown turned as the last game left the view.
    place_camera(Actors[player].x, Actors[player].y);
}

// Per shooter: the player's gun cools faster and sounds louder and higher.
struct GunSound {
    int cooldown;
    int volume;
    int base_frequency;
};
static constexpr GunSound PlayerGun = {16, 255, 1000};
static constexpr GunSound RobotGun = {24, 155, 600};
static constexpr int FIRE_PAN = 128;

// A robot's shot sounds lower the higher its level. Levels below 1 (robots
// placed beyond the outer wall) sound like level 1 instead of dividing by
// zero or going negative, and the pitch never drops to 0.
static int robot_fire_frequency(int level, int r)
{
    int divisor = level < 1 ? 1 : level;
    int frequency = (RobotGun.base_frequency + r % 100) / divisor;
    return frequency < 1 ? 1 : frequency;
}

static int first_free_shot()
{
    for (int k = 1; k < SHOT_SLOTS; ++k) {
        if (!Shots[k].state)
            return k;
    }
    return 0;
}

void fire_laser(int slot)
{
    if (slot < 1 || slot >= ACTOR_SLOTS)
        return;
    Actor &a = Actors[slot];
    const bool player = slot == PLAYER_SLOT;
    const GunSound &gun = player ? PlayerGun : RobotGun;

    a.cooldown = gun.cooldown;
    a.gun_side = a.gun_side ? 0 : 1;

    // The gun sits 12 px to the robot's side, the muzzle 12 px ahead of it.
    double h = a.heading;
    double side = a.gun_side ? 12.0 : -12.0;
    float gx = static_cast<float>(a.x + side * std::cos(h));
    float gy = static_cast<float>(a.y - side * std::sin(h));
    float mx = static_cast<float>(gx - 12.0 * std::sin(h));
    float my = static_cast<float>(gy - 12.0 * std::cos(h));

    int k = first_free_shot();
    if (k != 0) {
        Shot &s = Shots[k];
        s = Shot{};
        s.x = mx;
        s.y = my;
        s.spin = a.heading;
        s.heading = a.heading;
        s.state = 1;
        s.owner = player ? 1 : 0;
        s.level = a.level;
    }

    int r = simulation_rand();
    int frequency = player ? gun.base_frequency + r % 100 : robot_fire_frequency(a.level, r);
    PlayActorSample(FireSample, gun.volume, FIRE_PAN, frequency);
}

// Squared distance of actor `a` from the player, from the float differences
// truncated to whole pixels. Unsigned 64 bits hold any two squared int32s.
static std::uint64_t distance_squared_to_player(const Actor &a)
{
    const Actor &player = Actors[PLAYER_SLOT];
    float fx = a.x - player.x;
    float fy = a.y - player.y;
    std::int64_t dx = truncate_to_int(fx);
    std::int64_t dy = truncate_to_int(fy);
    return static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy);
}

// Wake and sleep radii differ by one, so a robot at exactly 300 px keeps its state.
static constexpr std::uint64_t WAKE_DISTANCE_SQUARED = 89999;
static constexpr std::uint64_t SLEEP_DISTANCE_SQUARED = 90000;

static int first_free_awake_entry()
{
    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        if (AwakeList[j] == 0)
            return j;
    }
    return 0;
}

void refresh_awake()
{
    for (int i = 1; i < ACTOR_SLOTS; ++i) {
        Actor &a = Actors[i];
        if (!a.alive || a.awake)
            continue;
        if (distance_squared_to_player(a) > WAKE_DISTANCE_SQUARED)
            continue;
        int j = first_free_awake_entry();
        if (j == 0)
            continue;  // list full: stays asleep until an entry frees up
        AwakeList[j] = i;
        a.awake = 1;
        mark_cell(a.x, a.y, j);
    }

    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        int slot = AwakeList[j];
        if (slot == 0)
            continue;
        if (slot < 1 || slot >= ACTOR_SLOTS) {
            AwakeList[j] = 0;  // not an actor: drop it rather than read past the table
            continue;
        }
        Actor &a = Actors[slot];
        if (distance_squared_to_player(a) > SLEEP_DISTANCE_SQUARED && a.awake) {
            mark_cell(a.x, a.y, 0);
            AwakeList[j] = 0;
            a.awake = 0;
        }
    }
}

static constexpr int AWAKE_REFRESH_TICKS = 60;

void tick_awake()
{
    if (awake_countdown <= 0) {
        refresh_awake();
        awake_countdown = AWAKE_REFRESH_TICKS;
    } else {
        --awake_countdown;
    }
}
