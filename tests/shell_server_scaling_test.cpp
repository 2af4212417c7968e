// The picture scaled by the X server: the step the server samples by shows
// every scale up to 20 exactly, as the server's own arithmetic computes it;
// and on a private Xvfb (800x600, no window manager) the full screen (2x) and
// the Stretch 2x window show the picture pixel for pixel as the game's own
// scaling does, with the server scaling and with CRYSTALCORE_PRESENT=blit;
// the 320x240 window keeps its blit; frames go by copies within the window
// only while nothing lies over it; an expose is repainted with nothing
// presented, from what the server holds.
#include "shell/x11.h"
#include "support/display.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <allegro.h>
#include <xalleg.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(ServerScaleExact, EveryScaleUpTo20AndNotThoseTheStepCannotHit)
{
    for (int scale = 1; scale <= 20; ++scale)
        EXPECT_TRUE(server_scale_exact(scale)) << scale;
    // 1/23 in 16.16 is 2849 units, 2849 * 23 = 65527: nine units short a
    // pixel, and the last blocks drift out of their places.
    EXPECT_FALSE(server_scale_exact(23));
    EXPECT_FALSE(server_scale_exact(0));
    EXPECT_FALSE(server_scale_exact(MAX_PICTURE_SCALE + 1));
}

// pixman's nearest sampling of a scaled source, as the X server on Xvfb,
// Xwayland without a GPU and any server drawing in memory does it, for a
// composite whose first display pixel is `start` (relative to the picture's
// corner): the start's centre through the transform, rounded to the unit,
// one unit back, then one step per pixel. The picture column of pixel d.
int pixman_column(int scale, int start, int d)
{
    const long long step = (65536 + scale / 2) / scale;
    const long long first = (step * (static_cast<long long>(start) * 65536 + 32768) + 32768) / 65536 - 1;
    return static_cast<int>((first + step * (d - start)) >> 16);
}

// What server_scale_exact promises, against the server's own arithmetic:
// from wherever a box starts (an expose, a partly covered window), every
// display pixel shows its block's picture pixel.
TEST(ServerScaleExact, AgreesWithTheServersSamplingFromAnyStart)
{
    for (int scale = 2; scale <= MAX_PICTURE_SCALE; ++scale) {
        if (!server_scale_exact(scale))
            continue;
        const int width = BACKBUFFER_W * scale;
        for (int start = 0; start < width; start += start < 4 * scale ? 1 : 97) {
            for (int d = start; d < width; d += d < start + 4 * scale ? 1 : scale - 1) {
                ASSERT_EQ(pixman_column(scale, start, d), d / scale)
                    << "scale " << scale << ", a box from " << start << ", pixel " << d;
            }
        }
    }
}

bool Started = false;

class ServerScaling : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!Started)
            Started = start_private_display() && shell_start(nullptr, {true, false}) == 0;
    }
    void SetUp() override
    {
        ASSERT_TRUE(Started) << "no X display or display mode for the game";
        // Every pixel differs from its neighbours: a block one pixel off shows.
        for (int y = 0; y < BACKBUFFER_H; ++y)
            for (int x = 0; x < BACKBUFFER_W; ++x)
                putpixel(BackBuffer, x, y, makecol((x * 7 + y) & 255, (y * 5 + x * 3) & 255, (x ^ y) & 255));
    }
    void TearDown() override { unsetenv("CRYSTALCORE_PRESENT"); }

    // Sets the display options with CRYSTALCORE_PRESENT as `present` (null:
    // unset), from a window first: a full screen in force would be kept
    // without a mode set.
    static void set_display(const DisplayOptions &options, const char *present)
    {
        if (present)
            setenv("CRYSTALCORE_PRESENT", present, 1);
        else
            unsetenv("CRYSTALCORE_PRESENT");
        DisplayOptions in_force = {};
        ASSERT_EQ(set_display_options({false, false}, &in_force), 0);
        ASSERT_EQ(set_display_options(options, &in_force), 0);
        ASSERT_EQ(in_force.fullscreen, options.fullscreen);
    }
};

