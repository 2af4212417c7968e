// The main menu scene in the real program's setting: the shell's own start-up
// on a private 800x600 Xvfb (full screen: the picture doubled at 80,60), the
// generated data, the intro handing over to the menu. The options set real
// display modes. Every case expects a fresh program, as ctest gives it (one
// process per case); the first checks the menu as built.
#include "actors/actors.h"
#include "game/game_internal.h"
#include "intro/intro.h"
#include "menu/menu_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "shell/notes.h"
#include "shell/pad.h"
#include "shell/sound.h"
#include "store/replay_file.h"
#include "store/replay_list.h"
#include "store/saves.h"
#include "store/settings.h"
#include "store/worlds.h"
#include "support/display.h"
#include "support/headless.h"
#include "support/input.h"
#include "support/scenes.h"

#include <allegro.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// While set, every display mode but a window of at most 640x480 fails, as
// on a desktop that refuses full screens: the game's calls come here, and
// the rest go on to the library's own.
static bool RefuseFullScreens = false;

extern "C" int set_gfx_mode(int card, int w, int h, int v_w, int v_h)
{
    using SetGfxMode = int (*)(int, int, int, int, int);
    static const SetGfxMode library = reinterpret_cast<SetGfxMode>(dlsym(RTLD_NEXT, "set_gfx_mode"));
    if (RefuseFullScreens && card != GFX_TEXT && (card != GFX_AUTODETECT_WINDOWED || w > 640 || h > 480))
        return -1;
    return library ? library(card, w, h, v_w, v_h) : -1;
}

namespace {

// The mouse of every tick: at display pixel (5, 5), outside the picture in
// full screen and above the first item in a window, so only the keys move the
// focus; a case may put it elsewhere.
MouseReading MouseAt = {5, 5, 5, 5, 0, 0};

// The controller of every tick, stepped as the input door steps it, its
// names, and whether it was used last.
PadReading Stick = {0, 0, 0};
PadState PadNow = {};
PadLabels Labels = {};
bool ControllerLast = false;

// One tick's input: these keys typed, these held, the mouse and the
// controller as they are.
TickInput tick(std::initializer_list<int> typed = {}, std::initializer_list<int> held = {})
{
    TickInput in = typed_tick(typed);
    for (const int k : held)
        in.keys_held[k / 32] |= 1u << (k % 32);
    in.mouse = MouseAt;
    PadNow.partner = PAD_BUTTON1;
    step_pad(&PadNow, Stick);
    in.pad_held = PadNow.held;
    in.pad_pressed = PadNow.pressed;
    in.pad_repeats = PadNow.repeats;
    in.pad_commands = PadNow.commands;
    in.pad_labels = Labels;
    in.controller_last = ControllerLast;
    return bound(in);
}

// What the loop's platform reads for each tick: the keys queued by the test,
// one a tick, and the close button once.
std::vector<int> QueuedKeys;
bool CloseNext = false;
void queued_input(TickInput *in)
{
    if (QueuedKeys.empty()) {
        *in = tick();
    } else {
        *in = tick({QueuedKeys.front()});
        QueuedKeys.erase(QueuedKeys.begin());
    }
    in->close = CloseNext;
    CloseNext = false;
}

constexpr int DISPLAY_W = 800;  // the private Xvfb's screen
constexpr int DISPLAY_H = 600;

std::string MessageLog;

bool start_in_menu()
{
    MessageLog = capture_library_messages();
    // The frames are read back from the library's screen, which only the
    // game's own scaling draws into (the X server's scaling has
    // shell_server_scaling_test).
    setenv("CRYSTALCORE_PRESENT", "blit", 1);
    if (!start_program_on_private_display(std::string(RUN_DIR) + "/"))
        return false;
    enter_scene_by_hand(SCENE_INTRO);
    if (IntroScene.init() != 0)
        return false;
    IntroScene.update(tick());
    IntroScene.update(tick({keycode(KEY_SPACE, ' ')}));
    return CurrentScene == SCENE_MENU && MainMenu != nullptr;
}

const char *label(int item)
{
    return static_cast<const char *>(MainMenu->dialog[item].dp);
}

int focused_item()
{
    for (int i = 0; i < MENU_ITEM_COUNT; ++i)
        if (MainMenu->dialog[i].flags & D_GOTFOCUS)
            return i;
    return -1;
}

int midi_volume()
{
    int digi = 0;
    int midi = 0;
    get_volume(&digi, &midi);
    return midi;
}

// Waits up to five seconds for the tune to pass `beat`; returns the beat.
long wait_for_beat(long beat)
{
    for (int i = 0; i < 500 && midi_pos <= beat; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return midi_pos;
}

// The scene loop on a clock that moves only when the loop waits; a stop after
// a few thousand ticks keeps a broken menu from running forever.
int SimTicks = 0;
bool SafetyStop = false;
int sim_ticks()
{
    if (SimTicks > 5000 && !QuitRequested) {
        SafetyStop = true;
        QuitRequested = 1;
    }
    return SimTicks;
}
void sim_wait(int)
{
    ++SimTicks;
}
const LoopPlatform SimPlatform = {sim_ticks, sim_wait, present_frame, queued_input};

class MainMenuScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Started = start_in_menu(); }

    void SetUp() override
    {
        if (CasesRun++ > 0)
            GTEST_SKIP() << "each case needs a program of its own: run it through ctest or alone";
        ASSERT_TRUE(Started) << "the program did not start into the menu (display, data in " RUN_DIR "?)";
        QuitRequested = 0;
    }

    // Types a key in one tick, and runs a few ticks more.
    static void press(int scancode, int ascii)
    {
        current_scene().update(tick({keycode(scancode, ascii)}));
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            current_scene().update(tick());
    }

