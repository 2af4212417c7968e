// Whether the player did anything in a tick: for a scene that waits on a
// player who has left (the menu's show of a recorded game) and one that gives
// way at the first sign of one. It reads only the tick's input.
#pragma once

struct TickInput;

// Where the pointer was at the last look; unknown at first.
struct PointerSpot {
    int x;
    int y;
    bool known;
};

// Whether `in` holds anything of the player's: a key held, pressed or typed,
// a controller input held or pressed, a mouse button held or clicked, the
// pointer moved since `spot` (which it then moves to; the first look only
// takes the place), a command or the window's close button.
bool player_was_here(const TickInput &in, PointerSpot *spot);
