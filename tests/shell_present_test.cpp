// Where the picture lies on displays of every size, how a display pixel maps
// back into it, and the presentation itself on memory bitmaps (no display):
// the scaled copy pixel for pixel at each colour depth, and the skip of a
// frame that did not change.
#include "shell/display.h"
#include "support/headless.h"

#include <allegro.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PictureMapping, LargestWholeScaleThatFitsCentred)
{
    struct Case {
        int w, h;
        PictureMapping want;
    };
    const Case cases[] = {
        {320, 240, {1, 0, 0}},  // the window
        {640, 480, {2, 0, 0}},  // the Stretch 2x window
        {800, 600, {2, 80, 60}},    {1024, 768, {3, 32, 24}},
        {1280, 1024, {4, 0, 32}},   {1366, 768, {3, 203, 24}},  // the odd pixel goes to the right
        {1920, 1080, {4, 320, 60}},                             // 1280x960
        {2560, 1440, {6, 320, 0}},                              // 1920x1440
        {3840, 2160, {9, 480, 0}},                              // 2880x2160
        {7680, 4320, {18, 960, 0}}, {20000, 15000, {MAX_PICTURE_SCALE, 4880, 3660}},
        {639, 479, {1, 159, 119}},  // one pixel short of 2x
        {321, 1000, {1, 0, 380}},   // tall and narrow: the width decides
        {319, 240, {1, 0, 0}},      // too small even for 1:1: top-left, cut off
        {0, 0, {1, 0, 0}},          // no display
        {-5, -5, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        const PictureMapping m = picture_mapping(c.w, c.h);
        EXPECT_EQ(m.scale, c.want.scale) << c.w << "x" << c.h;
        EXPECT_EQ(m.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(m.y, c.want.y) << c.w << "x" << c.h;
    }
}

TEST(PictureMapping, DisplayPixelsMapDownIntoThePictureAndOutsideOverTheBorder)
{
    struct Case {
        PictureMapping m;
        int dx, dy;
        PicturePoint want;
    };
    const PictureMapping full_hd = {4, 320, 60};
    const Case cases[] = {
        {full_hd, 320, 60, {0, 0}},  // the picture's first pixel...
        {full_hd, 323, 63, {0, 0}},  // ...is a 4x4 block
        {full_hd, 324, 64, {1, 1}},
        {full_hd, 960, 540, {160, 120}},    // the display's centre
        {full_hd, 1599, 1019, {319, 239}},  // the last block
        {full_hd, 1600, 1020, {320, 240}},  // just right of and below the picture
        {full_hd, 319, 59, {-1, -1}},       // just left of and above it, not 0 (rounded down)
        {full_hd, 316, 56, {-1, -1}},
        {full_hd, 315, 55, {-2, -2}},
        {full_hd, 0, 0, {-80, -15}},
        {{1, 0, 0}, 5, 7, {5, 7}},        // the window: one to one
        {{2, 0, 0}, 321, 81, {160, 40}},  // the doubled window
        {{9, 480, 0}, 480 + 9 * 160 + 8, 9 * 200, {160, 200}},
        {{0, 0, 0}, 5, 7, {5, 7}},  // a broken mapping is taken as 1:1
    };
    for (const Case &c : cases) {
        const PicturePoint p = display_to_picture(c.m, c.dx, c.dy);
        EXPECT_EQ(p.x, c.want.x) << c.dx << "," << c.dy << " at scale " << c.m.scale;
        EXPECT_EQ(p.y, c.want.y) << c.dx << "," << c.dy << " at scale " << c.m.scale;
    }
}

// A picture in which every pixel differs from its neighbours, so that a
// block shifted by one pixel or a row copied to the wrong line shows.
BITMAP *patterned_picture(int depth)
{
    set_color_depth(depth);
    BITMAP *bmp = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    for (int y = 0; y < BACKBUFFER_H; ++y)
        for (int x = 0; x < BACKBUFFER_W; ++x)
            putpixel(bmp, x, y, makecol((x * 7 + y) & 255, (y * 5 + x * 3) & 255, (x ^ y) & 255));
    return bmp;
}

constexpr int UNTOUCHED = 0x123456;

// The first pixel of `target` that is not what presenting `picture` by `m`
// should leave there: the picture's pixel inside the scaled rectangle, the
// untouched colour outside it. Empty when all are right.
std::string first_wrong_pixel(BITMAP *picture, BITMAP *target, const PictureMapping &m, int untouched)
{
    for (int y = 0; y < target->h; ++y) {
        for (int x = 0; x < target->w; ++x) {
            const PicturePoint p = display_to_picture(m, x, y);
            const bool inside = p.x >= 0 && p.y >= 0 && p.x < picture->w && p.y < picture->h;
            const int want = inside ? getpixel(picture, p.x, p.y) : untouched;
            if (getpixel(target, x, y) != want)
                return std::to_string(x) + "," + std::to_string(y) + (inside ? " (inside)" : " (outside)");
        }
    }
    return std::string();
}

TEST(PresentScaled, EveryPixelBecomesAWholeBlockAtEachDepth)
{
    start_headless_allegro();
    struct Case {
        int w, h;  // the target, as large as the display it stands for
    };
    // Scales 1, 2, 2, 3, 4, 5 and 6: each way the rows are widened.
    const Case sizes[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1920, 1080}, {1600, 1200}, {2560, 1440}};
    for (int depth : {15, 16, 24, 32}) {
        BITMAP *picture = patterned_picture(depth);
        for (const Case &c : sizes) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at depth " + std::to_string(depth));
            BITMAP *target = create_bitmap(c.w, c.h);
            const int untouched = makecol((UNTOUCHED >> 16) & 255, (UNTOUCHED >> 8) & 255, UNTOUCHED & 255);
            clear_to_color(target, untouched);
            const PictureMapping m = picture_mapping(c.w, c.h);
            present_scaled(picture, target, m);
            EXPECT_EQ(first_wrong_pixel(picture, target, m, untouched), "");
            destroy_bitmap(target);
        }
        destroy_bitmap(picture);
    }
    set_color_depth(32);
}