    // Moves the focus to `item` with the arrow keys and presses Enter.
    static void choose(int item)
    {
        for (int guard = 0; guard < 10 && focused_item() != item; ++guard)
            press(focused_item() < item ? KEY_DOWN : KEY_UP, 0);
        ASSERT_EQ(focused_item(), item);
        press(KEY_ENTER, '\r');
    }

    static void draw_and_present()
    {
        current_scene().draw();
        present_frame();
    }

    static bool Started;
    static int CasesRun;
};

bool MainMenuScene::Started = false;
int MainMenuScene::CasesRun = 0;

TEST_F(MainMenuScene, IsBuiltFromTheStartUpSettings)
{
    EXPECT_STREQ(label(MENU_PLAY), "Play");
    EXPECT_STREQ(label(MENU_MUSIC), "X Music");
    EXPECT_STREQ(label(MENU_FULLSCREEN), "X Fullscreen");
    EXPECT_STREQ(label(MENU_STRETCH), "_ Stretch 2x");
    EXPECT_STREQ(label(MENU_QUIT), "Quit");
    EXPECT_EQ(MainMenu->dialog[MENU_QUIT].key, 27);
    EXPECT_EQ(MainMenu->background, ImageTable[IMAGE_TITLE]);
    settle();
    EXPECT_EQ(focused_item(), MENU_PLAY);
    EXPECT_EQ(midi_volume(), 155);

    // A frame: the title and the five pills, and nothing where the mouse is
    // on the display, at picture (20, 10) above the first pill and left of the
    // options' hint: the pointer is the desktop's own, over the window, not in
    // the picture.
    MouseAt = {80 + 2 * 20, 60 + 2 * 10, 80 + 2 * 20, 60 + 2 * 10, 0, 0};
    draw_and_present();
    for (int i = 0; i < MENU_ITEM_COUNT; ++i) {
        const int y = MainMenu->dialog[i].y + 10;
        EXPECT_NE(getpixel(BackBuffer, 160, y), getpixel(ImageTable[IMAGE_TITLE], 160, y)) << "no pill " << i;
    }
    for (int y = 4; y < 17; ++y)  // the first pill begins at y 17
        for (int x = 18; x < 30; ++x)
            ASSERT_EQ(getpixel(BackBuffer, x, y), getpixel(ImageTable[IMAGE_TITLE], x, y)) << x << "," << y;
    EXPECT_EQ(focused_item(), MENU_PLAY);
}

TEST_F(MainMenuScene, MusicTwicePausesThenResumesWhereItStopped)
{
    wait_for_beat(3);
    choose(MENU_MUSIC);
    EXPECT_STREQ(label(MENU_MUSIC), "_ Music");
    const long paused = midi_pos;
    ASSERT_GE(paused, 3) << "the tune is not playing";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(midi_pos, paused) << "the tune went on while paused";

    choose(MENU_MUSIC);
    EXPECT_STREQ(label(MENU_MUSIC), "X Music");
    EXPECT_GE(midi_pos, paused) << "the tune started again from the top";
    EXPECT_GT(wait_for_beat(paused), paused) << "the tune did not go on";
}

// Music remembered off: the tune starts paused, the label says so, and the
// option turns it on from the top of the tune.
class MusicRememberedOff : public MainMenuScene {
protected:
    static void SetUpTestSuite()
    {
        set_settings_overrides({0, -1, -1});  // as --mute gives it
        Started = start_in_menu();
    }
};

TEST_F(MusicRememberedOff, StartsPausedWithItsLabelOff)
{
    settle();
    EXPECT_STREQ(label(MENU_MUSIC), "_ Music");
    const long at_start = midi_pos;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(midi_pos, at_start) << "the tune plays";

    choose(MENU_MUSIC);
    EXPECT_STREQ(label(MENU_MUSIC), "X Music");
    EXPECT_GT(wait_for_beat(at_start + 2), at_start + 2) << "the tune did not start";
}

// Each option chosen is saved at once, as its label shows it after the
// change; the file keeps what was remembered for the other options, not
// what this run was started with.
TEST_F(MainMenuScene, EachOptionChosenIsSavedAsItsLabelShows)
{
    const std::string path = make_scratch_dir("menu-settings") + "crystalcore/settings";
    std::snprintf(SettingsPath, sizeof SettingsPath, "%s", path.c_str());
    Settings remembered = DEFAULT_SETTINGS;
    remembered.stretch = 1;  // this run started without stretch all the same
    remembered.music_volume = 35;
    set_remembered_settings(remembered);
    struct Step {
        int item;
        const char *file;
    };
    const Step steps[] = {
        {MENU_MUSIC, "music=off\nfullscreen=on\nstretch=on\n"},
        {MENU_STRETCH, "music=off\nfullscreen=on\nstretch=on\n"},
        {MENU_STRETCH, "music=off\nfullscreen=on\nstretch=off\n"},
        {MENU_FULLSCREEN, "music=off\nfullscreen=off\nstretch=off\n"},
        {MENU_MUSIC, "music=on\nfullscreen=off\nstretch=off\npause_on_focus_loss=on\nmusic_volume=35\n"},
    };
    for (const Step &step : steps) {
        choose(step.item);
        wait_for_saves();
        const std::string text = read_file(path);
        EXPECT_NE(text.find(step.file), std::string::npos) << "after item " << step.item << ":\n" << text;
    }
    SettingsPath[0] = '\0';
}

