// What a new world keeps of the game before it: the view's angle and the
// shots still in flight. The rules make and take it (actors/actors.h); a
// replay of a later world of a run holds it beside its seed
// (store/replay_file.h), so it is plain data here.
#pragma once

#include <cstdint>

// The rules' shot table's size; actors/ checks that it is SHOT_SLOTS.
constexpr int CARRY_SHOT_SLOTS = 256;

// A shot in flight as the rules keep it (Shot, actors/actors.h).
struct CarriedShot {
    float x;
    float y;
    float spin;
    float heading;
    float age;
    std::uint8_t state;
    std::uint8_t owner;
    std::int32_t level;
    std::int32_t impact;
};

struct WorldCarry {
    float angle;
    std::int32_t shot_count;
    std::int32_t shot_slot[CARRY_SHOT_SLOTS];  // increasing
    CarriedShot shot[CARRY_SHOT_SLOTS];
};
