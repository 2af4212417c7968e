// The presentation of finished frames: the picture mapping, the scaling by a
// whole factor, and the skip of a frame that did not change.
#include "shell/display.h"

#include "shell/shell_internal.h"

#include <cstdint>
#include <cstring>

// The BackBuffer as it was last shown, made at the first present. RepaintDue
// asks for the next frame and the black border whatever they hold: set after
// every mode set and, from the library's thread, when the program is
// switched back to.
static BITMAP *ShownFrame = nullptr;
static volatile int RepaintDue = 1;

void request_repaint()
{
    RepaintDue = 1;
}
END_OF_FUNCTION(request_repaint)

PictureMapping picture_mapping(int display_w, int display_h)
{
    int scale = 1;
    if (display_w >= BACKBUFFER_W && display_h >= BACKBUFFER_H) {
        const int across = display_w / BACKBUFFER_W;
        const int down = display_h / BACKBUFFER_H;
        scale = across < down ? across : down;
        if (scale > MAX_PICTURE_SCALE)
            scale = MAX_PICTURE_SCALE;
    }
    const int x = (display_w - BACKBUFFER_W * scale) / 2;
    const int y = (display_h - BACKBUFFER_H * scale) / 2;
    return {scale, x > 0 ? x : 0, y > 0 ? y : 0};
}

PictureMapping screen_mapping()
{
    return picture_mapping(SCREEN_W, SCREEN_H);
}

// n / d rounded towards minus infinity, for d > 0.
static int divide_down(int n, int d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

PicturePoint display_to_picture(const PictureMapping &m, int display_x, int display_y)
{
    const int scale = m.scale > 0 ? m.scale : 1;
    return {divide_down(display_x - m.x, scale), divide_down(display_y - m.y, scale)};
}

// One picture row with every pixel `scale` times, as long as any mapping makes it.
alignas(16) static unsigned char WideRow[BACKBUFFER_W * MAX_PICTURE_SCALE * 4];

struct Pixel24 {
    unsigned char bytes[3];
};

template <typename Pixel>
static void widen_row(const void *row, int w, int scale)
{
    const Pixel *in = static_cast<const Pixel *>(row);
    Pixel *out = reinterpret_cast<Pixel *>(WideRow);
    for (int x = 0; x < w; ++x) {
        const Pixel p = in[x];
        for (int i = 0; i < scale; ++i)
            *out++ = p;
    }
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
    const int bytes = (depth + 7) / 8;
    if (!is_memory_bitmap(picture) || !is_linear_bitmap(target) || bitmap_color_depth(target) != depth ||
        k < 1 || k > MAX_PICTURE_SCALE || w > BACKBUFFER_W || m.x < 0 || m.y < 0 ||
        m.x + w * k > target->w || m.y + h * k > target->h) {
        // Nothing this code knows how to write: the library's general stretch.
        stretch_blit(picture, target, 0, 0, w, h, m.x, m.y, w * k, h * k);
        return;
    }
    // Row work: each row widened once, then copied into its k lines. Every
    // line goes through bmp_write_line, so a driver that mirrors its screen
    // elsewhere (X11's) hands each finished line on.
    const std::size_t row_bytes = static_cast<std::size_t>(w) * k * bytes;
    const std::size_t left = static_cast<std::size_t>(m.x) * bytes;
    acquire_bitmap(target);
    for (int y = 0; y < h; ++y) {
        switch (bytes) {
        case 1: widen_row<std::uint8_t>(picture->line[y], w, k); break;
        case 2: widen_row<std::uint16_t>(picture->line[y], w, k); break;
        case 3: widen_row<Pixel24>(picture->line[y], w, k); break;
        default: widen_row<std::uint32_t>(picture->line[y], w, k); break;
        }
        for (int i = 0; i < k; ++i) {
            unsigned char *line = reinterpret_cast<unsigned char *>(bmp_write_line(target, m.y + y * k + i));
            std::memcpy(line + left, WideRow, row_bytes);
        }
    }
    bmp_unwrite_line(target);
    release_bitmap(target);
}

// Whether the BackBuffer differs from the frame last shown; keeps it if so.
static bool frame_changed()
{
    if (!ShownFrame)
        ShownFrame = create_bitmap(BackBuffer->w, BackBuffer->h);
    if (!ShownFrame || bitmap_color_depth(ShownFrame) != bitmap_color_depth(BackBuffer))
        return true;  // nothing to compare with: always show
    const std::size_t bytes =
        static_cast<std::size_t>(BackBuffer->w) * ((bitmap_color_depth(BackBuffer) + 7) / 8);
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
    if (!screen || !BackBuffer)
        return;
    const bool repaint = RepaintDue != 0;
    RepaintDue = 0;
    // Compared first in any case: the comparison keeps the frame about to be shown.
    if (!frame_changed() && !repaint)
        return;
    const PictureMapping m = screen_mapping();
    if (repaint)
        clear_border(m);
    present_scaled(BackBuffer, screen, m);
}