// The stick moves the focus like the arrow keys, repeating while held, and
// the first button chooses like Enter.
TEST_F(MainMenuScene, TheControllerMovesTheFocusAndChooses)
{
    settle();
    ASSERT_EQ(focused_item(), MENU_PLAY);

    Stick = {0, 127, 0};
    current_scene().update(tick());
    EXPECT_EQ(focused_item(), MENU_MUSIC);
    for (int t = 1; t < PAD_REPEAT_DELAY; ++t)
        current_scene().update(tick());
    EXPECT_EQ(focused_item(), MENU_MUSIC) << "repeated before the delay";
    current_scene().update(tick());
    EXPECT_EQ(focused_item(), MENU_FULLSCREEN);

    Stick = {0, -127, 0};
    current_scene().update(tick());
    EXPECT_EQ(focused_item(), MENU_MUSIC);
    Stick = {0, -20, 0};  // back inside the dead zone
    current_scene().update(tick());

    // The D-pad moves it as the stick does.
    Stick = {0, 0, 0, 0, 127};
    current_scene().update(tick());
    EXPECT_EQ(focused_item(), MENU_FULLSCREEN);
    Stick = {0, 0, 0, 0, -127};
    current_scene().update(tick());
    EXPECT_EQ(focused_item(), MENU_MUSIC);

    Stick = {0, 0, 1};
    current_scene().update(tick());
    current_scene().update(tick());
    EXPECT_STREQ(label(MENU_MUSIC), "_ Music");
    for (int t = 0; t < 40; ++t)
        current_scene().update(tick());
    EXPECT_STREQ(label(MENU_MUSIC), "_ Music") << "a held button chose again";
    Stick = {0, 0, 0};
}

TEST_F(MainMenuScene, EscapeChoosesQuitAndTheLoopEndsNormally)
{
    QueuedKeys = {keycode(KEY_ESC, 27)};
    EXPECT_EQ(run_scene_loop_on(ProgramScenes, SCENE_MENU, SimPlatform), 0);
    EXPECT_FALSE(SafetyStop) << "Escape did not quit";
    EXPECT_EQ(MessageLog.empty() ? std::string() : read_file(MessageLog), "");
}

// Desktops close a program with its window's close button.
TEST_F(MainMenuScene, TheCloseButtonQuitsHere)
{
    press(KEY_DOWN, 0);
    CloseNext = true;
    EXPECT_EQ(run_scene_loop_on(ProgramScenes, SCENE_MENU, SimPlatform), 0);
    EXPECT_FALSE(SafetyStop) << "the close button did not quit";
    EXPECT_STREQ(label(MENU_MUSIC), "X Music") << "it chose the item with the focus";
    EXPECT_EQ(MessageLog.empty() ? std::string() : read_file(MessageLog), "");
}

// A tap on a touchpad: the button goes down and up between two updates, so
// mouse_b never shows it; the press the library counted still chooses.
TEST_F(MainMenuScene, APressAndReleaseWithinOneUpdateChooses)
{
    const PictureMapping m = screen_mapping();
    const int music_y = MainMenu->dialog[MENU_MUSIC].y + MENU_ITEM_H / 2;
    const int x = m.x + 160 * m.scale;
    const int y = m.y + music_y * m.scale;
    settle();  // the pointer rests where the menu found it, then moves onto Music
    MouseAt = {x, y, x, y, 0, 0};
    settle();
    ASSERT_EQ(focused_item(), MENU_MUSIC) << "the pointer rests on Music";
    MouseAt.presses = 1;  // down and up since the last update
    current_scene().update(tick());
    MouseAt.presses = 0;
    settle();
    EXPECT_STREQ(label(MENU_MUSIC), "_ Music");
}

// The player's music volume reaches the library: the tune's level in each
// scene, scaled by it. (The effects volume is heard in e2e_volume_test: the
// silent driver here keeps no voice's volume.)
TEST_F(MainMenuScene, TheMusicVolumeScalesEveryScenesLevel)
{
    set_music_volume(40);
    EXPECT_EQ(midi_volume(), 155 * 40 / 100) << "the menu's level";
    choose(MENU_PLAY);
    ASSERT_EQ(CurrentScene, SCENE_GAME);
    EXPECT_EQ(midi_volume(), 60 * 40 / 100) << "the game's level";
    set_music_volume(0);
    EXPECT_EQ(midi_volume(), 0) << "a new volume takes effect at once";
    set_music_volume(100);
    EXPECT_EQ(midi_volume(), 60);
}

// Play and back with Escape: the game is kept, the labels stay as they were
// left, and the music comes back to the menu's volume (here: paused still).
TEST_F(MainMenuScene, BackFromTheGameWithEverythingAsLeft)
{
    int digi_before = 0;
    int midi_before = 0;
    get_volume(&digi_before, &midi_before);
    choose(MENU_MUSIC);
    choose(MENU_PLAY);
    ASSERT_EQ(CurrentScene, SCENE_GAME);
    EXPECT_EQ(midi_volume(), 60);

    press(KEY_ESC, 27);
    ASSERT_EQ(CurrentScene, SCENE_MENU);
    int digi = 0;
    int midi = 0;
    get_volume(&digi, &midi);
    EXPECT_EQ(midi, 155);
    EXPECT_EQ(digi, digi_before);
    EXPECT_STREQ(label(MENU_MUSIC), "_ Music");
    EXPECT_EQ(focused_item(), MENU_PLAY);
    const long paused = midi_pos;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(midi_pos, paused) << "the music came back on by itself";

    const Actor player = Actors[PLAYER_SLOT];
    choose(MENU_PLAY);
    ASSERT_EQ(CurrentScene, SCENE_GAME);
    EXPECT_EQ(GameSession.generate_world, 0);
    EXPECT_EQ(Actors[PLAYER_SLOT].x, player.x) << "a new world instead of the game left";
    EXPECT_EQ(Actors[PLAYER_SLOT].y, player.y);
}

