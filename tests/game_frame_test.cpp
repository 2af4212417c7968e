// The game frame: game_draw draws the whole frame whenever anything it shows
// has changed, and leaves the BackBuffer alone when nothing has, so that a
// game at rest costs no drawing.
#include "actors/actors.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "support/fixture_data.h"
#include "support/headless.h"
#include "world/world.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Whether the frame counter is asked for, and what a run shows, as the game
// scene would ask.
bool ShowFps = false;
RunOverlay Shown = {};

class GameFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start_headless_renderer();
        unload_assets();
        const std::string dir = make_scratch_dir("frame");
        ASSERT_TRUE(write_fixture_data_dir(dir));
        ASSERT_EQ(set_data_path(dir.c_str()), 0);
        ASSERT_EQ(load_assets(), 0);
        ASSERT_EQ(create_minimap_image(), 0);
    }

    static void TearDownTestSuite() { unload_assets(); }

    void SetUp() override
    {
        ShowFps = false;
        Shown = {};
        set_view_options({});
        reset_simulation();
        seed_simulation(12);
        new_world();
        FramesPerSecond = 60;
        Shot &s = Shots[1];
        s.state = 1;
        s.x = Actors[PLAYER_SLOT].x;
        s.y = Actors[PLAYER_SLOT].y - 60.0f;
        forget_game_frame();
        draw_game_frame(ShowFps);
    }

    // A mark no frame ever draws, in the middle of the terrain.
    static void mark() { putpixel(BackBuffer, 200, 120, makecol(1, 2, 3)); }
    static bool marked() { return getpixel(BackBuffer, 200, 120) == makecol(1, 2, 3); }
};

TEST_F(GameFrameTest, AnUnchangedFrameIsLeftAsItStands)
{
    mark();
    draw_game_frame(ShowFps);
    EXPECT_TRUE(marked()) << "drawn again with nothing changed";
    forget_game_frame();
    draw_game_frame(ShowFps);
    EXPECT_FALSE(marked());
}

TEST_F(GameFrameTest, AnythingTheFrameShowsDrawsItAgain)
{
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the view turns", [] { Camera.angle += 0.01f; }},
        {"the view moves", [] { Camera.origin_y -= 1.0f; }},
        {"the player steps", [] { Actors[PLAYER_SLOT].y -= 1.0f; }},
        {"the player's frame", [] { Actors[PLAYER_SLOT].frame = 3; }},
        {"energy lost", [] { Actors[PLAYER_SLOT].energy -= 3; }},
        {"the game won", [] { Actors[PLAYER_SLOT].won = 1; }},
        {"a shot flies", [] { Shots[1].y -= 5.0f; }},
        {"a shot spins", [] { Shots[1].spin += 0.2f; }},
        {"a shot's impact", [] { Shots[1].impact = 15; }},
        {"a new shot", [] { Shots[2] = Shots[1], Shots[2].x += 8.0f; }},
        {"a shot gone", [] { Shots[1].state = 0; }},
        {"a robot wakes",
         [] {
             Actor &a = Actors[900];
             a = Actor{};
             a.x = Actors[PLAYER_SLOT].x + 40.0f, a.y = Actors[PLAYER_SLOT].y - 40.0f, a.alive = 1, a.level = 2;
             AwakeList[254] = 900;
         }},
        {"the counter shown", [] { ShowFps = true; }},
        {"the still view chosen",
         [] {
             set_view_options({true, false, false});
         }},
        {"the north-up minimap chosen",
         [] {
             set_view_options({false, true, false});
         }},
        {"the safe colours chosen",
         [] {
             set_view_options({false, false, true});
         }},
        {"the timer shown", [] { std::snprintf(Shown.timer, sizeof Shown.timer, "0:00.02"); }},
        {"a split shown", [] { std::snprintf(Shown.split, sizeof Shown.split, "+0:00.02"); }},
        {"the ghost shown",
         [] {
             Shown.ghost = {true, Actors[PLAYER_SLOT].x + 50.0f, Actors[PLAYER_SLOT].y, 0.0f, 7};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        mark();
        c.change();
        draw_game_frame(ShowFps, nullptr, &Shown);
        EXPECT_FALSE(marked()) << "the old frame was left";
    }
}

// The ghost, half seen through, where its place shows in the view drawn: in
// the turning view and the still one alike; beyond the picture, nothing.
TEST_F(GameFrameTest, TheGhostIsDrawnWhereItsPlaceShows)
{
    Shots[1].state = 0;
    const Actor &player = Actors[PLAYER_SLOT];
    BITMAP *without = create_bitmap(BackBuffer->w, BackBuffer->h);
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "still view" : "turning view");
        set_view_options({still, false, false});
        place_player(player.x, player.y, 0.7f);
        forget_game_frame();
        draw_game_frame(ShowFps);
        blit(BackBuffer, without, 0, 0, 0, 0, without->w, without->h);
        // 60 px ahead of the player, wherever the view shows that.
        const float gx = player.x - 60.0f * std::sin(0.7f), gy = player.y - 60.0f * std::cos(0.7f);
        float vx, vy;
        world_to_view(gx, gy, &vx, &vy);
        Shown.ghost = {true, gx, gy, 0.7f, 7};
        draw_game_frame(ShowFps, nullptr, &Shown);
        int near = 0, elsewhere = 0;
        for (int py = 0; py < BackBuffer->h; ++py)
            for (int px = 0; px < BackBuffer->w; ++px)
                if (getpixel(BackBuffer, px, py) != getpixel(without, px, py))
                    (std::abs(px - static_cast<int>(vx)) <= 36 && std::abs(py - static_cast<int>(vy)) <= 36
                         ? near
                         : elsewhere) += 1;
        EXPECT_GT(near, 200) << "no ghost at view (" << vx << ", " << vy << ")";
        EXPECT_EQ(elsewhere, 0);
        // Half seen through: a pixel of the ghost is neither the view's nor the robot's own.
        const int robot = getpixel(RobotFrames[7], 24, 24);
        EXPECT_NE(getpixel(BackBuffer, static_cast<int>(vx), static_cast<int>(vy)), robot);

        Shown.ghost = {true, player.x + 2000.0f, player.y, 0.0f, 7};
        draw_game_frame(ShowFps, nullptr, &Shown);
        for (int py = 0; py < BackBuffer->h; py += 3)
            for (int px = 0; px < BackBuffer->w; px += 3)
                ASSERT_EQ(getpixel(BackBuffer, px, py), getpixel(without, px, py)) << "a ghost far away drew";
    }
    set_view_options({});
    destroy_bitmap(without);
}

