// The status display over a game frame: energy bar, minimap (turning, or
// north up with the heading at its marker; in the standard or the safe
// colours), the win or game-over banner with its outlined note, and the frame
// counter.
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
#include <cstring>

static constexpr int MINIMAP_SIZE = 64;  // window (0, 0)-(63, 63), border at 64
static constexpr int MINIMAP_CENTRE = 32;
static constexpr int MARKER_RADIUS = 3;
// The heading arrow of the north-up minimap: a black arrow from the marker's
// circle with a white one inside it, so that it shows on soil and floor
// alike. Its tip and the middle of its base lie these far from the marker's
// centre, and its base is twice the half width across.
struct ArrowShape {
    double tip, base, half_width;
};
static constexpr ArrowShape ARROW_OUTER = {12.0, 4.0, 4.0};
static constexpr ArrowShape ARROW_INNER = {10.0, 5.5, 2.0};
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

// The minimap's energy pick-ups, as the world draws them and as the safe
// colours show them: a blue that stays far from the brown soil and from the
// crystal's yellow and white for every common colour blindness, where the red
// is all but lost in the soil for some.
static constexpr int MINIMAP_ENERGY[3] = {155, 0, 0};
static constexpr int SAFE_MINIMAP_ENERGY[3] = {85, 136, 255};

// The window's picture in the safe colours, made anew every frame it is drawn.
static BITMAP *SafeMinimapWindow = nullptr;

// The minimap turned by `turn` about the player's cell, recoloured in a
// window of its own, then laid over the BackBuffer's window as the plain
// drawing lays it. Returns false, having drawn nothing, when the window's
// bitmap cannot be made or the bitmaps' depths differ.
static bool draw_safe_minimap(int cell_x, int cell_y, fixed turn)
{
    // The library blits and turns only between bitmaps of one depth.
    const int depth = bitmap_color_depth(BackBuffer);
    if (bitmap_color_depth(MinimapImage) != depth)
        return false;
    if (SafeMinimapWindow && bitmap_color_depth(SafeMinimapWindow) != depth) {
        destroy_bitmap(SafeMinimapWindow);
        SafeMinimapWindow = nullptr;
    }
    if (!SafeMinimapWindow)
        SafeMinimapWindow = create_bitmap_ex(depth, MINIMAP_SIZE, MINIMAP_SIZE);
    BITMAP *window = SafeMinimapWindow;
    if (!window)
        return false;
    clear_to_color(window, bitmap_mask_color(window));
    pivot_scaled_sprite(window, MinimapImage, MINIMAP_CENTRE, MINIMAP_CENTRE, cell_x, cell_y, turn, itofix(1));
    const int energy = makecol_depth(depth, MINIMAP_ENERGY[0], MINIMAP_ENERGY[1], MINIMAP_ENERGY[2]);
    const int safe_energy =
        makecol_depth(depth, SAFE_MINIMAP_ENERGY[0], SAFE_MINIMAP_ENERGY[1], SAFE_MINIMAP_ENERGY[2]);
    for (int y = 0; y < MINIMAP_SIZE; ++y)
        for (int x = 0; x < MINIMAP_SIZE; ++x)
            if (getpixel(window, x, y) == energy)
                putpixel(window, x, y, safe_energy);
    masked_blit(window, BackBuffer, 0, 0, 0, 0, MINIMAP_SIZE, MINIMAP_SIZE);
    return true;
}

// An arrow from the marker's circle towards `heading`, for the minimap that
// no longer turns with it. The robot walks along (-sin, -cos) of its heading,
// and the north-up minimap shows the world unturned.
static void draw_heading_arrow(float heading)
{
    if (!std::isfinite(heading))
        return;
    const double ahead_x = -std::sin(static_cast<double>(heading)), ahead_y = -std::cos(static_cast<double>(heading));
    const double across_x = -ahead_y, across_y = ahead_x;
    auto px = [](double v) { return static_cast<int>(std::lround(MINIMAP_CENTRE + v)); };
    auto arrow = [&](const ArrowShape &a, int colour) {
        triangle(BackBuffer, px(a.tip * ahead_x), px(a.tip * ahead_y), px(a.base * ahead_x + a.half_width * across_x),
                 px(a.base * ahead_y + a.half_width * across_y), px(a.base * ahead_x - a.half_width * across_x),
                 px(a.base * ahead_y - a.half_width * across_y), colour);
    };
    arrow(ARROW_OUTER, makecol(0, 0, 0));
    arrow(ARROW_INNER, makecol(255, 255, 255));
}

void draw_minimap()
{
    if (!BackBuffer)
        return;
    const int black = makecol(0, 0, 0);
    hline(BackBuffer, 0, MINIMAP_SIZE, MINIMAP_SIZE, black);
    vline(BackBuffer, MINIMAP_SIZE, 0, MINIMAP_SIZE, black);

    const ViewOptions options = view_options();
    const Actor &player = Actors[PLAYER_SLOT];
    if (MinimapImage) {
        set_clip_rect(BackBuffer, 0, 0, MINIMAP_SIZE - 1, MINIMAP_SIZE - 1);
        const int cell_x = player_cell(player.x), cell_y = player_cell(player.y);
        const fixed turn = options.north_minimap ? 0 : rotation_to_fixed(Camera.angle);
        if (!options.safe_colours || !draw_safe_minimap(cell_x, cell_y, turn))
            pivot_scaled_sprite(BackBuffer, MinimapImage, MINIMAP_CENTRE, MINIMAP_CENTRE, cell_x, cell_y, turn,
                                itofix(1));
        set_clip_rect(BackBuffer, 0, 0, BackBuffer->w - 1, BackBuffer->h - 1);
    }

    if (options.north_minimap)
        draw_heading_arrow(player.heading);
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
    // Two lines at most, each under the one before.
    constexpr int LINE_HEIGHT = 10;
    char *line = text;
    for (int i = 0; i < 2 && line; ++i) {
        char *next = std::strchr(line, '\n');
        if (next)
            *next++ = '\0';
        draw_outlined_text(line, BackBuffer->w / 2, top + banner->h + 4 + i * LINE_HEIGHT, makecol(255, 255, 255),
                           TEXT_CENTRE);
        line = next;
    }
}

void draw_run_timer(const RunOverlay &run)
{
    if (!BackBuffer || run.timer[0] == '\0')
        return;
    // The top centre: clear of the minimap on the left and the frame counter on the right.
    draw_outlined_text(run.timer, BackBuffer->w / 2, 2, makecol(255, 255, 255), TEXT_CENTRE);
    if (run.split[0] == '\0')
        return;
    const int colour = run.split_behind < 0   ? makecol(90, 230, 90)
                       : run.split_behind > 0 ? makecol(255, 96, 72)
                                              : makecol(255, 255, 255);
    draw_outlined_text(run.split, BackBuffer->w / 2, 12, colour, TEXT_CENTRE);
}

void draw_outlined_text(const char *text, int x, int y, int colour, TextAlign align)
{
    if (!BackBuffer || !text)
        return;
    int left = x;
    if (align == TEXT_CENTRE)
        left = x - text_length(font, text) / 2;
    else if (align == TEXT_RIGHT)
        left = x - text_length(font, text);
    const int black = makecol(0, 0, 0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                textout_ex(BackBuffer, font, text, left + dx, y + dy, black, -1);
    textout_ex(BackBuffer, font, text, left, y, colour, -1);
}

void draw_fps_counter()
{
    if (!BackBuffer)
        return;
    textprintf_right_ex(BackBuffer, font, BackBuffer->w, 0, makecol(100, 100, 100), -1, "%i fps", FramesPerSecond);
}