// The screen, DisplaySettings and the two labels after a display option.
// DisplaySettings keep the window's size (Stretch) also in full screen.
void expect_mode(int screen_w, int screen_h, int fullscreen, int stretch)
{
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(SCREEN_W, screen_w);
    EXPECT_EQ(SCREEN_H, screen_h);
    EXPECT_EQ(DisplaySettings.width, stretch ? 640 : 320);
    EXPECT_EQ(DisplaySettings.height, stretch ? 480 : 240);
    EXPECT_EQ(DisplaySettings.fullscreen, fullscreen);
    EXPECT_EQ(DisplaySettings.stretch, stretch);
    EXPECT_EQ(display_options().fullscreen, fullscreen != 0);
    EXPECT_EQ(display_options().stretch, stretch != 0);
    EXPECT_EQ(label(MENU_FULLSCREEN)[0], fullscreen ? 'X' : '_');
    EXPECT_EQ(label(MENU_STRETCH)[0], stretch ? 'X' : '_');
    EXPECT_EQ(MainMenu->surface->w, BACKBUFFER_W);
    EXPECT_EQ(MainMenu->surface->h, BACKBUFFER_H);
    EXPECT_EQ(MainMenu->saved_screen, screen) << "the real screen is back in `screen`";
    for (int i = 0; i < MENU_ITEM_COUNT; ++i)
        EXPECT_EQ(MainMenu->dialog[i].y, 20 + 40 * i);
    EXPECT_EQ(BackBuffer->w, BACKBUFFER_W);
    EXPECT_EQ(BackBuffer->h, BACKBUFFER_H);
}

// The frame on the screen is the BackBuffer, each pixel a scale x scale
// block at the mapping's place, and the rest of the screen black.
::testing::AssertionResult presented_as(PictureMapping m)
{
    const int k = m.scale;
    for (int y = 1; y < BACKBUFFER_H; y += 7)
        for (int x = 1; x < BACKBUFFER_W; x += 7)
            if (getpixel(screen, m.x + x * k + k - 1, m.y + y * k + k - 1) != getpixel(BackBuffer, x, y))
                return ::testing::AssertionFailure() << "differs at " << x << "," << y;
    const int black = makecol(0, 0, 0);
    for (int y = 0; y < SCREEN_H; y += 5)
        for (int x = 0; x < SCREEN_W; x += 5)
            if ((x < m.x || y < m.y || x >= m.x + BACKBUFFER_W * k || y >= m.y + BACKBUFFER_H * k) &&
                getpixel(screen, x, y) != black)
                return ::testing::AssertionFailure() << "the border is not black at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// Enter once more on the option that has the focus, which must still be
// `item` after the display change.
#define EXPECT_CHOSEN_AGAIN(item)                                                                                      \
    do {                                                                                                               \
        EXPECT_EQ(focused_item(), (item)) << "the focus was lost";                                                     \
        press(KEY_ENTER, '\r');                                                                                        \
    } while (0)

// In full screen the picture fills the screen at either Stretch: the screen
// stays, the label and the window size for later change.
TEST_F(MainMenuScene, StretchInFullScreenKeepsTheScreenAndSetsTheNextWindow)
{
    settle();
    expect_mode(DISPLAY_W, DISPLAY_H, 1, 0);
    draw_and_present();
    EXPECT_TRUE(presented_as({2, 80, 60}));

    choose(MENU_STRETCH);
    expect_mode(DISPLAY_W, DISPLAY_H, 1, 1);
    settle();
    draw_and_present();
    EXPECT_TRUE(presented_as({2, 80, 60}));

    EXPECT_CHOSEN_AGAIN(MENU_STRETCH);
    expect_mode(DISPLAY_W, DISPLAY_H, 1, 0);
    EXPECT_EQ(focused_item(), MENU_STRETCH);
}

// Enter twice on each display option comes back to where it started, the
// focus on the option all the while.
TEST_F(MainMenuScene, FullscreenOffGivesAWindowAndOnAgain)
{
    choose(MENU_FULLSCREEN);
    expect_mode(320, 240, 0, 0);
    settle();
    draw_and_present();
    EXPECT_TRUE(presented_as({1, 0, 0}));

    choose(MENU_STRETCH);
    expect_mode(640, 480, 0, 1);
    settle();
    draw_and_present();
    EXPECT_TRUE(presented_as({2, 0, 0}));
    EXPECT_NE(getpixel(BackBuffer, 160, MainMenu->dialog[MENU_STRETCH].y + 10),
              getpixel(ImageTable[IMAGE_TITLE], 160, MainMenu->dialog[MENU_STRETCH].y + 10))
        << "the items were not drawn again after the change";

    EXPECT_CHOSEN_AGAIN(MENU_STRETCH);
    expect_mode(320, 240, 0, 0);
    EXPECT_CHOSEN_AGAIN(MENU_STRETCH);
    expect_mode(640, 480, 0, 1);

    choose(MENU_FULLSCREEN);
    expect_mode(DISPLAY_W, DISPLAY_H, 1, 1);
    settle();
    draw_and_present();
    EXPECT_TRUE(presented_as({2, 80, 60}));
    EXPECT_CHOSEN_AGAIN(MENU_FULLSCREEN);
    expect_mode(640, 480, 0, 1);
    EXPECT_CHOSEN_AGAIN(MENU_FULLSCREEN);
    expect_mode(DISPLAY_W, DISPLAY_H, 1, 1);
    EXPECT_EQ(focused_item(), MENU_FULLSCREEN);
}

// A mode set may put any part of the new display under the resting pointer:
// a new window maps wherever the desktop places it. Here the centre lands
// under it every time, the Fullscreen pill in every mapping, while the menu
// runs at its real pace; the focus stays on the option chosen with the keys
// until the player moves the mouse.
TEST_F(MainMenuScene, TheFocusStaysOnTheChosenOptionWhereverThePointerLands)
{
    // The display change finds the real pointer where it rests on the screen.
    PointerPlace rest;
    ASSERT_EQ(pointer_from_server(&rest), 0);
    MouseAt = {5, 5, rest.screen_x, rest.screen_y, 0, 0};
    auto run_a_second = [&rest] {
        for (int i = 0; i < TICKS_PER_SECOND; ++i) {
            if (i == 3)
                MouseAt = {
                    SCREEN_W / 2, SCREEN_H / 2, rest.screen_x, rest.screen_y, 0, 0};  // the same place on the screen
            current_scene().update(tick());
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / TICKS_PER_SECOND));
        }
    };
    choose(MENU_STRETCH);
    run_a_second();
    EXPECT_EQ(focused_item(), MENU_STRETCH) << "in full screen";
    choose(MENU_FULLSCREEN);
    run_a_second();
    for (int round = 0; round < 2; ++round) {
        choose(MENU_STRETCH);
        run_a_second();
        EXPECT_EQ(focused_item(), MENU_STRETCH) << "round " << round << ": the focus went to the pointer";
        expect_mode(round == 0 ? 320 : 640, round == 0 ? 240 : 480, 0, round == 0 ? 0 : 1);
    }
    MouseAt.x += 2;  // the player moves the mouse
    MouseAt.screen_x += 2;
    settle();
    EXPECT_EQ(focused_item(), MENU_FULLSCREEN) << "the focus no longer follows the mouse";
}

