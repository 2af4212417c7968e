// The intro scroller's rules without a display: where script lines and
// pictures enter and how far apart, speed and wait commands, the restart at
// the end of the script, the reuse of table entries over a long run, malformed
// commands, and what intro_draw puts into the BackBuffer.
#include "intro/intro.h"
#include "intro/intro_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FONT_H = 8;  // the library's default font
constexpr int LINE_STEP = FONT_H + 1;
constexpr int ENTRY_Y = BACKBUFFER_H;

// Pictures of sizes of our own in the frame and image tables, so every
// placement can be told apart; made once per process.
void make_pictures()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int row = 0; row < ROBOT_LEVELS; ++row) {
        RobotFrames[row * ROBOT_FRAMES_PER_ROW] = create_bitmap(ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE);
        LaserFrames[row] = create_bitmap(LASER_FRAME_SIZE, LASER_FRAME_SIZE);
        clear_to_color(RobotFrames[row * ROBOT_FRAMES_PER_ROW], bitmap_mask_color(RobotFrames[0]));
        clear_to_color(LaserFrames[row], makecol(0, 255, 0));
    }
    for (int i = 1; i < IMAGE_COUNT; ++i) {
        ImageTable[i] =
            i == IMAGE_TITLE ? create_bitmap(BACKBUFFER_W, BACKBUFFER_H) : create_bitmap(20 + 2 * i, 10 + i);
        clear_to_color(ImageTable[i], makecol(10 * i, 40, 90));
    }
    // One opaque pixel in robot row 0; the rest of the frame is mask colour.
    putpixel(RobotFrames[0], 5, 5, makecol(255, 0, 0));
}

// A script as the loader keeps it: heap-like strings and a null after the last.
class IntroScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_headless_renderer();
        make_pictures();
    }

    void TearDown() override { TextFiles[TEXT_SLOT_INTRO] = nullptr; }

    void load(const std::vector<std::string> &lines)
    {
        storage_ = lines;
        pointers_.clear();
        for (std::string &s : storage_)
            pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
        TextFiles[TEXT_SLOT_INTRO] = pointers_.data();
        intro_reset();
    }

    static void run(int updates)
    {
        for (int i = 0; i < updates; ++i)
            intro_step();
    }

    // Updates until an item with this text enters; returns how many it took,
    // or -1 when it did not enter within `limit`.
    static int run_until_entered(const char *text, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            intro_step();
            for (int k = 0; k < ScrollItemCount; ++k)
                if (std::strcmp(ScrollItems[k].text, text) == 0)
                    return i;
        }
        return -1;
    }

    static const ScrollItem *find(const char *text)
    {
        for (int k = 0; k < ScrollItemCount; ++k)
            if (std::strcmp(ScrollItems[k].text, text) == 0)
                return &ScrollItems[k];
        return nullptr;
    }

    std::vector<std::string> storage_;
    std::vector<char *> pointers_;
};

TEST_F(IntroScript, TwoTextLinesAtSpeedOneThenTheScriptStartsAgain)
{
    load({"AB", "CDEF"});
    run(1);
    ASSERT_EQ(ScrollItemCount, 1);
    // Placed at the bottom edge and scrolled once in the same update.
    EXPECT_EQ(ScrollItems[0].y, ENTRY_Y - 1);
    EXPECT_EQ(ScrollItems[0].x, 160 - 16 / 2);
    EXPECT_EQ(ScrollItems[0].text, pointers_[0]) << "items share the script's lines";

    run(LINE_STEP);
    ASSERT_EQ(ScrollItemCount, 2);
    EXPECT_EQ(ScrollItems[1].x, 160 - 32 / 2);
    EXPECT_EQ(ScrollItems[1].y - ScrollItems[0].y, LINE_STEP);

    // The end of the script takes one update, then the first line comes again
    // while the items already up keep moving.
    run(LINE_STEP + 1);
    ASSERT_EQ(ScrollItemCount, 3);
    EXPECT_EQ(ScrollItems[2].text, pointers_[0]);
    EXPECT_EQ(ScrollItems[2].y - ScrollItems[1].y, LINE_STEP + 1);
    EXPECT_EQ(ScrollItems[0].y, ENTRY_Y - 1 - 2 * LINE_STEP - 1);
}

// Where the item named `text` stands relative to the one named `above`, once
// it has entered; x is absolute.
struct PlacementCase {
    const char *name;
    std::vector<std::string> script;
    const char *above;
    const char *text;
    int x;
    int dy;
};

