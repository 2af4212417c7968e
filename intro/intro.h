// The intro scroller, the program's first scene: the script intro.txt scrolls
// up over the title picture, text lines and pictures centred, entering at the
// bottom edge; at its end the script starts again. Any key leads to the menu.
//
// The script (TextFiles[TEXT_SLOT_INTRO]) is read one line per update. A line
// that starts with a backslash is a command: its second character is the
// letter, its number is read with strtol(line + 2, NULL, 0) (0x hex, leading 0
// octal, 0 without digits):
//   \rN  frame 0 of robot row N (0..6)      \sN  read the next line N scroll steps later
//   \lN  laser frame N (0..6)               \mN  one scroll step takes N updates (N >= 1)
//   \iN  ImageTable entry N (1..13)
// Any other line is text, shown as it stands. Unknown letters and numbers that
// name no picture are skipped; a speed below 1 is ignored, a negative wait
// waits 0, and a wait past the clock's range ends at the clock's limit.
#pragma once

#include "shell/loop.h"

// The first scene; any key (the close button's Escape too) leads to the menu.
extern const Scene IntroScene;