// A desktop that refuses every full screen (see set_gfx_mode below), so
// Fullscreen on fails: the shell falls back to the window before, and the
// menu shows that mode, not the one it asked for, and goes on.
TEST_F(MainMenuScene, AFailedDisplayChangeShowsTheModeReallyInForce)
{
    choose(MENU_FULLSCREEN);
    expect_mode(320, 240, 0, 0);
    RefuseFullScreens = true;
    EXPECT_CHOSEN_AGAIN(MENU_FULLSCREEN);
    RefuseFullScreens = false;

    expect_mode(320, 240, 0, 0);
    EXPECT_EQ(QuitRequested, 0);
    press(KEY_UP, 0);
    EXPECT_EQ(focused_item(), MENU_MUSIC) << "the menu stopped taking keys";
    settle();
    draw_and_present();
    EXPECT_TRUE(presented_as({1, 0, 0}));
    EXPECT_EQ(read_file(MessageLog), "");
}

// With a colour depth no driver has, neither the new mode nor the one before
// can be set: the program ends as a failed start, message and status 1.
TEST_F(MainMenuScene, NoModeAtAllIsAFailedStart)
{
    DisplaySettings.color_depth = 13;
    QueuedKeys = {keycode(KEY_DOWN), keycode(KEY_DOWN), keycode(KEY_ENTER, '\r')};
    EXPECT_EQ(run_scene_loop_on(ProgramScenes, SCENE_MENU, SimPlatform), -1);
    EXPECT_FALSE(SafetyStop) << "the menu went on without a screen";
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(read_file(MessageLog), "Initialization failed.\n");
}

}  // namespace

namespace {

// The options scene in the same program: opened from the menu or the game,
// its pages stepped by keys, the controller and key presses the library saw.
class OptionsOfTheGame : public MainMenuScene {
protected:
    void SetUp() override
    {
        MainMenuScene::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Path = make_scratch_dir("options-settings") + "crystalcore/settings";
        std::snprintf(SettingsPath, sizeof SettingsPath, "%s", Path.c_str());
        set_remembered_settings(DEFAULT_SETTINGS);
    }
    void TearDown() override { SettingsPath[0] = '\0'; }

    static int focused(MenuList *list)
    {
        for (int i = 0; list->dialog[i].proc; ++i)
            if (list->dialog[i].flags & D_GOTFOCUS)
                return i;
        return -1;
    }
    static const char *item_label(MenuList *list, int item) { return static_cast<const char *>(list->dialog[item].dp); }

    // Moves the focus on `list` to `item` with the arrow keys.
    static void focus_on(MenuList *list, int item)
    {
        for (int guard = 0; guard < 12 && focused(list) != item; ++guard)
            press(focused(list) < item ? KEY_DOWN : KEY_UP, 0);
        ASSERT_EQ(focused(list), item);
    }

    // A key pressed, one update.
    static void tap_key(int scancode)
    {
        current_scene().update(tick({keycode(scancode, scancode == KEY_ESC ? 27 : 0)}));
    }

