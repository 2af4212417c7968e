// Test-only builds of the game for the end-to-end suite: the shipped main and
// the shipped game library, with a new-world hook that rearranges every new
// world, generated as usual, in one way, so that the end of a game comes
// within seconds instead of minutes of play:
//
//   ARRANGE_CROWD    a ring of level-6 robots around the player's start
//   ARRANGE_CRYSTAL  the player starts a few steps below the crystal, facing
//                    it, with no robot near
//
// The rules, the scenes and the drawing are the shipped ones. Never installed.
#include "actors/actors.h"
#include "actors/actors_internal.h"
#include "world/world.h"

#include <cmath>

namespace {

#if defined(ARRANGE_CROWD)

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
    for (int ring = 90; ring <= 250 && placed < count; ring += 40) {
        const float radius = static_cast<float>(ring);
        for (int step = 0; step < 16 && placed < count; ++step) {
            const double a = step * (2 * M_PI / 16);
            const float x = static_cast<float>(player.x + radius * std::sin(a));
            const float y = static_cast<float>(player.y + radius * std::cos(a));
            if (!robot_spot_is_free(x, y))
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
    // The crystal's cell spans x 4096..4127, y 2048..2079; a soil pillar
    // stands at its centre, so the way in is along its left half.
    const float x = 4104.0f, y = 2100.0f;
    for (int slot = PLAYER_SLOT + 1; slot < ACTOR_SLOTS; ++slot) {
        Actor &r = Actors[slot];
        if (std::hypot(r.x - x, r.y - y) < 400.0)
            r.alive = 0;
    }
    // Facing up with the view turned to it: walking follows the view, which
    // may still be turned from an earlier game.
    place_player(x, y, 0.0f);
}

#else
#error "define ARRANGE_CROWD or ARRANGE_CRYSTAL"
#endif

// Installed before main runs: every new world of this build is rearranged.
struct InstallArrangement {
    InstallArrangement() { NewWorldHook = arrange_world; }
} Installed;

}  // namespace