// The first pixel of the game's window that is not the BackBuffer scaled by
// the mapping in force with black around it, as "x,y"; empty when all are.
std::string first_wrong_shown_pixel()
{
    const PictureMapping m = screen_mapping();
    XLOCK();
    XImage *shown = XGetImage(_xwin.display, _xwin.window, 0, 0, static_cast<unsigned>(SCREEN_W),
                              static_cast<unsigned>(SCREEN_H), AllPlanes, ZPixmap);
    const unsigned long mask = _xwin.window_depth >= 32 ? ~0UL : (1UL << _xwin.window_depth) - 1;
    XUNLOCK();
    if (!shown)
        return "no image of the window";
    std::string wrong;
    const int black = makecol(0, 0, 0);
    for (int y = 0; y < SCREEN_H && wrong.empty(); ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const PicturePoint p = display_to_picture(m, x, y);
            const bool inside = p.x >= 0 && p.y >= 0 && p.x < BACKBUFFER_W && p.y < BACKBUFFER_H;
            // The driver found the window's pixels laid out as the library's.
            const unsigned long want = static_cast<unsigned long>(inside ? getpixel(BackBuffer, p.x, p.y) : black);
            if ((XGetPixel(shown, x, y) & mask) != (want & mask)) {
                wrong = std::to_string(x) + "," + std::to_string(y) + (inside ? " (in the picture)" : " (border)");
                break;
            }
        }
    }
    XDestroyImage(shown);
    return wrong;
}

