// The player's robot: one tick of turning, firing, walking with collision,
// footsteps and animation, the Camera following, and the two map items.
#include "actors/actors.h"

#include "actors/actors_internal.h"
#include "actors/motion.h"
#include "shell/assets.h"
#include "world/world.h"

#include <cmath>
#include <cstdlib>

static constexpr double PLAYER_TURN_RATE = 0.02;  // radians per tick
static constexpr int HOT_GUN_COOLDOWN = 12;       // cooldowns above this show the firing frames
static constexpr int HOT_FRAME_OFFSET = 5;
static constexpr int ENERGY_PICKUP = 33;
static constexpr int STEP_VOLUME = 155;
static constexpr int STEP_PAN = 100;
static constexpr int STEP_BASE_FREQUENCY = 1000;

// The item under the player: energy tops up the bar (and is used up only when
// it helped), the crystal wins the game.
static void take_item(Actor &p)
{
    int cx, cy;
    world_to_cell(p.x, p.y, &cx, &cy);
    MapCell &corner = map_at(2 * (cy & (WORLD_CELLS_Y - 1)), cx & (WORLD_CELLS_X - 1));
    if (corner.item == ITEM_ENERGY) {
        if (p.energy <= PLAYER_MAX_ENERGY - 1) {
            p.energy = p.energy + ENERGY_PICKUP > PLAYER_MAX_ENERGY ? PLAYER_MAX_ENERGY : p.energy + ENERGY_PICKUP;
            corner.item = 0;
        }
    } else if (corner.item == ITEM_CRYSTAL) {
        p.won = 1;
    }
}

void update_player(unsigned held)
{
    Actor &p = Actors[PLAYER_SLOT];

    if (p.cooldown != 0)
        p.cooldown -= 1;

    float nx = p.x, ny = p.y;
    int m = 0;

    if (held & HELD_LEFT) {
        p.heading = static_cast<float>(p.heading + PLAYER_TURN_RATE);
        m = 1;
    }
    if (held & HELD_RIGHT) {
        p.heading = static_cast<float>(p.heading - PLAYER_TURN_RATE);
        m = 1;
    }

    // Walking follows the view of the tick before, not the heading just turned.
    const double a = Camera.angle;
    if (held & HELD_UP) {
        nx = static_cast<float>(nx - std::sin(a));
        ny = static_cast<float>(ny - std::cos(a));
        m = 1;
    }
    if (held & HELD_DOWN) {
        nx = static_cast<float>(nx + std::sin(a));
        ny = static_cast<float>(ny + std::cos(a));
        m = -1;
    }

    if ((held & HELD_FIRE) && p.cooldown == 0)
        fire_laser(PLAYER_SLOT);

    if (m == 0) {
        p.walk_phase = 0;
        p.frame = p.cooldown > HOT_GUN_COOLDOWN ? HOT_FRAME_OFFSET : 0;
        return;
    }
    const int hot = p.cooldown > HOT_GUN_COOLDOWN ? HOT_FRAME_OFFSET : 0;

    mark_cell(p.x, p.y, 0);
    int r = collision_query(nx, ny);
    if (r == COLLIDE_TERRAIN && push_out_of_soil(&nx, &ny))
        r = collision_query(nx, ny);
    if (r == COLLIDE_FREE) {
        p.x = nx;
        p.y = ny;
    }

    // A step is heard whenever a walk starts and every 32 ticks of it.
    if (p.walk_phase == 0) {
        const int r2 = simulation_rand();
        PlayActorSample(StepSample, STEP_VOLUME, STEP_PAN, STEP_BASE_FREQUENCY + r2 % 50);
    }
    p.walk_phase = wrap_walk_phase(p.walk_phase + m);
    p.frame = p.walk_phase / 8 + hot + 1;

    Camera.angle = p.heading;
    place_camera(p.x, p.y);
    mark_cell(p.x, p.y, PLAYER_AWAKE_ENTRY);

    take_item(p);
}
