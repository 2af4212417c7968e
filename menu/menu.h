// The main menu scene: five pill items (Play, Music, Fullscreen, Stretch 2x,
// Quit) over the title picture, built on the menu list widget
// (menu/menu_list.h). The intro's any key and the game's Escape lead here.
#pragma once

#include "shell/loop.h"

// The menu scene. Its init fails (1) only when the assets or the menu cannot be
// made.
extern const Scene MenuScene;

// The options scene: the volumes, the pause on a lost focus, the recording of
// games, the game's speed and the controls, over the title picture. F2 or the
// controller's fourth button opens it from the menu and from the game;
// Escape or the second button goes back there. Its init fails (1) only when
// the assets or its pages cannot be made.
extern const Scene OptionsScene;
