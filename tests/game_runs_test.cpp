// The game scene's runs, with the data loaded and the frame drawn: the ghost
// changes nothing of the game (the digest of every tick and the replay are
// the same with it on or off) and is drawn; a world chosen starts at the next
// entry, over a game in play, and Again plays it again; the banner names the
// world; the timer shows a split ahead or behind the world's best run for
// two seconds.
#include "actors/actors.h"
#include "game/game.h"
#include "game/game_internal.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "store/ghosts.h"
#include "store/records.h"
#include "store/saves.h"
#include "store/settings.h"
#include "store/worlds.h"
#include "support/fixture_data.h"
#include "support/headless.h"
#include "support/input.h"
#include "support/scenes.h"
#include "world/world.h"

#include <allegro.h>
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Home;

class GameRunsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start_headless_renderer();
        unload_assets();
        const std::string data = make_scratch_dir("data");
        ASSERT_TRUE(write_fixture_data_dir(data));
        ASSERT_EQ(set_data_path(data.c_str()), 0);
        ASSERT_EQ(load_assets(), 0);
        ASSERT_EQ(create_minimap_image(), 0);
    }
    static void TearDownTestSuite() { unload_assets(); }

    void SetUp() override
    {
        Home = make_scratch_dir("home");
        for (const char *place : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            setenv(place, (Home + place).c_str(), 1);
        load_remembered_settings();
        load_records();
        reset_simulation();
        enter_scene_by_hand(SCENE_GAME);
    }

    void TearDown() override
    {
        finish_game_recording();
        wait_for_saves();
        for (const char *place : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            unsetenv(place);
    }

    // Enters the game as Play does, with whatever the player chose.
    static void play()
    {
        enter_scene_by_hand(SCENE_GAME);
        ASSERT_EQ(GameScene.init(), 0);
        wait_for_saves();  // the ghost read, for the first frame
    }

    // One update with the keys (HeldKey bits) held, and its frame.
    static void tick(unsigned held)
    {
        TickInput in = {};
        const int keys[][2] = {
            {HELD_LEFT, KEY_LEFT}, {HELD_RIGHT, KEY_RIGHT}, {HELD_UP, KEY_UP}, {HELD_FIRE, KEY_LCONTROL}};
        for (const auto &k : keys)
            if (held & static_cast<unsigned>(k[0]))
                in.keys_held[k[1] / 32] |= 1u << (k[1] % 32);
        GameScene.update(bound(in));
        GameScene.draw();
    }

    static std::uint64_t picture()
    {
        std::uint64_t h = 14695981039346656037ull;
        for (int y = 0; y < BackBuffer->h; ++y)
            for (int x = 0; x < BackBuffer->w; ++x)
                h = (h ^ static_cast<std::uint64_t>(getpixel(BackBuffer, x, y))) * 1099511628211ull;
        return h;
    }

    // Whether a pixel of `colour` lies in the box (x0, y0)-(x1, y1).
    static bool shows(int colour, int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (getpixel(BackBuffer, x, y) == colour)
                    return true;
        return false;
    }

    static std::vector<std::string> replays()
    {
        std::vector<std::string> names;
        const std::string dir = Home + "XDG_STATE_HOME/crystalcore/replays/";
        if (DIR *d = opendir(dir.c_str())) {
            while (const dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(dir + e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Walking, turning and firing, with the keys changing now and then.
unsigned keys_at(int t)
{
    if (t < 150)
        return HELD_UP;
    if (t < 220)
        return HELD_LEFT | HELD_UP | HELD_FIRE;
    if (t < 400)
        return HELD_UP | HELD_FIRE;
    return t % 90 < 30 ? HELD_RIGHT : HELD_UP;
}

TEST_F(GameRunsTest, TheGhostChangesNothingOfTheGame)
{
    constexpr unsigned SEED = 31;
    constexpr int TICKS = 600;
    // The world's ghost: a robot walking up beside the player's start, firing
    // (the frames the fixture's sheet draws: the others are its mask colour).
    static GhostPath ghost;
    ghost.seed = SEED;
    ghost.steps = TICKS;
    for (int i = 0; i < TICKS; ++i)
        ghost.step[i] = ghost_step(4136.0f, 3936.0f - 0.8f * static_cast<float>(i + 1), 0.0f, 5 + i / 8 % 5);
    save_ghost_soon(ghost);
    wait_for_saves();

    struct Run {
        std::vector<std::uint64_t> digests, pictures;
        std::string replay;
    } runs[2];
    for (int on = 0; on < 2; ++on) {
        remember_setting(SETTING_GHOST, on);
        reset_simulation();  // both from the same start, as a fresh program
        choose_seed(SEED);
        play();
        ASSERT_EQ(ThisGame.seed, SEED);
        for (int t = 0; t < TICKS; ++t) {
            tick(keys_at(t));
            runs[on].digests.push_back(simulation_digest());
            runs[on].pictures.push_back(picture());
        }
        finish_game_recording();
        wait_for_saves();
        ASSERT_FALSE(replays().empty());
        runs[on].replay = read_file(replays().back());
        const std::string name = replays().back();
        ASSERT_EQ(std::remove(name.c_str()), 0);
    }
    EXPECT_EQ(runs[0].digests, runs[1].digests);
    EXPECT_EQ(runs[0].replay, runs[1].replay);
    EXPECT_FALSE(runs[0].replay.empty());
    int differ = 0;
    for (int t = 0; t < TICKS; ++t)
        differ += runs[0].pictures[static_cast<std::size_t>(t)] != runs[1].pictures[static_cast<std::size_t>(t)];
    EXPECT_GT(differ, TICKS / 4) << "the ghost was not drawn";
}

// A world chosen (a seed, the day's) starts at the next entry, even over a
// game in play, whose replay ends as unfinished; Again plays the world in
// play again, and its replay, which begins with what the world kept of the
// game before (the view's angle, shots in flight), reproduces; the banner of
// an ended game names its world.
TEST_F(GameRunsTest, AChosenWorldStartsAtTheNextPlayAndTheBannerNamesIt)
{
    choose_seed(77);
    play();
    EXPECT_EQ(ThisGame.seed, 77u);
    for (int t = 0; t < 30; ++t)
        tick(HELD_UP);
    WorldId playing = {};
    ASSERT_TRUE(world_in_play(&playing));
    EXPECT_EQ(playing.seed, 77u);

    choose_seed(78);
    play();
    EXPECT_EQ(ThisGame.seed, 78u);
    EXPECT_EQ(ThisGame.ticks, 0u);
    ASSERT_EQ(replays().size(), 2u);
    Replay left;
    char why[200] = "";
    ASSERT_EQ(read_replay_file(replays()[0].c_str(), &left, why, sizeof why), 0) << why;
    EXPECT_EQ(left.seed, 77u);
    EXPECT_TRUE(left.has_ending);
    EXPECT_EQ(left.ending, REPLAY_UNFINISHED);
    EXPECT_EQ(left.ticks, 30u);
    free_replay(&left);

    // Lost: the banner names the world.
    Actors[PLAYER_SLOT].energy = 0;
    tick(0);
    EXPECT_NE(std::string(ended_game_note()).find("\nseed 78"), std::string::npos) << ended_game_note();

    for (const std::string &name : replays())
        ASSERT_EQ(std::remove(name.c_str()), 0);
    ASSERT_EQ(start_again(), 0);
    Shots[9] = Shots[0];
    Shots[9].state = 1;
    Shots[9].owner = 1;
    Shots[9].x = Actors[PLAYER_SLOT].x + 40.0f;
    Shots[9].y = Actors[PLAYER_SLOT].y;
    Shots[9].heading = 1.5f;  // still flying when the next world begins
    Camera.angle = 0.7f;
    play();
    EXPECT_EQ(ThisGame.seed, 78u) << "Again";
    EXPECT_EQ(std::string(ended_game_note()), "");
    for (int t = 0; t < 400; ++t)
        tick(keys_at(t));
    finish_game_recording();
    wait_for_saves();
    Replay again;
    ASSERT_EQ(replays().size(), 1u);
    ASSERT_EQ(read_replay_file(replays()[0].c_str(), &again, why, sizeof why), 0) << why;
    EXPECT_EQ(again.carry.angle, 0.7f);
    ASSERT_EQ(again.carry.shot_count, 1);
    EXPECT_EQ(again.carry.shot_slot[0], 9);
    ReplayVerdict verdict;
    verify_replay(again, &verdict);
    EXPECT_TRUE(verdict.reproduces) << verdict.detail;
    free_replay(&again);

    const DateNumber day = choose_daily(1797638399);
    play();
    EXPECT_EQ(ThisGame.seed, daily_seed(day));
    EXPECT_EQ(ThisGame.daily, 20261218u);
    Actors[PLAYER_SLOT].energy = 0;
    tick(0);
    EXPECT_NE(
        std::string(ended_game_note()).find("\ndaily 2026-12-18 \xc2\xb7 seed " + std::to_string(daily_seed(day))),
        std::string::npos)
        << ended_game_note();
    // Played again: the day's world is the day's still.
    ASSERT_EQ(start_again(), 0);
    play();
    EXPECT_EQ(ThisGame.daily, 20261218u);
}

// With the timer on, a split shows how far ahead (green) or behind (red) the
// world's best run it is, for two seconds; without a best, nothing.
TEST_F(GameRunsTest, TheTimerShowsASplitAgainstTheWorldsBest)
{
    constexpr unsigned SEED = 44;
    const int green = makecol(90, 230, 90), red = makecol(255, 96, 72), white = makecol(255, 255, 255);
    GameEnd best = {true, 2000, SEED, 100, 0, {20, 1200, 1400, 1600, 1800, 2000}};
    record_game_end(best, 1797638400);
    remember_setting(SETTING_TIMER, 1);
    const struct {
        int ticks_before;  // played before the gap is passed
        int colour;
    } cases[] = {{3, green}, {40, red}};
    for (const auto &c : cases) {
        choose_seed(SEED);
        play();
        for (int t = 0; t < c.ticks_before; ++t)
            tick(0);
        EXPECT_TRUE(shows(white, 130, 1, 190, 10)) << "no timer";
        EXPECT_FALSE(shows(c.colour, 120, 11, 200, 21));
        // Inside the outer wall's edge: the next tick passes its gap.
        place_player(4096.0f, 16.0f * (128.0f + 99.0f), 0.0f);
        tick(0);
        ASSERT_EQ(ThisGame.gaps_passed, 1);
        EXPECT_EQ(ThisGame.splits[0], static_cast<unsigned>(c.ticks_before + 1));
        EXPECT_TRUE(shows(c.colour, 120, 11, 200, 21)) << "the split's difference is not shown";
        for (int t = 0; t < 2 * TICKS_PER_SECOND; ++t)
            tick(0);
        EXPECT_FALSE(shows(c.colour, 120, 11, 200, 21)) << "still shown after two seconds";
    }
    // Without the timer, nothing at the top centre.
    remember_setting(SETTING_TIMER, 0);
    choose_seed(SEED);
    play();
    tick(0);
    EXPECT_FALSE(shows(white, 130, 1, 190, 10));
}

}  // namespace
