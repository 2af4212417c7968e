// Desktops with several monitors: which one the full screen covers, and
// where the picture then lies on the X screen, over a table of layouts.
// The picture must lie wholly inside the monitor chosen, at that monitor's
// largest whole scale, never across a seam.
#include "shell/x11.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

MonitorLayout layout_of(std::initializer_list<MonitorRect> rects, int primary)
{
    MonitorLayout layout = {};
    layout.primary = primary;
    for (const MonitorRect &r : rects) {
        layout.xinerama[layout.count] = layout.count;
        layout.rects[layout.count++] = r;
    }
    return layout;
}

// 1920x1080 on the left, 1280x1024 on the right, tops level (as mutter lays
// out its virtual monitors).
const MonitorLayout SideBySide = layout_of({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 0);
const MonitorLayout SideBySideNoPrimary = layout_of({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, -1);
const MonitorLayout Stacked = layout_of({{0, 0, 1920, 1080}, {0, 1080, 1920, 1200}}, -1);
// A 1440p monitor and a 1080p one beside it, bottoms level: a gap above the
// smaller one.
const MonitorLayout BottomsLevel = layout_of({{0, 0, 2560, 1440}, {2560, 360, 1920, 1080}}, -1);
const MonitorLayout PrimaryOnRight = layout_of({{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}}, 1);
const MonitorLayout OneMonitor = layout_of({{0, 0, 1920, 1080}}, 0);

constexpr ScreenSpot NO_POINTER = {false, 0, 0};

TEST(Monitors, TheFullScreenCoversOneMonitorWithThePictureWhollyInsideIt)
{
    struct Case {
        const char *what;
        const MonitorLayout *layout;
        bool has_window;
        MonitorRect window;
        ScreenSpot pointer;
        int want;
        int scale;   // the picture's on that monitor
        int px, py;  // its top-left corner on the X screen
    };
    const Case cases[] = {
        // The first start: no window yet.
        {"primary named, pointer elsewhere", &SideBySide, false, {}, {true, 2500, 500}, 0, 4, 320, 60},
        {"no primary, pointer on the right", &SideBySideNoPrimary, false, {}, {true, 2500, 500}, 1, 4, 1920, 32},
        {"no primary, pointer unknown", &SideBySideNoPrimary, false, {}, NO_POINTER, 0, 4, 320, 60},
        {"no primary, pointer below the shorter monitor",
         &SideBySideNoPrimary,
         false,
         {},
         {true, 2500, 1050},
         0,
         4,
         320,
         60},
        {"stacked, pointer on the lower", &Stacked, false, {}, {true, 100, 1500}, 1, 5, 160, 1080},
        {"bottoms level, pointer in the gap above", &BottomsLevel, false, {}, {true, 3000, 100}, 0, 6, 320, 0},
        {"bottoms level, pointer on the smaller", &BottomsLevel, false, {}, {true, 3000, 500}, 1, 4, 2880, 420},
        {"primary on the right", &PrimaryOnRight, false, {}, {true, 100, 100}, 1, 4, 1600, 60},
        {"one monitor", &OneMonitor, false, {}, {true, 100, 100}, 0, 4, 320, 60},
        // A window to go by: the monitor holding its centre wins over the
        // primary and the pointer.
        {"window on the right", &SideBySide, true, {2200, 300, 640, 480}, {true, 100, 100}, 1, 4, 1920, 32},
        {"window across the seam, centre right", &SideBySide, true, {1700, 100, 640, 480}, NO_POINTER, 1, 4, 1920, 32},
        {"window across the seam, centre left", &SideBySide, true, {1500, 100, 640, 480}, NO_POINTER, 0, 4, 320, 60},
        {"window's centre below the shorter monitor",
         &SideBySide,
         true,
         {1930, 950, 320, 240},
         NO_POINTER,
         1,
         4,
         1920,
         32},
        {"the full screen on the lower, stacked", &Stacked, true, {0, 1080, 1920, 1200}, {true, 5, 5}, 1, 5, 160, 1080},
        {"window on the left of primary on the right",
         &PrimaryOnRight,
         true,
         {100, 100, 320, 240},
         NO_POINTER,
         0,
         4,
         0,
         32},
        // A window on no monitor (the one it was on is gone): as at the start.
        {"window on a monitor gone", &SideBySide, true, {4000, 100, 1280, 1024}, {true, 2500, 500}, 0, 4, 320, 60},
        {"window on a monitor gone, no primary",
         &SideBySideNoPrimary,
         true,
         {4000, 100, 1280, 1024},
         {true, 2500, 500},
         1,
         4,
         1920,
         32},
        {"a window of no size", &SideBySideNoPrimary, true, {2200, 300, 0, 0}, NO_POINTER, 0, 4, 320, 60},
    };
    for (const Case &c : cases) {
        const int got = choose_monitor(*c.layout, c.has_window ? &c.window : nullptr, c.pointer);
        ASSERT_EQ(got, c.want) << c.what;
        const MonitorRect &m = c.layout->rects[got];
        const PictureMapping pm = picture_mapping(m.w, m.h);
        const int left = m.x + pm.x;
        const int top = m.y + pm.y;
        EXPECT_EQ(pm.scale, c.scale) << c.what;
        EXPECT_EQ(left, c.px) << c.what;
        EXPECT_EQ(top, c.py) << c.what;
        // Wholly inside that monitor.
        EXPECT_GE(left, m.x) << c.what;
        EXPECT_GE(top, m.y) << c.what;
        EXPECT_LE(left + BACKBUFFER_W * pm.scale, m.x + m.w) << c.what;
        EXPECT_LE(top + BACKBUFFER_H * pm.scale, m.y + m.h) << c.what;
    }
}

TEST(Monitors, AStrangeLayoutStillGivesAMonitorOfIt)
{
    MonitorLayout empty = {};
    empty.primary = -1;
    EXPECT_EQ(choose_monitor(empty, nullptr, {true, 10, 10}), 0);

    // A primary index the server could not mean is passed over.
    MonitorLayout bad_primary = SideBySideNoPrimary;
    bad_primary.primary = 7;
    EXPECT_EQ(choose_monitor(bad_primary, nullptr, {true, 2500, 500}), 1);

    // A count past the table is read as the table.
    MonitorLayout too_many = SideBySideNoPrimary;
    too_many.count = MAX_MONITORS + 5;
    const int got = choose_monitor(too_many, nullptr, {true, 2500, 500});
    EXPECT_EQ(got, 1);

    // Monitors far out on the screen: no overflow in the overlap.
    const MonitorLayout far = layout_of({{0, 0, 1920, 1080}, {2000000000, 0, 100000000, 100000}}, -1);
    const MonitorRect huge = {1999999000, 0, 147000000, 100000};
    EXPECT_EQ(choose_monitor(far, &huge, NO_POINTER), 1);
}

}  // namespace
