// Movement arithmetic shared by the player and the robots. Private to actors/.
#pragma once

#include "world/world.h"

#include <cmath>

// After a collision_query that reported soil, moves the candidate 5 px straight
// away from the touched lattice point. Returns false, leaving the candidate
// alone, when the push has no direction (the candidate sits on the point).
inline bool push_out_of_soil(float *nx, float *ny)
{
    const float pdx = PushVector.pdx, pdy = PushVector.pdy;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(pdx) * pdx + static_cast<double>(pdy) * pdy));
    if (!(len > 0.0f))
        return false;
    *nx = static_cast<float>(*nx - 5.0 * pdx / len);
    *ny = static_cast<float>(*ny - 5.0 * pdy / len);
    return true;
}

// Walk phases run 0..31 in both directions: backwards from 0 is 31.
inline int wrap_walk_phase(int phase)
{
    return phase & 31;
}