TEST_F(GameFrameTest, TheCounterRedrawsOnlyWhileShown)
{
    FramesPerSecond = 59;
    mark();
    draw_game_frame(ShowFps);
    EXPECT_TRUE(marked()) << "a hidden counter's change drew the frame";

    ShowFps = true;
    draw_game_frame(ShowFps);
    mark();
    FramesPerSecond = 61;
    draw_game_frame(ShowFps);
    EXPECT_FALSE(marked());
}

// The whole frame in the still view: a turn in place changes the robot's own
// sprite about the middle of the picture and the minimap's heading arrow,
// nothing else; in the turning view the same turn moves the world.
TEST_F(GameFrameTest, InTheStillViewATurnInPlaceTurnsOnlyTheRobot)
{
    Shots[1].state = 0;
    Actors[PLAYER_SLOT].frame = 9;  // a frame of the fixture's sheet that is no transparent quarter
    const Actor &player = Actors[PLAYER_SLOT];
    const float x = player.x, y = player.y;
    BITMAP *before = create_bitmap(BackBuffer->w, BackBuffer->h);
    for (const bool still : {true, false}) {
        SCOPED_TRACE(still ? "still view" : "turning view");
        set_view_options({still, still, false});
        place_player(x, y, 0.0f);
        draw_game_frame(ShowFps);
        blit(BackBuffer, before, 0, 0, 0, 0, before->w, before->h);
        place_player(x, y, 2.0f);
        draw_game_frame(ShowFps);
        int near_robot = 0, elsewhere = 0;
        for (int py = 0; py < BackBuffer->h; ++py)
            for (int px = 0; px < BackBuffer->w; ++px) {
                if (getpixel(BackBuffer, px, py) == getpixel(before, px, py))
                    continue;
                if (px <= 64 && py <= 64)
                    continue;  // the minimap's window
                (std::abs(px - 160) <= 36 && std::abs(py - 120) <= 36 ? near_robot : elsewhere) += 1;
            }
        if (still) {
            EXPECT_GT(near_robot, 100) << "the robot's sprite did not turn";
            EXPECT_EQ(elsewhere, 0);
        } else {
            EXPECT_GT(elsewhere, 10000);
        }
    }
    destroy_bitmap(before);
}

TEST_F(GameFrameTest, TheViewOptionsStayUntilSetAgain)
{
    set_view_options({true, false, true});
    const ViewOptions o = view_options();
    EXPECT_TRUE(o.north_view);
    EXPECT_FALSE(o.north_minimap);
    EXPECT_TRUE(o.safe_colours);
    draw_game_frame(ShowFps);
    mark();
    draw_game_frame(ShowFps);
    EXPECT_TRUE(marked()) << "the same options drew the frame again";
    set_view_options({});
}

}  // namespace