TEST_F(IntroScript, TextLinesPicturesAndWaitsArePlacedAndSpaced)
{
    const std::string long_line(50, 'w');  // 400 pixels: wider than the screen
    const PlacementCase cases[] = {
        {"consecutive text lines", {"one", "two"}, "one", "two", 160 - 12, LINE_STEP},
        {"an empty line leaves one line's gap", {"one", "", "two"}, "one", "two", 160 - 12, 2 * LINE_STEP},
        {"the empty line itself is an item", {"one", "", "two"}, "one", "", 160, LINE_STEP},
        {"a robot frame enters a line below text", {"one", "\\r3", "two"}, "one", "\\r3", 160 - 24, LINE_STEP},
        {"a picture delays nothing", {"\\r3", "two"}, "\\r3", "two", 160 - 12, 1},
        {"a laser frame", {"one", "\\l2"}, "one", "\\l2", 160 - 8, LINE_STEP},
        {"an image, its own width", {"one", "\\i4"}, "one", "\\i4", 160 - (20 + 8) / 2, LINE_STEP},
        {"the title picture fills the width", {"one", "\\i6"}, "one", "\\i6", 0, LINE_STEP},
        {"a picture and a wait of N: N + 1 below", {"\\i6", "\\s240", "two"}, "\\i6", "two", 160 - 12, 241},
        {"a blank before the number is optional", {"\\r0", "\\s 12", "two"}, "\\r0", "two", 160 - 12, 13},
        {"a leading zero is octal", {"\\r0", "\\s010", "two"}, "\\r0", "two", 160 - 12, 9},
        {"0x is hexadecimal", {"\\r0", "\\s0x10", "two"}, "\\r0", "two", 160 - 12, 17},
        {"a wait without digits waits 0", {"\\r0", "\\sabc", "two"}, "\\r0", "two", 160 - 12, 2},
        {"a too long line is cut off on both sides", {"one", long_line}, "one", long_line.c_str(), -40, LINE_STEP},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.script);
        ASSERT_GT(run_until_entered(c.text, 2000), 0);
        const ScrollItem *above = find(c.above);
        const ScrollItem *item = find(c.text);
        ASSERT_TRUE(above && item);
        EXPECT_EQ(item->x, c.x);
        EXPECT_EQ(item->y - above->y, c.dy);
    }
}

TEST_F(IntroScript, SpeedSetsUpdatesPerScrollStepButNotTheSpacing)
{
    load({"\\m2", "one", "two"});
    ASSERT_EQ(run_until_entered("one", 10), 2);
    EXPECT_EQ(IntroSpeed, 2);
    // One pixel every second update.
    std::vector<int> ys;
    for (int i = 0; i < 6; ++i) {
        ys.push_back(ScrollItems[0].y);
        run(1);
    }
    EXPECT_EQ(ys, (std::vector<int>{ENTRY_Y, ENTRY_Y - 1, ENTRY_Y - 1, ENTRY_Y - 2, ENTRY_Y - 2, ENTRY_Y - 3}));
    ASSERT_GT(run_until_entered("two", 100), 0);
    EXPECT_EQ(find("two")->y - find("one")->y, LINE_STEP);
}

TEST_F(IntroScript, AWaitIsCountedAtTheSpeedInForceWhenItIsRead)
{
    // 10 steps at speed 3 are 30 updates; the \m that follows changes nothing.
    load({"\\m3", "\\s10", "\\m1", "one"});
    const int updates = run_until_entered("one", 200);
    EXPECT_EQ(updates, 1 + 1 + 30 + 1);
}

// A command that shows nothing or asks for something impossible is a line
// skipped: no item, the speed kept, the next line read in the next update.
TEST_F(IntroScript, MalformedCommandsAreSkipped)
{
    const char *const lines[] = {
        "\\r7", "\\r-1", "\\l7", "\\l-1", "\\i0", "\\i14", "\\i-3", "\\r99999999999999999999",
        "\\x5", "\\q",   "\\",   "\\R2",  "\\m0", "\\m-4", "\\s-5", "\\s-99999999999999999999",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        load({line, "next"});
        EXPECT_EQ(intro_picture(line), nullptr);
        EXPECT_EQ(run_until_entered("next", 10), 2);
        EXPECT_EQ(ScrollItemCount, 1);
        EXPECT_EQ(IntroSpeed, 1);
    }
}

TEST_F(IntroScript, EveryValidPictureNumberShowsItsPicture)
{
    struct Valid {
        const char *line;
        BITMAP *picture;
    };
    const Valid valid[] = {
        {"\\r0", RobotFrames[0]}, {"\\r6", RobotFrames[60]}, {"\\r", RobotFrames[0]},   {"\\l0", LaserFrames[0]},
        {"\\l6", LaserFrames[6]}, {"\\i1", ImageTable[1]},   {"\\i13", ImageTable[13]}, {"\\i0x0d", ImageTable[13]},
    };
    for (const Valid &v : valid) {
        SCOPED_TRACE(v.line);
        EXPECT_EQ(intro_picture(v.line), v.picture);
        load({v.line});
        run(1);
        EXPECT_EQ(ScrollItemCount, 1);
    }
    EXPECT_EQ(intro_picture("r0"), nullptr) << "a text line shows no picture";
}

