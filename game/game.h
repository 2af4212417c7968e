// The game scene: a new world when one is due, one simulation tick per update
// while the game is on with the keys the player holds, Escape and F obeyed,
// the end of a game noticed, and the game's frame drawn.
#pragma once

#include "shell/loop.h"

extern const Scene GameScene;
