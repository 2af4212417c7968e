// The game scene: the commands read from the key buffer, the end of a game
// lost or won, the music volume, Escape keeping the game, and when a new
// world is made.
#include "actors/actors.h"
#include "game/game.h"
#include "game/game_internal.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "shell/pad.h"
#include "store/records.h"
#include "store/settings.h"
#include "support/headless.h"
#include "support/input.h"
#include "support/rules_world.h"
#include "support/scenes.h"
#include "world/world.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

int music_volume()
{
    int digital = 0, midi = 0;
    get_volume(&digital, &midi);
    return midi;
}

class GameSceneTest : public RulesWorld {
protected:
    void SetUp() override
    {
        // No data here: every scene's load fails at once and the menu stays unbuilt.
        start_headless_allegro(32);
        unload_assets();
        set_data_path("/nonexistent-crystalcore-data/");
        RulesWorld::SetUp();
        Typed.clear();
        ASSERT_EQ(create_minimap_image(), 0);
        GameSession = {0, 0};
        GameShowsFps = false;
        enter_scene_by_hand(SCENE_GAME);
        set_volume(-1, 60);
        add_player(1000.0f, 1000.0f);
    }

    void TearDown() override
    {
        RulesWorld::TearDown();
        unload_assets();
    }

    // Types a key for the next update.
    static void press(int scancode, int ascii = 0) { Typed.push_back(keycode(scancode, ascii)); }

    // One update of the game scene with the keys held (hold) and typed
    // (press) since the last one, and the window's news.
    static void update(bool close = false, bool focus_lost = false)
    {
        TickInput in = {};
        const int held_keys[][2] = {{HELD_LEFT, KEY_LEFT},
                                    {HELD_RIGHT, KEY_RIGHT},
                                    {HELD_UP, KEY_UP},
                                    {HELD_DOWN, KEY_DOWN},
                                    {HELD_FIRE, KEY_LCONTROL}};
        for (const auto &h : held_keys)
            if (Held & static_cast<unsigned>(h[0]))
                in.keys_held[h[1] / 32] |= 1u << (h[1] % 32);
        for (const int k : Typed) {
            ++in.key_presses[k >> 8];
            in.typed[in.typed_count++] = k;
        }
        Typed.clear();
        in.close = close;
        in.focus_lost = focus_lost;
        GameScene.update(bound(in));
    }

    static std::vector<int> Typed;
};

std::vector<int> GameSceneTest::Typed;

TEST_F(GameSceneTest, ALostGameFreezesAndRaisesTheMusicOnce)
{
    Shot &s = Shots[1];
    s.state = 1;
    s.x = 2000.0f;
    s.y = 2000.0f;
    Actors[1].energy = 0;

    update();
    EXPECT_EQ(GameSession.generate_world, 1);
    EXPECT_EQ(music_volume(), 155);
    EXPECT_EQ(s.y, 2000.0f);  // nothing moves

    set_volume(-1, 10);
    update();
    EXPECT_EQ(music_volume(), 10);
    EXPECT_EQ(GameSession.game_won, 0);
}

TEST_F(GameSceneTest, AWonGameFreezesAndKeepsTheGameVolume)
{
    Actors[1].won = 1;
    hold(HELD_UP);
    update();
    EXPECT_EQ(GameSession.game_won, 1);
    EXPECT_EQ(GameSession.generate_world, 0);
    EXPECT_EQ(music_volume(), 60);
    EXPECT_EQ(Actors[1].y, 1000.0f);
}

// A game played at 70 % even in part: its time is kept as the best at 70 %,
// never as the best time.
TEST_F(GameSceneTest, AGameWonSlowerKeepsItsTimeApart)
{
    const Records before = records();
    ThisGame.slowest_speed = 70;
    ThisGame.ticks = 500;
    Actors[1].won = 1;
    update();
    ASSERT_EQ(GameSession.game_won, 1);
    EXPECT_EQ(records().best_ticks, before.best_ticks);
    const SlowBest &at_70 = records().slow_best[slow_speed_slot(70)];
    EXPECT_EQ(at_70.ticks, 500u);
    EXPECT_EQ(at_70.seed, ThisGame.seed);
}

