// Test-only builds of the game for the end-to-end suite: the shipped main and
// the shipped game library, linked with --wrap=build_world so that every new
// world is generated as usual and then rearranged in one way, so that the end
// of a game comes within seconds instead of minutes of play:
//
//   ARRANGE_CROWD    a ring of level-6 robots around the player's start
//   ARRANGE_CRYSTAL  the player starts a few steps below the crystal, facing
//                    it, with no robot near
//
// The rules, the scenes and the drawing are the shipped ones. Never installed.
#include "actors/actors.h"
#include "render/render.h"
#include "world/world.h"

#include <cmath>

namespace {

#if defined(ARRANGE_CROWD)

// The spots generation checks before it places a robot: the centre and six
// points around it must all be free.
bool robot_fits(float x, float y)
{
    static const float probes[][2] = {{0, 0}, {16, 0}, {-16, 0}, {8, -8}, {-8, -8}, {8, 8}, {-8, 8}};
    for (const auto &p : probes) {
        if (collision_query(x + p[0], y + p[1]) != COLLIDE_FREE)
            return false;
    }
    return true;
}

// The next robot that is alive and asleep (so it has no grid mark), from slot `from` on.
int next_sleeping_robot(int from)
{
    for (int slot = from; slot < ACTOR_SLOTS; ++slot) {
        if (Actors[slot].alive && !Actors[slot].awake)
            return slot;
    }
    return 0;
}

// Moves sleeping robots to free spots around the player, facing it, at level 6.
void arrange_world()
{
    const int count = 12;
    const Actor &player = Actors[PLAYER_SLOT];
    int placed = 0, slot = PLAYER_SLOT + 1;
    // Free spots of the corridor around the start, nearest first ring by ring.
    for (float radius = 90.0f; radius <= 250.0f && placed < count; radius += 40.0f) {
        for (int step = 0; step < 16 && placed < count; ++step) {
            const double a = step * (2 * M_PI / 16);
            const float x = static_cast<float>(player.x + radius * std::sin(a));
            const float y = static_cast<float>(player.y + radius * std::cos(a));
            if (!robot_fits(x, y))
                continue;
            slot = next_sleeping_robot(slot);
            if (slot == 0)
                break;
            Actor &r = Actors[slot];
            r.x = x;
            r.y = y;
            r.level = 6;
            // Facing the player: forward is (-sin h, -cos h).
            r.heading = static_cast<float>(std::atan2(x - player.x, y - player.y));
            ++placed;
            ++slot;
        }
    }
    refresh_awake();
}

#elif defined(ARRANGE_CRYSTAL)

// The player a few steps below the crystal, facing it, and no robot within
// 400 px: the hall's level-6 guards would otherwise end the game in seconds.
void arrange_world()
{
    for (int j = PLAYER_AWAKE_ENTRY + 1; j < AWAKE_SLOTS; ++j) {
        if (AwakeList[j] == 0)
            continue;
        Actor &r = Actors[AwakeList[j]];
        mark_cell(r.x, r.y, 0);
        r.awake = 0;
        AwakeList[j] = 0;
    }
    Actor &player = Actors[PLAYER_SLOT];
    mark_cell(player.x, player.y, 0);
    // The crystal's cell spans x 4096..4127, y 2048..2079; a soil pillar
    // stands at its centre, so the way in is along its left half.
    player.x = 4104.0f;
    player.y = 2100.0f;
    player.heading = 0.0f;
    Camera.angle = 0.0f;  // walking follows the view, which may still be turned from an earlier game
    for (int slot = PLAYER_SLOT + 1; slot < ACTOR_SLOTS; ++slot) {
        Actor &r = Actors[slot];
        if (std::hypot(r.x - player.x, r.y - player.y) < 400.0)
            r.alive = 0;
    }
    mark_cell(player.x, player.y, PLAYER_AWAKE_ENTRY);
    refresh_awake();
    place_camera(player.x, player.y);
}

#else
#error "define ARRANGE_CROWD or ARRANGE_CRYSTAL"
#endif

}  // namespace

extern "C" void __real__Z11build_worldv();

// Every call of build_world() from the game scene lands here.
extern "C" void __wrap__Z11build_worldv()
{
    __real__Z11build_worldv();
    arrange_world();
}
