// The main menu scene: five pill items (Play, Music, Fullscreen, Stretch 2x,
// Quit) over the title picture, built on the menu list widget
// (menu/menu_list.h). The intro's any key and the game's Escape lead here.
#pragma once

#include "shell/loop.h"

// The menu scene. Its init fails (1) only when the assets or the menu cannot be
// made.
extern const Scene MenuScene;

// What the menu does when nobody plays: after a minute in it with nothing in
// the input (no key, button, stick, pointer move or click), with attract=on
// in the settings, it calls `show` once, which returns true when it took
// over (a recorded game on the screen). The next show needs input and then a
// whole idle minute again. CRYSTALCORE_IDLE_SECONDS (a whole number of
// seconds, 1 or more) sets another wait, for the tests. Null: no show.
using IdleShow = bool (*)();
void set_idle_show(IdleShow show);
constexpr int IDLE_SHOW_SECONDS = 60;

// The options scene: the volumes, the pause on a lost focus, the recording of
// games, the game's speed and the controls, over the title picture. F2 or the
// controller's fourth button opens it from the menu and from the game;
// Escape or the second button goes back there. Its init fails (1) only when
// the assets or its pages cannot be made.
extern const Scene OptionsScene;
