// The game scene: a new world when one is due, one simulation tick per update
// while the game is on, the end of a game noticed, and the order of a frame.
#pragma once

#include "shell/loop.h"

extern const Scene GameScene;

// The scene's operations. game_init builds a new world when one is due;
// game_update reads the keyboard and the controller once, obeys Escape and F
// and runs the game in play with the held keys; game_draw is the one place that knows the order of a game
// frame. It leaves the BackBuffer alone when nothing the frame shows has
// changed since it last drew it.
int game_init();
void game_leave();
void game_update();
void game_draw();
// Makes the next game_draw draw the whole frame, changed or not: after
// something else has drawn into the BackBuffer.
void game_force_redraw();

// The HeldKey bits the keyboard's Control and arrow keys and the controller
// (as last polled) hold now.
unsigned read_held_keys();
// The HeldKey bits a controller state stands for: the stick or pad turns and
// walks, the first button fires.
unsigned pad_held_keys(unsigned pad_held);