// The largest display of the issue, checked on a sample of its blocks: the
// corners of blocks at the picture's edges and spread over it.
TEST(PresentScaled, NineTimesOnA4kDisplay)
{
    start_headless_allegro();
    BITMAP *picture = patterned_picture(32);
    BITMAP *target = create_bitmap(3840, 2160);
    clear_to_color(target, UNTOUCHED);
    const PictureMapping m = picture_mapping(3840, 2160);
    ASSERT_EQ(m.scale, 9);
    present_scaled(picture, target, m);
    for (int py : {0, 1, 117, 238, 239}) {
        for (int px : {0, 1, 160, 318, 319}) {
            for (int corner = 0; corner < 4; ++corner) {
                const int x = m.x + px * 9 + (corner & 1) * 8;
                const int y = m.y + py * 9 + (corner >> 1) * 8;
                EXPECT_EQ(getpixel(target, x, y), getpixel(picture, px, py)) << px << "," << py;
            }
        }
    }
    EXPECT_EQ(getpixel(target, m.x - 1, 1000), UNTOUCHED);
    EXPECT_EQ(getpixel(target, m.x + 2880, 1000), UNTOUCHED);
    destroy_bitmap(target);
    destroy_bitmap(picture);
}

// A mapping that puts the picture partly off the target (or larger than it)
// is clipped: nothing is written outside the target (the sanitizer build
// would see it) and what lands is right.
TEST(PresentScaled, APictureLyingPartlyOffTheTargetIsClipped)
{
    start_headless_allegro();
    BITMAP *picture = patterned_picture(32);
    struct Case {
        const char *name;
        int w, h;
        PictureMapping m;
    };
    const Case cases[] = {
        {"a 4x picture on 640x480", 640, 480, {4, 0, 0}},
        {"a 2x picture hanging off the right edge", 800, 600, {2, 400, 0}},
        {"a 2x picture starting left of the target", 800, 600, {2, -100, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BITMAP *target = create_bitmap(c.w, c.h);
        clear_to_color(target, UNTOUCHED);
        present_scaled(picture, target, c.m);
        // Picture pixel (100, 10) lands inside the target in every case.
        EXPECT_EQ(getpixel(target, c.m.x + c.m.scale * 100 + 1, c.m.scale * 10 + 1), getpixel(picture, 100, 10));
        destroy_bitmap(target);
    }
    destroy_bitmap(picture);
}

// present_frame shows a frame only when the BackBuffer changed since it was
// last shown, or when a repaint is due; here the "screen" is a memory bitmap,
// which the library, without a display driver, takes as 1:1.
TEST(PresentFrame, AnUnchangedFrameIsNotShownAgainUnlessARepaintIsDue)
{
    start_headless_renderer();
    BITMAP *display = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    BITMAP *real_screen = screen;
    screen = display;
    const int red = makecol(255, 0, 0);
    const int blue = makecol(0, 0, 255);
    const int scribble = makecol(9, 9, 9);

    clear_to_color(BackBuffer, red);
    present_frame();
    EXPECT_EQ(getpixel(display, 10, 10), red) << "a new frame is shown";

    putpixel(display, 10, 10, scribble);  // something else drew there
    present_frame();
    EXPECT_EQ(getpixel(display, 10, 10), scribble) << "the same frame was shown again";

    putpixel(BackBuffer, 319, 239, blue);  // one pixel, in the last row
    present_frame();
    EXPECT_EQ(getpixel(display, 319, 239), blue) << "a frame that changed in one pixel was not shown";
    EXPECT_EQ(getpixel(display, 10, 10), red);

    putpixel(display, 10, 10, scribble);
    request_repaint();
    present_frame();
    EXPECT_EQ(getpixel(display, 10, 10), red) << "a due repaint did not show the frame";

    screen = real_screen;
    destroy_bitmap(display);
}

}  // namespace
