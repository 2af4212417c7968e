// The game scene's state and input, for game/'s own files and their tests.
#pragma once

#include "store/controls.h"

// The frame counter is shown (F, or the controller's third button); the
// scene's own, kept across games and outside the simulation.
extern bool GameShowsFps;

// The game in play, as the records count it.
struct GameRun {
    unsigned seed;                       // its world's
    unsigned long long ticks;            // ticks of play; the menu's waits never count
    int robots_at_start;                 // enemy robots alive when the world was made
    unsigned long long robots_recorded;  // destroyed and counted into the records so far
    int slowest_speed = 100;             // percent: the slowest speed any of it was played at
};
extern GameRun ThisGame;

struct TickInput;
// The HeldKey bits of the rules that a tick's input holds.
unsigned held_keys(const TickInput &input);
