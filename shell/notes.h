// A line of the game's lettering over the picture, centred: a prompt, a
// hint or what an action just did, with a shadow that keeps it readable over
// the stars, the planet and the game.
#pragma once

#include <cstddef>

constexpr int NOTE_TOP_Y = 3;       // the line at the top of the picture
constexpr int NOTE_BOTTOM_Y = 229;  // the line at its foot
constexpr int NOTE_CHARS = 39;      // the most that fit across the picture

// A prompt of `count` parts ("A: choose", "B: back") as one line that fits
// across the picture: two spaces between the parts, one where two do not
// fit, and the last parts left out where even that does not. Returns `out`.
const char *fit_prompt(const char *const *parts, int count, char *out, std::size_t size);

// Draws `text` into the BackBuffer at line `y`; nothing for null or "". A
// line longer than the picture keeps its beginning.
void draw_note(const char *text, int y);

// Called with every line drawn, when set: a test build records what the
// screen tells the player. Null in the game.
extern void (*NoteDrawnHook)(const char *text, int y);
