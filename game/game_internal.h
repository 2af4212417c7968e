// The game scene's state and input, for game/'s own files and their tests.
#pragma once

#include "store/controls.h"
#include "store/records.h"
#include "store/worlds.h"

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
    DateNumber daily = 0;                // the date whose world of the day it is; 0: none
    int gaps_passed = 0;                 // the rings' gaps passed, outermost first
    unsigned splits[RUN_SPLITS] = {};    // the ticks of each gap passed, and of the crystal
};
extern GameRun ThisGame;

// The lines under the banner of the game that ended last ("" while one is
// played), for the tests.
const char *ended_game_note();

// The splits a tick played makes: the player's place after it (x, y) and the
// ticks played so far; each gap passed for the first time takes that tick.
// Returns how many gaps it passed in that tick.
int note_splits(GameRun *run, float x, float y);

struct TickInput;
// The HeldKey bits of the rules that a tick's input holds.
unsigned held_keys(const TickInput &input);

// For players who cannot hold a button for minutes: fire, and walking, each
// by a press that starts it and the next that stops it.
struct HoldModes {
    bool fire_toggle;  // a press of fire starts firing, the next stops it
    bool walk_toggle;  // forward and backward each latch until pressed again or the other is pressed
};
// What the toggles hold between ticks: HeldKey bits.
struct HoldLatch {
    unsigned held;
};
// The HeldKey bits of a tick under `modes`: a toggled action's bits come
// from `latch`, which its presses change; the others as held_keys. With
// neither toggle, exactly held_keys(input).
unsigned held_keys(const TickInput &input, const HoldModes &modes, HoldLatch *latch);
