// The enemy robots: every awake robot walks on without pause, turns at its
// level's rate towards a coarse direction to the player, fires when it faces
// that direction, and after a bump waits a random time before choosing again.
#include "actors/actors.h"

#include "actors/actors_internal.h"
#include "actors/motion.h"
#include "world/world.h"

#include <cmath>
#include <cstdlib>

static constexpr double FIRE_CONE = M_PI / 8;  // fires within this of its target heading
static constexpr double WAIT_CONE = M_PI / 4;  // a bump within this of the target starts a wait
static constexpr int HOT_GUN_COOLDOWN = 13;    // cooldowns from this up show the firing frames
static constexpr int HOT_FRAME_OFFSET = 5;
static constexpr int WAIT_RANDOM_RANGE = 60;

// The angle between a whole-radian target heading and a heading, in 0..pi,
// with every replacement stored as a float.
static float angular_distance(std::int32_t target, float heading)
{
    float d = std::fabs(static_cast<float>(static_cast<double>(target) - heading));
    if (d >= 2 * M_PI)
        d = static_cast<float>(d - 2 * M_PI);
    if (d > M_PI)
        d = static_cast<float>(2 * M_PI - d);
    return d;
}

// Turn towards decreasing heading when that is the shorter way; a difference
// of exactly pi, -pi or 0 turns towards increasing heading.
static std::uint32_t turn_direction(std::int32_t target, float heading)
{
    const float delta = static_cast<float>(static_cast<double>(target) - heading);
    return ((-M_PI < delta && delta < 0) || delta > M_PI) ? 1 : 0;
}

// Robots re-aim every few steps: every third at the lowest levels, every step
// at level 6. Levels come from generation and never exceed 6; the floor keeps
// the modulo defined for any stored level.
static int reaim_divisor(std::int32_t level)
{
    const int divisor = 3 - level / 3;
    return divisor < 1 ? 1 : divisor;
}

static void update_robot(Actor &a, int slot, int entry)
{
    const Actor &player = Actors[PLAYER_SLOT];

    const int hot = a.cooldown >= HOT_GUN_COOLDOWN ? HOT_FRAME_OFFSET : 0;
    if (a.cooldown != 0)
        a.cooldown -= 1;

    // A waiting robot keeps turning the way it turned and holds its fire.
    if (a.wait != 0) {
        a.wait -= 1;
    } else {
        a.turn_dir = turn_direction(a.target_heading, a.heading);
        if (a.cooldown == 0 && angular_distance(a.target_heading, a.heading) < FIRE_CONE)
            fire_laser(slot);
    }

    float tau = static_cast<float>(a.level * 0.01f);
    if (a.turn_dir)
        tau = -tau;

    mark_cell(a.x, a.y, 0);

    // One pixel ahead along the heading before this tick's turn.
    const double h = a.heading;
    float nx = static_cast<float>(a.x - std::sin(h));
    float ny = static_cast<float>(a.y - std::cos(h));
    int r = collision_query(nx, ny);
    if (r == COLLIDE_TERRAIN && push_out_of_soil(&nx, &ny))
        r = collision_query(nx, ny);
    if (r == COLLIDE_FREE) {
        a.x = nx;
        a.y = ny;
    } else if (angular_distance(a.target_heading, a.heading) < WAIT_CONE) {
        a.wait = (simulation_rand() % WAIT_RANDOM_RANGE) * (7 - a.level);
    }

    // Keep the heading within [-pi, pi]; the wrap is decided before rounding.
    const double turned = static_cast<double>(a.heading) + tau;
    a.heading = turned > M_PI ? static_cast<float>(turned - 2 * M_PI) : static_cast<float>(turned);
    if (a.heading < -M_PI)
        a.heading = static_cast<float>(static_cast<double>(a.heading) + 2 * M_PI);

    // The direction to the player, truncated to whole radians.
    if (a.wait == 0 && a.walk_phase % reaim_divisor(a.level) == 0)
        a.target_heading =
            truncate_to_int(std::atan2(static_cast<double>(a.x) - player.x, static_cast<double>(a.y) - player.y));

    a.walk_phase = wrap_walk_phase(a.walk_phase + 1);
    a.frame = a.walk_phase / 8 + hot + 1;

    mark_cell(a.x, a.y, entry);
}

void update_robots()
{
    for (int k = PLAYER_AWAKE_ENTRY + 1; k < AWAKE_SLOTS; ++k) {
        const int slot = AwakeList[k];
        if (slot <= 0 || slot >= ACTOR_SLOTS || !Actors[slot].alive)
            continue;
        update_robot(Actors[slot], slot, k);
    }
}