// The crystal reached and the last energy lost in one tick: the next update
// marks both, and the win banner is the one shown.
TEST_F(GameSceneTest, WinningAndLosingInOneTickMarksBoth)
{
    map_at(62, 31).item = ITEM_CRYSTAL;  // cell (31, 31): y 992..1023
    mark_cell(Actors[1].x, Actors[1].y, 0);
    Actors[1].y = 1024.5f;  // one step below the crystal's cell
    mark_cell(Actors[1].x, Actors[1].y, PLAYER_AWAKE_ENTRY);
    Actors[1].energy = 3;
    Shot &s = Shots[1];
    s.state = 1;
    s.owner = 0;
    s.x = 1000.0f;
    s.y = 1028.0f;  // its step lands in the player's new cell

    hold(HELD_UP);
    update();
    EXPECT_EQ(Actors[1].won, 1u);
    EXPECT_EQ(Actors[1].energy, 0);
    EXPECT_EQ(GameSession.game_won, 0);

    update();
    EXPECT_EQ(GameSession.generate_world, 1);
    EXPECT_EQ(GameSession.game_won, 1);
}

TEST_F(GameSceneTest, FTogglesTheCounterOncePerPressAndOtherKeysAreDropped)
{
    press(KEY_F, 'f');
    update();
    EXPECT_TRUE(GameShowsFps);

    press(KEY_F, 'f');
    press(KEY_F, 'f');
    press(KEY_SPACE, ' ');
    update();
    EXPECT_TRUE(GameShowsFps);
    EXPECT_EQ(CurrentScene, SCENE_GAME);
}

