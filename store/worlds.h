// Which world is played: the world of the day, the same for every player on
// one UTC date, and the player's choice of the next world (the same world
// again, a seed of their own, the day's), which the game scene obeys when it
// is next entered.
//
// The day's seed is the 32-bit FNV-1a hash of the date's ten characters
// "YYYY-MM-DD": starting from 2166136261, for each byte, xor it in, then
// multiply by 16777619 modulo 2^32.
#pragma once

#include <cstddef>
#include <ctime>

// A date as a number, YYYYMMDD (20261218); 0 is none.
using DateNumber = unsigned;

// The UTC date of `when`. 0 when the clock cannot be read as a date.
DateNumber utc_date(std::time_t when);
// "YYYY-MM-DD" of `date` into `out` (11 bytes at least; empty for 0).
void format_date(DateNumber date, char *out, std::size_t size);
// The world of the day of `date`: FNV-1a of its "YYYY-MM-DD".
unsigned daily_seed(DateNumber date);

// A world: its seed, and the date whose world of the day it is (0: none).
struct WorldId {
    unsigned seed;
    DateNumber daily;
};

// The next entry of the game scene (Play, or a switch to SCENE_GAME) starts
// this world, also over a game in play (whose replay ends as unfinished):
// choose_seed for a seed the player entered; choose_daily for the world of
// the day of `now` (time(nullptr): the clock's UTC date), which returns that
// date (0, choosing nothing, when the clock gives none); and start_again for
// the world of the game in play or of the one that ended last, a day's world
// staying its day's (nothing when no game was played yet: returns -1, else 0).
void choose_world(WorldId world);
void choose_seed(unsigned seed);
DateNumber choose_daily(std::time_t now);
int start_again();

// For the game scene: takes the choice made since it was last entered.
// Returns true with it in *out, or false when there is none.
bool take_world_choice(WorldId *out);

// The world of the game in play, or of the game that ended last, for the
// options to show; the game scene sets it with every new world. Returns false
// before the first.
void set_world_in_play(WorldId world);
bool world_in_play(WorldId *out);
