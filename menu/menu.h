// The main menu: Play, Music, Fullscreen, Stretch 2x and Quit as pill-shaped
// items over the title picture.
#pragma once

#include "shell/shell.h"

extern const Scene MenuScene;
