// The game scene's state and input, for game/'s own files and their tests.
#pragma once

// The frame counter is shown (F, or the controller's third button); the
// scene's own, kept across games and outside the simulation.
extern bool GameShowsFps;

// The game in play, as the records count it.
struct GameRun {
    unsigned seed;                       // its world's
    unsigned long long ticks;            // ticks of play; the menu's waits never count
    int robots_at_start;                 // enemy robots alive when the world was made
    unsigned long long robots_recorded;  // destroyed and counted into the records so far
};
extern GameRun ThisGame;

// The HeldKey bits the keyboard's Control and arrow keys and the controller
// (as last polled) hold now.
unsigned read_held_keys();
// The HeldKey bits a controller state stands for: the stick or pad turns and
// walks, the first button fires.
unsigned pad_held_keys(unsigned pad_held);
