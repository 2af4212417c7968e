// The game scene: a new world when one is due, one simulation tick per update
// while the game is on with the keys the player holds, Escape and F obeyed,
// the end of a game noticed, and the game's frame drawn.
#pragma once

#include "shell/loop.h"

extern const Scene GameScene;

// Whether a game in play leaves for the menu, as Escape does, when the
// window loses the keyboard focus (on unless the player chose otherwise).
void set_game_pauses_on_focus_loss(bool on);
