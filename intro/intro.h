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

#include "shell/shell.h"

#include <allegro.h>

// One thing on the screen. `text` is the script line itself (shared with the
// loaded script, a command line for a picture); x and y its top-left corner in
// the BackBuffer.
struct ScrollItem {
    const char *text;
    int x;
    int y;
};

constexpr int SCROLL_ITEM_SLOTS = 256;

// The scroller's state; written only by the intro, read by its tests. An item
// leaves the table once it has scrolled out at the top (its y below minus its
// height); the others keep their order, which is the drawing order.
extern ScrollItem ScrollItems[SCROLL_ITEM_SLOTS];
extern int ScrollItemCount;
extern int IntroClock;      // updates since the intro began
extern int IntroNextRead;   // IntroClock value from which the next line is read
extern int IntroScriptPos;  // index of the next line to read
extern int IntroSpeed;      // updates per scroll step (a step moves every item up one pixel)

// Back to the start of the script with no items on the screen and speed 1.
void intro_reset();

// The script and the scroll of one update, without looking at the keyboard:
// reads one line when it is due, then advances the clock and scrolls.
void intro_step();

// The picture a script line shows, or null for a text line and for a command
// that shows nothing (another letter, or a number that names no loaded picture).
BITMAP *intro_picture(const char *line);

// The first scene; any key (the close button's Escape too) leads to the menu.
extern const Scene IntroScene;
