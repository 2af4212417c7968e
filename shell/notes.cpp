// Lines of lettering over the picture.
#include "shell/notes.h"

#include "shell/display.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

// Fits prompts to the picture's width and draws shadowed lines into the BackBuffer; fit_prompt
// measures each candidate line by the length join returns.
void (*NoteDrawnHook)(const char *text, int y) = nullptr;

// The first `count` parts joined with `gap`; returns the length they need.
static std::size_t join(const char *const *parts, int count, const char *gap, char *out, std::size_t size)
{
    std::size_t n = 0;
    out[0] = '\0';
    for (int i = 0; i < count; ++i) {
        // Once n reaches size, only a terminator goes into the last byte, yet snprintf still
        // returns the full length, so n keeps counting.
        const int wrote =
            std::snprintf(out + (n < size ? n : size - 1), n < size ? size - n : 1, "%s%s", i ? gap : "", parts[i]);
        n += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    return n;
}

const char *fit_prompt(const char *const *parts, int count, char *out, std::size_t size)
{
    if (!out || size == 0)
        return out;
    // Parts of 18, 18 and 1 characters need 41 with double gaps, but 39 with single ones, so all
    // three stay.
    for (int n = count; n > 1; --n) {
        if (join(parts, n, "  ", out, size) <= static_cast<std::size_t>(NOTE_CHARS))
            return out;
        if (join(parts, n, " ", out, size) <= static_cast<std::size_t>(NOTE_CHARS))
            return out;
    }
    // A lone part is taken even beyond NOTE_CHARS; a count of zero leaves an empty string.
    join(parts, count > 0 ? 1 : 0, "", out, size);
    return out;
}

void draw_note(const char *text, int y)
{
    if (!BackBuffer || !text || !text[0])
        return;
    if (NoteDrawnHook)
        NoteDrawnHook(text, y);
    // A line too long for the picture keeps its beginning.
    const int w = text_length(font, text);
    const int x = w < BACKBUFFER_W ? (BACKBUFFER_W - w) / 2 : 0;
    // The shadow goes first so the lettering covers it; background -1 keeps the picture visible
    // between the strokes.
    textout_ex(BackBuffer, font, text, x + 1, y + 1, makecol(0, 0, 0), -1);
    textout_ex(BackBuffer, font, text, x, y, makecol(220, 200, 160), -1);
}
