// Lines of lettering over the picture.
#include "shell/notes.h"

#include "shell/display.h"

#include <allegro.h>

void (*NoteDrawnHook)(const char *text, int y) = nullptr;

void draw_note(const char *text, int y)
{
    if (!BackBuffer || !text || !text[0])
        return;
    if (NoteDrawnHook)
        NoteDrawnHook(text, y);
    // A line too long for the picture keeps its beginning.
    const int w = text_length(font, text);
    const int x = w < BACKBUFFER_W ? (BACKBUFFER_W - w) / 2 : 0;
    textout_ex(BackBuffer, font, text, x + 1, y + 1, makecol(0, 0, 0), -1);
    textout_ex(BackBuffer, font, text, x, y, makecol(220, 200, 160), -1);
}
