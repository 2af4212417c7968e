// The first scene of the program.
#pragma once

#include "shell/shell.h"

// The intro: loads the assets on entry (a failure ends the program) and shows
// the title picture; any key leaves it.
extern const Scene IntroScene;
