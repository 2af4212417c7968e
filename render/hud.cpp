// The status display over a game frame: energy bar, turning minimap, the
// win or game-over banner and the frame counter.
#include "render/render.h"

#include "render/render_internal.h"

#include "actors/actors.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "world/world.h"

#include <allegro.h>

#include <cmath>
#include <cstdio>

static constexpr int MINIMAP_SIZE = 64;  // window (0, 0)-(63, 63), border at 64
static constexpr int MINIMAP_CENTRE = 32;
static constexpr int MARKER_RADIUS = 3;
static constexpr int ENERGY_BAR_Y = 68;
static constexpr int ENERGY_BAR_H = 16;

void draw_energy_bar()
{
    BITMAP *full = ImageTable[IMAGE_JELLY];
    BITMAP *empty = ImageTable[IMAGE_GRAYJELLY];
    if (!BackBuffer || !full || !empty)
        return;
    // Outside 0..64 the bar looks the same as at the nearest end; clamping
    // keeps 64 - e from overflowing for any stored energy.
    int e = Actors[PLAYER_SLOT].energy;
    e = e < 0 ? 0 : e > PLAYER_MAX_ENERGY ? PLAYER_MAX_ENERGY : e;
    masked_blit(full, BackBuffer, 0, 0, 0, ENERGY_BAR_Y, e, ENERGY_BAR_H);
    masked_blit(empty, BackBuffer, e, 0, e, ENERGY_BAR_Y, PLAYER_MAX_ENERGY - e, ENERGY_BAR_H);
}

// The cell of a player coordinate, truncated towards zero; a position that
// is no number lands on cell 0 rather than on undefined behaviour.
static int player_cell(float v)
{
    const float c = v * 0.03125f;
    if (!(std::fabs(c) < 1.0e6f))
        return 0;
    return static_cast<int>(c);
}

void draw_minimap()
{
    if (!BackBuffer)
        return;
    const int black = makecol(0, 0, 0);
    hline(BackBuffer, 0, MINIMAP_SIZE, MINIMAP_SIZE, black);
    vline(BackBuffer, MINIMAP_SIZE, 0, MINIMAP_SIZE, black);

    if (MinimapImage) {
        set_clip_rect(BackBuffer, 0, 0, MINIMAP_SIZE - 1, MINIMAP_SIZE - 1);
        const Actor &player = Actors[PLAYER_SLOT];
        pivot_scaled_sprite(BackBuffer, MinimapImage, MINIMAP_CENTRE, MINIMAP_CENTRE, player_cell(player.x),
                            player_cell(player.y), rotation_to_fixed(Camera.angle), itofix(1));
        set_clip_rect(BackBuffer, 0, 0, BackBuffer->w - 1, BackBuffer->h - 1);
    }

    circle(BackBuffer, MINIMAP_CENTRE, MINIMAP_CENTRE, MARKER_RADIUS, black);
}

void draw_banner(const char *note)
{
    if (!BackBuffer)
        return;
    const Actor &player = Actors[PLAYER_SLOT];
    BITMAP *banner = nullptr;
    if (player.won != 0)
        banner = ImageTable[IMAGE_CONGRATS];  // a win counts even with no energy left
    else if (player.energy <= 0)
        banner = ImageTable[IMAGE_GAMEOVER];
    if (!banner)
        return;
    const int top = BackBuffer->h / 2 - banner->h / 2;
    draw_sprite(BackBuffer, banner, BackBuffer->w / 2 - banner->w / 2, top);
    if (!note || !*note)
        return;
    char text[BANNER_NOTE_SIZE];
    std::snprintf(text, sizeof text, "%s", note);
    // White with a dark shadow, so that it reads over any terrain.
    const int x = BackBuffer->w / 2;
    const int y = top + banner->h + 4;
    textout_centre_ex(BackBuffer, font, text, x + 1, y + 1, makecol(0, 0, 0), -1);
    textout_centre_ex(BackBuffer, font, text, x, y, makecol(255, 255, 255), -1);
}

void draw_fps_counter()
{
    if (!BackBuffer)
        return;
    textprintf_right_ex(BackBuffer, font, BackBuffer->w, 0, makecol(100, 100, 100), -1, "%i fps", FramesPerSecond);
}