// Escape (with any character code), the window's close button and a lost
// focus go to the menu at once, and the update that saw it still runs its
// tick and obeys F.
TEST_F(GameSceneTest, EscapeGoesToTheMenuAfterFinishingTheTick)
{
    struct Case {
        const char *name;
        int escape_character;  // -1: no Escape
        bool close;
        bool focus_lost;
    };
    const Case cases[] = {
        {"Escape, character 27", 27, false, false},
        {"Escape, character 0", 0, false, false},
        {"the close button", -1, true, false},
        {"the window losing the focus", -1, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture, so that the menu's init fails at once again.
        TearDown();
        SetUp();
        Shot &s = Shots[1];
        s.state = 1;
        s.owner = 1;
        s.x = 2000.0f;
        s.y = 2000.0f;
        if (c.escape_character >= 0)
            press(KEY_ESC, c.escape_character);
        press(KEY_F, 'f');
        update(c.close, c.focus_lost);
        EXPECT_EQ(CurrentScene, SCENE_MENU);
        EXPECT_EQ(s.y, 1995.0f);
        EXPECT_TRUE(GameShowsFps) << "F in the same tick was not obeyed";
        EXPECT_EQ(GameSession.generate_world, 0);
    }
}

// F2 and the controller's options button open the options, once a press;
// the button gives them when it is let go (shell_pad_test), and while it is
// only held nothing happens. (Each case in a fresh fixture: the options'
// init fails here at once, with no data to load, and builds nothing.)
TEST_F(GameSceneTest, TheOptionsCommandOpensTheOptions)
{
    struct Case {
        const char *name;
        TickInput input;
        SceneId after;
    };
    TickInput f2 = {};
    f2.key_presses[KEY_F2] = 1;
    const Case cases[] = {
        {"F2", bound(f2), SCENE_OPTIONS},
        {"the options button let go", pad_command_tick(COMMAND_OPTIONS), SCENE_OPTIONS},
        {"the options button pressed, not yet let go", pad_tick(PAD_BUTTON4, PAD_BUTTON4), SCENE_GAME},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GameScene.update(c.input);
        EXPECT_EQ(CurrentScene, c.after);
    }
}

// The time of a game is its ticks of play: the menu's wait in between never
// counts, and an ended game's time and robots reach the records.
TEST_F(GameSceneTest, ATimeCountsOnlyTicksPlayedAcrossAPause)
{
    seed_simulation(3);
    new_world();
    ThisGame = {3, 0, living_robots(), 0};
    const Records before = records();
    for (int i = 0; i < 30; ++i)
        update();
    press(KEY_ESC, 27);
    update();  // this update's tick still runs, then the menu
    ASSERT_EQ(CurrentScene, SCENE_MENU);
    EXPECT_EQ(ThisGame.ticks, 31u);

    // Back from the menu (however long it took): the same game goes on.
    enter_scene_by_hand(SCENE_GAME);
    ASSERT_EQ(GameScene.init(), 0);
    for (int i = 0; i < 20; ++i)
        update();
    EXPECT_EQ(ThisGame.ticks, 51u);
    EXPECT_EQ(ThisGame.seed, 3u);

    // Robots destroyed and the loss, into the records once the game ends.
    ASSERT_GT(ThisGame.robots_at_start, 0);
    for (int slot = PLAYER_SLOT + 1; slot < ACTOR_SLOTS; ++slot)
        if (Actors[slot].alive) {
            Actors[slot].alive = 0;
            break;
        }
    Actors[PLAYER_SLOT].energy = 0;
    update();
    EXPECT_EQ(ThisGame.ticks, 51u) << "the ended game's update is no tick of play";
    EXPECT_EQ(records().games_lost, before.games_lost + 1);
    EXPECT_EQ(records().robots_destroyed, before.robots_destroyed + 1);
    update();
    EXPECT_EQ(records().games_lost, before.games_lost + 1) << "the end is counted once";
}

// Losing the focus pauses the game only when the player wants it.
TEST_F(GameSceneTest, ALostFocusPausesTheGameWhenAsked)
{
    for (const bool pauses : {true, false}) {
        SCOPED_TRACE(pauses);
        TearDown();
        SetUp();
        remember_setting(SETTING_PAUSE_ON_FOCUS_LOSS, pauses ? 1 : 0);
        update(false, true);
        EXPECT_EQ(CurrentScene, pauses ? SCENE_MENU : SCENE_GAME);
    }
    remember_setting(SETTING_PAUSE_ON_FOCUS_LOSS, 1);
}

// The view, the minimap and the colours the player chose are drawn from the
// game's entry on; fire by toggle fires with no key held after one press,
// until the next.
TEST_F(GameSceneTest, ThePlayersChoicesReachTheDrawingAndTheRules)
{
    remember_setting(SETTING_VIEW, 1);
    remember_setting(SETTING_COLOURS, 1);
    remember_setting(SETTING_FIRE_MODE, 1);
    ASSERT_EQ(GameScene.init(), 0);
    EXPECT_TRUE(view_options().north_view);
    EXPECT_FALSE(view_options().north_minimap);
    EXPECT_TRUE(view_options().safe_colours);

    auto shots = [] {
        int n = 0;
        for (const Shot &s : Shots)
            n += s.state != 0 && s.owner == 1;
        return n;
    };
    TickInput press = {};
    press.actions_held = press.actions_pressed = 1u << ACTION_FIRE;
    GameScene.update(press);
    for (int i = 0; i < 40; ++i)
        GameScene.update(TickInput{});
    EXPECT_GE(shots(), 2) << "fire by toggle stopped when the key went up";
    GameScene.update(press);
    const int fired = shots();
    for (int i = 0; i < 40; ++i)
        GameScene.update(TickInput{});
    EXPECT_LE(shots(), fired) << "the second press did not stop the fire";

    remember_setting(SETTING_VIEW, 0);
    remember_setting(SETTING_COLOURS, 0);
    remember_setting(SETTING_FIRE_MODE, 0);
    ASSERT_EQ(GameScene.init(), 0);
    EXPECT_FALSE(view_options().north_view);
    EXPECT_FALSE(view_options().safe_colours);
}

// A new world only after a lost or a won game; otherwise Play resumes.
TEST_F(GameSceneTest, GameInitMakesANewWorldOnlyWhenOneIsDue)
{
    struct Case {
        std::int32_t generate_world, game_won;
        bool new_world;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.generate_world << c.game_won);
        Actors[1].x = 123.0f;
        Actors[1].energy = 5;
        GameSession = {c.generate_world, c.game_won};
        GameShowsFps = true;
        seed_simulation(9);
        EXPECT_EQ(GameScene.init(), 0);
        EXPECT_EQ(Actors[1].x, c.new_world ? 4096.0f : 123.0f);
        EXPECT_EQ(Actors[1].energy, c.new_world ? PLAYER_MAX_ENERGY : 5);
        EXPECT_EQ(GameSession.generate_world, 0);
        EXPECT_EQ(GameSession.game_won, 0);
        EXPECT_TRUE(GameShowsFps);  // kept across games
        EXPECT_EQ(music_volume(), 60);
    }
}

}  // namespace