    std::string file() const
    {
        wait_for_saves();
        return read_file(Path);
    }
    std::string Path;
};

// F2 opens the options from the menu; the values step with Left and Right
// and a switch with Enter, each saved at once; Escape goes back.
TEST_F(OptionsOfTheGame, OpenFromTheMenuChangeEachAndGoBack)
{
    press(KEY_F2, 0);
    ASSERT_EQ(CurrentScene, SCENE_OPTIONS);
    ASSERT_EQ(OptionsShown, HubPage);
    EXPECT_EQ(focused(HubPage), HUB_OPTIONS);
    for (int i = 0; i < HUB_ITEM_COUNT; ++i)
        EXPECT_GT(std::strlen(item_label(HubPage, i)), 0u) << "the hub's item " << i << " has no name";
    EXPECT_STREQ(item_label(HubPage, HUB_BACK), "Back");
    press(KEY_ENTER, '\r');
    ASSERT_EQ(OptionsShown, OptionsPage);
    EXPECT_EQ(focused(OptionsPage), OPTIONS_MUSIC_VOLUME);

    focus_on(OptionsPage, OPTIONS_EFFECTS_VOLUME);
    press(KEY_LEFT, 0);
    press(KEY_LEFT, 0);
    EXPECT_EQ(remembered_settings().effects_volume, 80);
    EXPECT_STREQ(item_label(OptionsPage, OPTIONS_EFFECTS_VOLUME), "Effects 80%");
    EXPECT_EQ(focused(OptionsPage), OPTIONS_EFFECTS_VOLUME) << "Left moved the focus";
    EXPECT_NE(file().find("effects_volume=80\n"), std::string::npos) << file();

    focus_on(OptionsPage, OPTIONS_SPEED);
    press(KEY_RIGHT, 0);  // already the fastest
    for (int i = 0; i < 7; ++i)
        press(KEY_LEFT, 0);  // no slower than half
    EXPECT_EQ(remembered_settings().game_speed, 50);
    EXPECT_NE(file().find("game_speed=50\n"), std::string::npos) << file();

    focus_on(OptionsPage, OPTIONS_RECORD);
    press(KEY_ENTER, '\r');
    EXPECT_EQ(remembered_settings().record_games, 0);
    EXPECT_STREQ(item_label(OptionsPage, OPTIONS_RECORD), "_ Record games");
    EXPECT_NE(file().find("record_games=off\n"), std::string::npos) << file();

    press(KEY_ESC, 27);
    EXPECT_EQ(OptionsShown, HubPage);
    EXPECT_EQ(focused(HubPage), HUB_OPTIONS) << "back to the hub where the player left it";
    press(KEY_ESC, 27);
    EXPECT_EQ(CurrentScene, SCENE_MENU);
    press(KEY_F2, 0);
    EXPECT_EQ(CurrentScene, SCENE_OPTIONS);
    press(KEY_ENTER, '\r');
    EXPECT_STREQ(item_label(OptionsPage, OPTIONS_SPEED), "Speed 50%");
}

// Fire bound to Q: the key the player presses, saved at once, and what Q
// did before is gone; a key another action had moves, and that action shows
// it has none until it gets one; Escape in the wait changes nothing.
TEST_F(OptionsOfTheGame, AKeyPressedBecomesTheActionsOwn)
{
    press(KEY_F2, 0);
    ASSERT_EQ(CurrentScene, SCENE_OPTIONS);
    focus_on(HubPage, HUB_CONTROLS);
    press(KEY_ENTER, '\r');
    ASSERT_EQ(OptionsShown, ControlsPage);

    focus_on(ControlsPage, ACTION_FIRE);
    press(KEY_ENTER, '\r');
    EXPECT_NE(std::string(item_label(ControlsPage, ACTION_FIRE)).find("press a key"), std::string::npos);
    tap_key(KEY_F12);  // kept for screenshots: still waiting
    tap_key(KEY_Q);
    EXPECT_EQ(remembered_settings().controls.keys[ACTION_FIRE][0], KEY_Q);
    EXPECT_EQ(remembered_settings().controls.keys[ACTION_FIRE][1], 0);
    EXPECT_NE(file().find("keys_fire=q\n"), std::string::npos) << file();

    // Left for walking forward: turning left has no key, and says so.
    focus_on(ControlsPage, ACTION_WALK_FORWARD);
    press(KEY_ENTER, '\r');
    tap_key(KEY_LEFT);
    EXPECT_NE(std::string(item_label(ControlsPage, ACTION_TURN_LEFT)).find("NO KEY"), std::string::npos)
        << item_label(ControlsPage, ACTION_TURN_LEFT);
    EXPECT_EQ(remembered_settings().controls.keys[ACTION_WALK_FORWARD][0], KEY_UP) << "kept with an action keyless";
    press(KEY_ESC, 27);
    EXPECT_EQ(OptionsShown, ControlsPage) << "left the controls with an action keyless";

    focus_on(ControlsPage, ACTION_TURN_LEFT);
    press(KEY_ENTER, '\r');
    tap_key(KEY_ESC);  // cancels the wait
    EXPECT_EQ(OptionsShown, ControlsPage);
    press(KEY_ENTER, '\r');
    tap_key(KEY_A);
    EXPECT_EQ(remembered_settings().controls.keys[ACTION_WALK_FORWARD][0], KEY_LEFT);
    EXPECT_EQ(remembered_settings().controls.keys[ACTION_TURN_LEFT][0], KEY_A);
    EXPECT_NE(file().find("keys_turn_left=a\nbutton_turn_left=stick_left\nkeys_turn_right=right\n"
                          "button_turn_right=stick_right\nkeys_walk_forward=left\n"),
              std::string::npos)
        << file();

    focus_on(ControlsPage, CONTROLS_RESET);
    press(KEY_ENTER, '\r');
    EXPECT_EQ(std::memcmp(&remembered_settings().controls, &DEFAULT_CONTROLS, sizeof DEFAULT_CONTROLS), 0);
    press(KEY_ESC, 27);
    EXPECT_EQ(OptionsShown, HubPage);
}

// From the game, which waits under the options: the same world and time
// when the player comes back, at the speed chosen meanwhile; the game plays
// with the keys chosen, and the controller's fourth button opens the options.
TEST_F(OptionsOfTheGame, FromTheGameAndBackToItAsLeft)
{
    choose(MENU_PLAY);
    ASSERT_EQ(CurrentScene, SCENE_GAME);
    EXPECT_EQ(TickRate, TICKS_PER_SECOND);
    for (int i = 0; i < 30; ++i)
        current_scene().update(tick());
    current_scene().update(tick({keycode(KEY_F2)}));
    ASSERT_EQ(CurrentScene, SCENE_OPTIONS);
    const unsigned long long ticks = ThisGame.ticks;
    const Actor player = Actors[PLAYER_SLOT];
    EXPECT_EQ(TickRate, TICKS_PER_SECOND);
    press(KEY_ENTER, '\r');
    focus_on(OptionsPage, OPTIONS_SPEED);
    for (int i = 0; i < 3; ++i)
        press(KEY_LEFT, 0);
    press(KEY_ESC, 27);
    focus_on(HubPage, HUB_CONTROLS);
    press(KEY_ENTER, '\r');
    focus_on(ControlsPage, ACTION_WALK_FORWARD);
    press(KEY_ENTER, '\r');
    tap_key(KEY_W);
    press(KEY_ESC, 27);
    current_scene().update(tick({keycode(KEY_ESC, 27)}));

    ASSERT_EQ(CurrentScene, SCENE_GAME);
    EXPECT_EQ(TickRate, TICKS_PER_SECOND * 70 / 100);
    EXPECT_EQ(ThisGame.ticks, ticks);
    EXPECT_EQ(Actors[PLAYER_SLOT].x, player.x) << "a new world instead of the game left";
    for (int i = 0; i < 30; ++i)
        current_scene().update(tick({}, {KEY_W}));
    EXPECT_NE(Actors[PLAYER_SLOT].y, player.y) << "W did not walk";

    Stick = {0, 0, 1u << 3};
    current_scene().update(tick());
    EXPECT_EQ(CurrentScene, SCENE_GAME) << "the options button opens the options when it is let go";
    Stick = {0, 0, 0};
    current_scene().update(tick());
    EXPECT_EQ(CurrentScene, SCENE_OPTIONS);
    EXPECT_EQ(TickRate, TICKS_PER_SECOND);
    settle();
    Stick = {0, 0, 1u << 1};  // the second button goes back
    current_scene().update(tick());
    settle();
    Stick = {0, 0, 0};
    EXPECT_EQ(CurrentScene, SCENE_GAME);
}

// What the top line of the picture says in the next frame.
std::string Said;
void remember_note(const char *text, int y)
{
    if (y == NOTE_TOP_Y)
        Said = text;
}
std::string prompt_now()
{
    Said.clear();
    NoteDrawnHook = remember_note;
    current_scene().draw();
    NoteDrawnHook = nullptr;
    return Said;
}

// A DualSense's buttons, in the order its driver numbers them.
const PadLabels DUALSENSE = {{PAD_FAMILY_PLAYSTATION, true, true},
                             {PAD_CODE_SOUTH, PAD_CODE_EAST, PAD_CODE_NORTH, PAD_CODE_WEST, PAD_CODE_TL, PAD_CODE_TR,
                              PAD_CODE_TL2, PAD_CODE_TR2, PAD_CODE_SELECT, PAD_CODE_START, PAD_CODE_MODE,
                              PAD_CODE_THUMBL}};

// One press of the controller's buttons (bits from the first), held a tick
// and let go, then a few ticks more.
void tap_pad(unsigned buttons, int dpad_y = 0)
{
    Stick = {0, 0, buttons, 0, dpad_y};
    current_scene().update(tick());
    Stick = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        current_scene().update(tick());
}

// With the controller alone: the options button opens the hub, the D-pad
// and the first button reach the controls and the records, every prompt
// and control names the pad's own buttons (and the keys again after a key),
// a D-pad direction and the screenshot's partner are bound, and the second
// button goes back, page by page, to the menu.
TEST_F(OptionsOfTheGame, TheControllerAloneNamesItsButtonsOnEveryPage)
{
    Labels = DUALSENSE;
    ControllerLast = true;
    settle();
    EXPECT_EQ(prompt_now(), "Square: options");
    tap_pad(1u << 3);  // the options button, let go
    ASSERT_EQ(CurrentScene, SCENE_OPTIONS);
    EXPECT_EQ(OptionsShown, HubPage);
    EXPECT_EQ(prompt_now(), "Cross: choose  Circle: back");

    tap_pad(0, 127);  // the D-pad down: the controls
    tap_pad(1u);
    ASSERT_EQ(OptionsShown, ControlsPage);
    EXPECT_STREQ(item_label(ControlsPage, ACTION_FIRE), "Fire: Left Ctrl Right Ctrl / Cross");
    EXPECT_STREQ(item_label(ControlsPage, ACTION_MENU), "Menu: Esc / Circle");
    EXPECT_STREQ(item_label(ControlsPage, CONTROLS_SCREENSHOT), "Screenshot: F12 / Square + Cross");
    EXPECT_EQ(prompt_now(), "Cross: new key or button  Circle: back");

    // Turning left on the D-pad's left: the stick's left goes.
    tap_pad(1u);
    Stick = {0, 0, 0, -127, 0};
    current_scene().update(tick());
    Stick = {0, 0, 0};
    settle();
    EXPECT_EQ(remembered_settings().controls.pad[ACTION_TURN_LEFT], PAD_INPUT_DPAD_LEFT);
    EXPECT_STREQ(item_label(ControlsPage, ACTION_TURN_LEFT), "Turn left: Left / D-pad left");
    EXPECT_NE(file().find("button_turn_left=dpad_left\n"), std::string::npos) << file();

    // The screenshot with R1: only a button pairs with the options button.
    focus_on(ControlsPage, CONTROLS_SCREENSHOT);
    ControllerLast = true;
    tap_pad(1u);
    tap_pad(0, 127);  // a direction: still waiting
    EXPECT_STREQ(item_label(ControlsPage, CONTROLS_SCREENSHOT), "Screenshot: F12 / Square + a button");
    tap_pad(1u << 5);
    EXPECT_EQ(remembered_settings().controls.screenshot_pad, PAD_INPUT_BUTTON6);
    EXPECT_STREQ(item_label(ControlsPage, CONTROLS_SCREENSHOT), "Screenshot: F12 / Square + R1");
    EXPECT_NE(file().find("button_screenshot=button6\n"), std::string::npos) << file();

    // A key pressed: the prompts name the keys again.
    ControllerLast = false;
    press(KEY_UP, 0);
    EXPECT_EQ(prompt_now(), "Enter: new key or button  Esc: back");
    ControllerLast = true;

    tap_pad(1u << 1);  // back to the hub, on Controls
    ASSERT_EQ(OptionsShown, HubPage);
    tap_pad(0, 127);
    tap_pad(1u);
    ASSERT_EQ(OptionsShown, RecordsPage);
    EXPECT_STREQ(item_label(RecordsPage, 0), "Games started: 0");
    EXPECT_TRUE(RecordsPage->dialog[RECORDS_LINES - 1].flags & D_HIDDEN) << "a best at every speed shown";
    EXPECT_EQ(prompt_now(), "Circle: back");
    tap_pad(1u << 1);
    tap_pad(1u << 1);
    EXPECT_EQ(CurrentScene, SCENE_MENU);
    Labels = {};
    ControllerLast = false;
}

// The recorded games in the state folder, newest first: one that does not
// read says so and is not played; one watched from the first button, which
// ends the game that waited only when asked twice, and back to the list on
// the same row; one deleted when asked twice.
TEST_F(OptionsOfTheGame, ReplaysAreListedWatchedAndDeleted)
{
    const std::string state = make_scratch_dir("replays-state");
    ASSERT_EQ(setenv("XDG_STATE_HOME", state.c_str(), 1), 0);
    remember_setting(SETTING_RECORD_GAMES, 0);
    const std::string dir = state + "crystalcore/replays";
    ReplayWriter w;
    ASSERT_EQ(replay_writer_open(&w, dir.c_str(), 31), 0);
    for (int t = 0; t < 90; ++t)
        replay_writer_tick(&w, t < 40 ? 4u : 1u);
    ASSERT_EQ(replay_writer_end(&w, REPLAY_UNFINISHED, false, 0), 0);
    ASSERT_TRUE(write_file(dir + "/20000101-000000-seed-1.ccreplay", "not one"));

    choose(MENU_PLAY);  // a game that waits in the menu
    for (int i = 0; i < 10; ++i)
        current_scene().update(tick());
    press(KEY_ESC, 27);
    ASSERT_EQ(CurrentScene, SCENE_MENU);
    ASSERT_FALSE(new_world_due());

    press(KEY_F2, 0);
    focus_on(HubPage, HUB_REPLAYS);
    press(KEY_ENTER, '\r');
    ASSERT_EQ(OptionsShown, ReplaysPage);
    EXPECT_EQ(focused(ReplaysPage), REPLAYS_FIRST_ROW);
    EXPECT_NE(std::string(item_label(ReplaysPage, REPLAYS_FIRST_ROW)).find("        31  0:01.50 left"),
              std::string::npos)
        << item_label(ReplaysPage, REPLAYS_FIRST_ROW);
    EXPECT_NE(std::string(item_label(ReplaysPage, REPLAYS_FIRST_ROW + 1)).find("not a crystalcore replay"),
              std::string::npos)
        << item_label(ReplaysPage, REPLAYS_FIRST_ROW + 1);
    EXPECT_TRUE(ReplaysPage->dialog[REPLAYS_FIRST_ROW + 2].flags & D_HIDDEN);

    focus_on(ReplaysPage, REPLAYS_FIRST_ROW + 1);
    press(KEY_ENTER, '\r');
    EXPECT_EQ(CurrentScene, SCENE_OPTIONS);
    EXPECT_EQ(prompt_now(), "Cannot play: not a crystalcore replay");

    focus_on(ReplaysPage, REPLAYS_FIRST_ROW);
    press(KEY_ENTER, '\r');
    EXPECT_EQ(CurrentScene, SCENE_OPTIONS) << "watched over the waiting game without asking";
    EXPECT_FALSE(new_world_due());
    press(KEY_ENTER, '\r');
    ASSERT_EQ(CurrentScene, SCENE_REPLAY);
    for (int i = 0; i < 30; ++i)
        current_scene().update(tick());
    press(KEY_ESC, 27);
    ASSERT_EQ(CurrentScene, SCENE_OPTIONS);
    EXPECT_EQ(OptionsShown, ReplaysPage);
    EXPECT_EQ(focused(ReplaysPage), REPLAYS_FIRST_ROW);
    EXPECT_TRUE(new_world_due()) << "the waiting game lives on under another world";

    press(KEY_DEL, 0);
    EXPECT_EQ(read_file(dir + "/20000101-000000-seed-1.ccreplay").empty(), false) << "deleted unasked";
    press(KEY_DOWN, 0);  // another row: the question lapses
    press(KEY_DEL, 0);
    press(KEY_DEL, 0);
    EXPECT_TRUE(read_file(dir + "/20000101-000000-seed-1.ccreplay").empty()) << "not deleted";
    EXPECT_TRUE(ReplaysPage->dialog[REPLAYS_FIRST_ROW + 1].flags & D_HIDDEN);
    EXPECT_EQ(focused(ReplaysPage), REPLAYS_FIRST_ROW);
    EXPECT_EQ(prompt_now(), "Deleted");
    unsetenv("XDG_STATE_HOME");
}

}  // namespace

