// The game scene: a new world when one is due, one simulation tick per update
// while the game is on with the keys the player holds, Escape and F obeyed,
// the end of a game noticed, and the game's frame drawn.
#pragma once

#include "shell/loop.h"

extern const Scene GameScene;

// The seed of the first world (the command line's, or the clock's); every
// later world gets a seed of its own, drawn when it is due.
void set_first_world_seed(unsigned seed);

// Whether a game in play leaves for the menu, as Escape does, when the
// window loses the keyboard focus (on unless the player chose otherwise).
void set_game_pauses_on_focus_loss(bool on);