// Waits and speeds from huge numbers stop at the clock's limit instead of
// wrapping into the past, and the clock itself never wraps.
TEST_F(IntroScript, HugeWaitsAndSpeedsAreCappedAtTheClocksLimit)
{
    load({"\\s99999999999999", "never"});
    run(3);
    EXPECT_EQ(IntroNextRead, INT_MAX);

    load({"\\m99999999999", "one", "never"});
    run(2);
    EXPECT_EQ(IntroSpeed, INT_MAX);
    EXPECT_EQ(IntroNextRead, INT_MAX) << "a line's delay at the highest speed";

    load({"\\m1000", "\\s3000000", "never"});
    run(3);
    EXPECT_EQ(IntroNextRead, INT_MAX);

    load({"one"});
    IntroClock = INT_MAX - 2;
    IntroNextRead = INT_MAX - 2;
    run(5);
    EXPECT_EQ(IntroClock, INT_MAX);
    EXPECT_EQ(find("one")->y, ENTRY_Y - 5) << "the scroll goes on while the clock stands";
}

// Hours of intro: the table never overflows, entries of items gone at the top
// are taken again, and the items on screen stay in their reading order (the
// drawing order), evenly spaced.
TEST_F(IntroScript, TableEntriesAreReusedOverThousandsOfLines)
{
    load({"one", "two", "three", "\\r2", "\\s48"});
    int most = 0;
    for (int i = 0; i < 200000; ++i) {  // about 8000 passes, 30000 items
        intro_step();
        most = std::max(most, ScrollItemCount);
        ASSERT_LE(ScrollItemCount, SCROLL_ITEM_SLOTS);
    }
    EXPECT_LT(most, 40) << "only what fits on the screen is kept";
    const char *order[] = {"one", "two", "three", "\\r2"};
    int expected = -1;
    for (int k = 0; k < ScrollItemCount; ++k) {
        const ScrollItem &item = ScrollItems[k];
        BITMAP *picture = intro_picture(item.text);
        EXPECT_GE(item.y, -(picture ? picture->h : FONT_H)) << "entry " << k << " is out of view";
        if (k > 0) {
            EXPECT_GT(item.y, ScrollItems[k - 1].y) << "entry " << k << " is out of order";
        }
        int which = 0;
        while (std::strcmp(order[which], item.text) != 0)
            ++which;
        if (expected >= 0) {
            EXPECT_EQ(which, expected) << "entry " << k;
        }
        expected = (which + 1) % 4;
    }
}

TEST_F(IntroScript, AnItemStaysUntilItIsAboveTheTopByItsOwnHeight)
{
    load({"\\r0", "\\s100000"});
    run(1);
    ASSERT_EQ(ScrollItemCount, 1);
    run(ENTRY_Y - 1 + ROBOT_FRAME_SIZE);
    EXPECT_EQ(ScrollItems[0].y, -ROBOT_FRAME_SIZE);
    EXPECT_EQ(ScrollItemCount, 1) << "its last row has just left the screen";
    run(1);
    EXPECT_EQ(ScrollItemCount, 0);
}

// A crawl of pictures without waits fills the table with items still to be
// seen: new ones are left out, the table never overruns.
TEST_F(IntroScript, AFullTableOfVisibleItemsLeavesNewOnesOut)
{
    load({"\\m100000", "\\r1", "\\l1"});
    run(2000);
    EXPECT_EQ(ScrollItemCount, SCROLL_ITEM_SLOTS);
    EXPECT_STREQ(ScrollItems[0].text, "\\r1");
    EXPECT_EQ(ScrollItems[0].y, ENTRY_Y);
}

TEST_F(IntroScript, AnEmptyOrMissingScriptShowsNothingAndNeverStops)
{
    load({});
    run(100);
    EXPECT_EQ(ScrollItemCount, 0);
    TextFiles[TEXT_SLOT_INTRO] = nullptr;
    run(100);
    EXPECT_EQ(ScrollItemCount, 0);
}

// intro_draw: the title, then the items in order; text in white with no box,
// a '%' as it stands; pictures masked.
TEST_F(IntroScript, DrawShowsTextAsItStandsAndPicturesMasked)
{
    const char *text = "100% %d %s%n";
    load({text, "\\r0", "\\s1000"});
    run(LINE_STEP + 60);
    ASSERT_EQ(ScrollItemCount, 2);
    IntroScene.draw();

    BITMAP *expected = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    blit(ImageTable[IMAGE_TITLE], expected, 0, 0, 0, 0, BACKBUFFER_W, BACKBUFFER_H);
    textout_ex(expected, font, text, ScrollItems[0].x, ScrollItems[0].y, makecol(255, 255, 255), -1);
    const int rx = ScrollItems[1].x;
    const int ry = ScrollItems[1].y;
    putpixel(expected, rx + 5, ry + 5, makecol(255, 0, 0));
    int differing = 0;
    for (int y = 0; y < BACKBUFFER_H; ++y)
        for (int x = 0; x < BACKBUFFER_W; ++x)
            differing += getpixel(BackBuffer, x, y) != getpixel(expected, x, y);
    EXPECT_EQ(differing, 0);
    destroy_bitmap(expected);
}

}  // namespace