namespace {

// A seed entered on the worlds page, by keys and by the controller's D-pad
// alone: the digits come in from the right and Backspace takes one away;
// Up and Down step the digit at the cursor, Left moves it; Enter plays the
// world of that seed, which is the one in play after.
TEST_F(OptionsOfTheGame, ASeedEnteredPlaysItsWorld)
{
    press(KEY_F2, 0);
    ASSERT_EQ(OptionsShown, HubPage);
    focus_on(HubPage, HUB_RUNS);
    press(KEY_ENTER, '\r');
    ASSERT_EQ(OptionsShown, RunsPage);
    EXPECT_STREQ(item_label(RunsPage, RUNS_WORLD), "No world played yet");
    focus_on(RunsPage, RUNS_SEED);
    press(KEY_ENTER, '\r');
    EXPECT_STREQ(item_label(RunsPage, RUNS_SEED), "Seed 000000000[0]");
    for (const int d : {1, 2, 3, 4})
        press(KEY_0 + d, '0' + d);
    press(KEY_BACKSPACE, 8);
    EXPECT_STREQ(item_label(RunsPage, RUNS_SEED), "Seed 000000012[3]");
    tap_pad(0, -127);  // the D-pad up: 4
    tap_pad(0, -127);  // and 5
    press(KEY_LEFT, 0);
    press(KEY_DOWN, 0);  // 2 down to 1
    EXPECT_STREQ(item_label(RunsPage, RUNS_SEED), "Seed 00000001[1]5");
    EXPECT_EQ(CurrentScene, SCENE_OPTIONS) << "the digits chose an item";
    press(KEY_ENTER, '\r');
    ASSERT_EQ(CurrentScene, SCENE_GAME);
    WorldId world = {};
    ASSERT_TRUE(world_in_play(&world));
    EXPECT_EQ(world.seed, 115u);
    EXPECT_EQ(world.daily, 0u);
}

}  // namespace
