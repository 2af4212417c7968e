// The simulation's own random stream: the C library's random_r on a state of
// its own gives the very sequence rand() gives after srand() with the same
// seed (glibc's rand is random on a shared state), but nothing else in the
// program can draw from it: not a library's thread, not a scene waiting.
#include "world/world.h"

#include <cstdlib>

namespace {

// glibc's default generator: the additive feedback one of 128 bytes of state.
char StateBytes[128];
random_data State = {};
bool Seeded = false;

}  // namespace

void seed_simulation(unsigned seed)
{
    State = {};
    initstate_r(seed, StateBytes, sizeof StateBytes, &State);
    Seeded = true;
}

int simulation_rand()
{
    if (!Seeded)
        seed_simulation(1);  // as rand() before any srand()
    std::int32_t r = 0;
    random_r(&State, &r);
    return static_cast<int>(r);
}