// Waits up to five seconds for the window to show the picture; returns the
// first wrong pixel of the last look, empty once it does.
std::string wait_for_picture()
{
    std::string wrong;
    for (int tries = 0; tries < 50; ++tries) {
        wrong = first_wrong_shown_pixel();
        if (wrong.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return wrong;
}

// Shows frames that change pixel (x, y) until one is shown by copies within
// the window, for a second at most (a frame after the window was mapped or
// took the focus shows the border too, by one composite); whether one was.
bool shown_by_copies(int x, int y)
{
    for (int frame = 0; frame < 20; ++frame) {
        putpixel(BackBuffer, x, y, frame % 2 ? makecol(0, 0, 0) : makecol(255, 255, 255));
        present_frame();
        if (server_copied_last_frame())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(ServerScaling, ThePictureIsTheSameOnBothPathsInEveryMode)
{
    struct Case {
        const char *name;
        DisplayOptions options;
        const char *present;
        bool by_server;
        int scale;
    };
    const Case cases[] = {
        {"full screen", {true, false}, nullptr, true, 2},
        {"full screen, CRYSTALCORE_PRESENT=blit", {true, false}, "blit", false, 2},
        {"Stretch 2x window", {false, true}, nullptr, true, 2},
        {"Stretch 2x window, CRYSTALCORE_PRESENT=blit", {false, true}, "blit", false, 2},
        {"320x240 window", {false, false}, nullptr, false, 1},
        {"full screen, CRYSTALCORE_PRESENT=server (no such way: the default)", {true, false}, "server", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set_display(c.options, c.present);
        EXPECT_EQ(server_scaling(), c.by_server);
        EXPECT_EQ(screen_mapping().scale, c.scale);
        present_frame();
        EXPECT_EQ(wait_for_picture(), "");
        // Frames that changed in one pixel, in the last row: by copies within
        // the window, where the server scales and nothing lies over it.
        EXPECT_EQ(shown_by_copies(319, 239), c.by_server);
        EXPECT_EQ(wait_for_picture(), "");
    }
}

// What the screen shows of the game's window (which lies at (0, 0)) is the
// BackBuffer as first_wrong_shown_pixel wants it, except in `covered`, which
// must be white: the first wrong pixel, or empty.
std::string first_wrong_screen_pixel(int x0, int y0, int x1, int y1)
{
    const PictureMapping m = screen_mapping();
    XLOCK();
    XImage *shown = XGetImage(_xwin.display, XDefaultRootWindow(_xwin.display), 0, 0, static_cast<unsigned>(SCREEN_W),
                              static_cast<unsigned>(SCREEN_H), AllPlanes, ZPixmap);
    const unsigned long white = XWhitePixel(_xwin.display, XDefaultScreen(_xwin.display));
    XUNLOCK();
    if (!shown)
        return "no image of the screen";
    std::string wrong;
    for (int y = 0; y < SCREEN_H && wrong.empty(); ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const bool covered = x >= x0 && x < x1 && y >= y0 && y < y1;
            const PicturePoint p = display_to_picture(m, x, y);
            const bool inside = p.x >= 0 && p.y >= 0 && p.x < BACKBUFFER_W && p.y < BACKBUFFER_H;
            const unsigned long want =
                covered ? white : static_cast<unsigned long>(inside ? getpixel(BackBuffer, p.x, p.y) : 0);
            if ((XGetPixel(shown, x, y) & 0xffffff) != (want & 0xffffff)) {
                wrong = std::to_string(x) + "," + std::to_string(y);
                break;
            }
        }
    }
    XDestroyImage(shown);
    return wrong;
}

// Another window over a part of the game's (a notification, say): frames
// shown meanwhile are whole wherever the game's window shows, and by copies
// again once it has gone. The cover's lower edge cuts a block in two, so that
// a copy down from under it would show.
TEST_F(ServerScaling, AWindowOverAPartLeavesTheRestOfEveryFrameWhole)
{
    set_display({true, false}, nullptr);
    ASSERT_TRUE(server_scaling());
    present_frame();
    ASSERT_EQ(wait_for_picture(), "");

    XLOCK();
    Display *display = _xwin.display;
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = XWhitePixel(display, XDefaultScreen(display));
    const Window cover = XCreateWindow(display, XDefaultRootWindow(display), 131, 101, 301, 100, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    XUNLOCK();
    // The game hears of it on a connection of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    for (int frame = 0; frame < 3; ++frame) {
        putpixel(BackBuffer, 100 + frame, 70, makecol(255, 255, 255));
        present_frame();
        EXPECT_FALSE(server_copied_last_frame()) << "frame " << frame;
        std::string wrong;
        for (int tries = 0; tries < 50 && !(wrong = first_wrong_screen_pixel(131, 101, 432, 201)).empty(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(wrong, "") << "frame " << frame;
    }

    XLOCK();
    XDestroyWindow(display, cover);
    XSync(display, False);
    XUNLOCK();
    EXPECT_EQ(wait_for_picture(), "") << "the part under the cover was not repainted";
    EXPECT_TRUE(shown_by_copies(200, 70)) << "no frame by copies once the cover had gone";
    EXPECT_EQ(wait_for_picture(), "");
}

// The window cleared by the server (what another window moved away leaves)
// and an expose sent: the picture is whole again with nothing presented.
TEST_F(ServerScaling, AnExposeIsRepaintedWithNothingPresented)
{
    for (const char *present : {static_cast<const char *>(nullptr), "blit"}) {
        SCOPED_TRACE(present ? "CRYSTALCORE_PRESENT=blit" : "the server scaling");
        set_display({true, false}, present);
        present_frame();
        ASSERT_EQ(wait_for_picture(), "");

        // Cleared without an expose: the clear shows (an odd box, over the
        // border and the picture, so that the repaint starts mid-block).
        XLOCK();
        XClearArea(_xwin.display, _xwin.window, 43, 77, 301, 203, False);
        XSync(_xwin.display, False);
        XUNLOCK();
        EXPECT_NE(first_wrong_shown_pixel(), "") << "the clear did not show";

        XLOCK();
        XClearArea(_xwin.display, _xwin.window, 43, 77, 301, 203, True);
        XFlush(_xwin.display);
        XUNLOCK();
        EXPECT_EQ(wait_for_picture(), "") << "the expose was not repainted";
    }
}

}  // namespace
