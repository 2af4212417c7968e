// The presentation of finished frames: the scaling by a whole factor (here,
// or by the X server: x11_scaling.cpp), and the skip of a frame that did not
// change.
#include "shell/display.h"

#include "shell/x11.h"

#include <cstdint>
#include <cstring>

// The BackBuffer as it was last shown, made at the first present.
static BITMAP *ShownFrame = nullptr;

struct Pixel24 {
    unsigned char bytes[3];
};

// Widens `row` (w pixels) into `out`, every pixel `scale` times.
template <typename Pixel>
static void widen_row(const void *row, int w, int scale, void *out_row)
{
    const Pixel *in = static_cast<const Pixel *>(row);
    Pixel *out = static_cast<Pixel *>(out_row);
    for (int x = 0; x < w; ++x) {
        const Pixel p = in[x];
        for (int i = 0; i < scale; ++i)
            *out++ = p;
    }
}

// The same for a scale known when compiling, so that the inner loop unrolls,
// for the scales of common screens: 2 (the doubled window), 3 (1024x768,
// 1366x768), 4 (1920x1080), 6 (2560x1440), 9 (3840x2160).
template <typename Pixel, int Scale>
static void widen_row_by(const void *row, int w, void *out_row)
{
    const Pixel *in = static_cast<const Pixel *>(row);
    Pixel *out = static_cast<Pixel *>(out_row);
    for (int x = 0; x < w; ++x, out += Scale) {
        const Pixel p = in[x];
        for (int i = 0; i < Scale; ++i)
            out[i] = p;
    }
}

template <typename Pixel>
static void widen(const void *row, int w, int scale, void *out_row)
{
    switch (scale) {
    case 2: widen_row_by<Pixel, 2>(row, w, out_row); break;
    case 3: widen_row_by<Pixel, 3>(row, w, out_row); break;
    case 4: widen_row_by<Pixel, 4>(row, w, out_row); break;
    case 6: widen_row_by<Pixel, 6>(row, w, out_row); break;
    case 9: widen_row_by<Pixel, 9>(row, w, out_row); break;
    default: widen_row<Pixel>(row, w, scale, out_row); break;
    }
}

// A band of the scaled picture: BAND_ROWS picture rows widened, `scale`
// lines each. The `scale` lines of a row all point at that row's pixels, so a
// blit of the band writes each widened row `scale` times without it being
// copied first. Remade only when the scale or the depth changes, that is
// after a mode set.
static constexpr int BAND_ROWS = 16;  // 240 is a multiple: every band is full
static BITMAP *Band = nullptr;

static BITMAP *band_for(int w, int scale, int depth)
{
    if (Band && Band->w == w * scale && Band->h == BAND_ROWS * scale && bitmap_color_depth(Band) == depth)
        return Band;
    if (Band)
        destroy_bitmap(Band);  // frees the pixels, whatever the lines point at
    Band = create_bitmap_ex(depth, w * scale, BAND_ROWS * scale);
    if (Band)
        for (int i = 0; i < BAND_ROWS * scale; ++i)
            Band->line[i] = Band->line[i - i % scale];
    return Band;
}

void present_scaled(BITMAP *picture, BITMAP *target, const PictureMapping &m)
{
    const int w = picture->w;
    const int h = picture->h;
    const int k = m.scale;
    if (k == 1) {
        blit(picture, target, 0, 0, m.x, m.y, w, h);
        return;
    }
    const int depth = bitmap_color_depth(picture);
    BITMAP *band = is_memory_bitmap(picture) && bitmap_color_depth(target) == depth && k >= 1 &&
                           k <= MAX_PICTURE_SCALE && w <= BACKBUFFER_W
                       ? band_for(w, k, depth)
                       : nullptr;
    if (!band) {
        // Nothing this code knows how to write: the library's general stretch.
        stretch_blit(picture, target, 0, 0, w, h, m.x, m.y, w * k, h * k);
        return;
    }
    // Row work: each row widened once into the band, then one blit per band,
    // which a driver that mirrors its screen elsewhere (X11's) hands on as
    // one piece rather than line by line.
    for (int top = 0; top < h; top += BAND_ROWS) {
        const int rows = h - top < BAND_ROWS ? h - top : BAND_ROWS;
        for (int r = 0; r < rows; ++r) {
            void *out = band->line[r * k];
            switch ((depth + 7) / 8) {
            case 1: widen<std::uint8_t>(picture->line[top + r], w, k, out); break;
            case 2: widen<std::uint16_t>(picture->line[top + r], w, k, out); break;
            case 3: widen<Pixel24>(picture->line[top + r], w, k, out); break;
            default: widen<std::uint32_t>(picture->line[top + r], w, k, out); break;
            }
        }
        blit(band, target, 0, 0, m.x, m.y + top * k, band->w, rows * k);
    }
}

// Whether the BackBuffer differs from the frame last shown; keeps it if so.
static bool frame_changed()
{
    if (!ShownFrame)
        ShownFrame = create_bitmap(BackBuffer->w, BackBuffer->h);
    if (!ShownFrame || bitmap_color_depth(ShownFrame) != bitmap_color_depth(BackBuffer))
        return true;  // nothing to compare with: always show
    const std::size_t bytes = static_cast<std::size_t>(BackBuffer->w) * ((bitmap_color_depth(BackBuffer) + 7) / 8);
    for (int y = 0; y < BackBuffer->h; ++y) {
        if (std::memcmp(BackBuffer->line[y], ShownFrame->line[y], bytes) != 0) {
            blit(BackBuffer, ShownFrame, 0, 0, 0, 0, BackBuffer->w, BackBuffer->h);
            return true;
        }
    }
    return false;
}

// Black over everything of the screen but the picture.
static void clear_border(const PictureMapping &m)
{
    const int black = makecol(0, 0, 0);
    const int right = m.x + BACKBUFFER_W * m.scale;
    const int bottom = m.y + BACKBUFFER_H * m.scale;
    if (m.y > 0)
        rectfill(screen, 0, 0, SCREEN_W - 1, m.y - 1, black);
    if (bottom < SCREEN_H)
        rectfill(screen, 0, bottom, SCREEN_W - 1, SCREEN_H - 1, black);
    if (m.x > 0)
        rectfill(screen, 0, m.y, m.x - 1, bottom - 1, black);
    if (right < SCREEN_W)
        rectfill(screen, right, m.y, SCREEN_W - 1, bottom - 1, black);
}

void present_frame()
{
    follow_monitor_changes();
    if (!screen || !BackBuffer)
        return;
    const bool repaint = take_repaint_request();
    // Compared first in any case: the comparison keeps the frame about to be shown.
    if (!frame_changed() && !repaint)
        return;
    // Where the X server scales the picture, it gets the frame as it is.
    if (present_by_server(BackBuffer, repaint) == 0)
        return;
    const PictureMapping m = screen_mapping();
    if (repaint)
        clear_border(m);
    present_scaled(BackBuffer, screen, m);
}
