// The laser shots: each tick a flying shot spins, moves 5 px and is tested
// where it lands; soil stops it, the player's shot destroys the robot whose
// mark the cell holds, a robot's shot costs the player energy. A stopped shot
// shows its impact for 15 ticks before its slot is freed.
#include "actors/actors.h"

#include "actors/actors_internal.h"
#include "world/world.h"

#include <cmath>

static constexpr double SHOT_SPEED = 5.0;    // px per tick
static constexpr double SHOT_SPIN = 0.2;     // radians per tick
static constexpr float SHOT_RANGE = 300.0f;  // ticks of flight; more ends it
static constexpr int IMPACT_TICKS = 15;
static constexpr int HIT_DAMAGE = 3;

// The robot listed in AwakeList entry `entry` leaves the game for good.
static void destroy_robot(int entry)
{
    const int slot = AwakeList[entry];
    AwakeList[entry] = 0;
    Actor &a = Actors[slot];
    a.awake = 0;
    mark_cell(a.x, a.y, 0);
    a.alive = 0;
}

// What a flying shot does to whatever its new position holds.
static void hit(Shot &s, int r)
{
    if (r == COLLIDE_TERRAIN) {
        s.age = SHOT_RANGE;
    } else if (r == PLAYER_AWAKE_ENTRY) {
        if (s.owner == 0) {
            Actors[PLAYER_SLOT].energy -= HIT_DAMAGE;
            s.age = SHOT_RANGE;
        }
    } else if (r > PLAYER_AWAKE_ENTRY && r < AWAKE_SLOTS) {
        // A robot's shot passes through robots. A mark with no robot listed
        // behind it cannot arise from the rules; such a cell is passed too.
        const int slot = AwakeList[r];
        if (s.owner == 1 && slot > PLAYER_SLOT && slot < ACTOR_SLOTS) {
            destroy_robot(r);
            s.age = SHOT_RANGE;
        }
    }
}

void update_shots()
{
    for (int k = 1; k < SHOT_SLOTS; ++k) {
        Shot &s = Shots[k];
        if (s.state == 0)
            continue;

        s.spin = static_cast<float>(s.spin + SHOT_SPIN);

        if (s.impact != 0) {
            s.impact -= 1;
            if (s.impact == 0)
                s.state = 0;
            continue;
        }

        const double h = s.heading;
        s.x = static_cast<float>(s.x - SHOT_SPEED * std::sin(h));
        s.y = static_cast<float>(s.y - SHOT_SPEED * std::cos(h));
        hit(s, collision_query(s.x, s.y));

        s.age = static_cast<float>(s.age + 1.0);
        if (s.age > SHOT_RANGE)
            s.impact = IMPACT_TICKS;
    }
}
