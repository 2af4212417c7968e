// The intro scroller's state and steps, for its tests: the scene itself
// (intro/intro.h) is all the rest of the program sees.
#pragma once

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
