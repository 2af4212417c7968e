// The player's controls: the settings file's lines for the keys, the buttons
// and the speed, and the rules of changing a binding in the options.
#include "store/controls.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The controls with `changes` applied to the defaults: {action, key1, key2}.
struct KeysChange {
    int action;
    int first, second;
};
Controls with_keys(std::initializer_list<KeysChange> changes, std::initializer_list<std::pair<int, int>> pads = {})
{
    Controls c = DEFAULT_CONTROLS;
    for (const KeysChange &k : changes) {
        c.keys[k.action][0] = k.first;
        c.keys[k.action][1] = k.second;
    }
    for (const auto &p : pads)
        c.pad[p.first] = p.second;
    return c;
}

Controls with_partner(int input)
{
    Controls c = DEFAULT_CONTROLS;
    c.screenshot_pad = input;
    return c;
}

std::string describe(const Controls &c)
{
    std::string out;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        char keys[64];
        format_keys(c, a, keys, sizeof keys);
        const char *pad = pad_file_name(c.pad[a]);
        out += std::string(action_file_name(a)) + "=" + keys + "/" + (pad ? pad : "none") + " ";
    }
    const char *partner = pad_file_name(c.screenshot_pad);
    return out + "screenshot=" + (partner ? partner : "none");
}

TEST(ControlsLines, EachBindingAndSpeedLineIsTakenOrRefusedWhole)
{
    struct Case {
        const char *bytes;
        Controls expected;
        int speed;
        int bad;
    };
    const Case cases[] = {
        {"game_speed=70\n", DEFAULT_CONTROLS, 70, 0},
        {"game_speed=50\n", DEFAULT_CONTROLS, 50, 0},
        {"game_speed=75\n", DEFAULT_CONTROLS, 100, 1},   // not a step
        {"game_speed=40\n", DEFAULT_CONTROLS, 100, 1},   // too slow
        {"game_speed=110\n", DEFAULT_CONTROLS, 100, 1},  // faster than the game
        {"keys_fire=space\n", with_keys({{ACTION_FIRE, KEY_SPACE, 0}}), 100, 0},
        {"KEYS_FIRE = A  LShift\n", with_keys({{ACTION_FIRE, KEY_A, KEY_LSHIFT}}), 100, 0},
        {"keys_fire=f12\n", DEFAULT_CONTROLS, 100, 1},  // the screenshot's
        {"keys_fire=f2\n", DEFAULT_CONTROLS, 100, 1},   // the options'
        {"keys_fire=trigger\n", DEFAULT_CONTROLS, 100, 1},
        {"keys_fire=a a\n", DEFAULT_CONTROLS, 100, 1},
        {"keys_fire=a b c\n", DEFAULT_CONTROLS, 100, 1},
        {"keys_fire=\n", DEFAULT_CONTROLS, 100, 1},
        {"keys_jump=a\n", DEFAULT_CONTROLS, 100, 1},
        // Two actions may swap their keys, in either order of the lines.
        {"keys_turn_left=right\nkeys_turn_right=left\n",
         with_keys({{ACTION_TURN_LEFT, KEY_RIGHT, 0}, {ACTION_TURN_RIGHT, KEY_LEFT, 0}}), 100, 0},
        // A key named by two lines: the second is refused.
        {"keys_fire=a\nkeys_turn_left=a\n", with_keys({{ACTION_FIRE, KEY_A, 0}}), 100, 1},
        // A key taken from an action no line names leaves it its other key...
        {"keys_walk_forward=lcontrol\n",
         with_keys({{ACTION_WALK_FORWARD, KEY_LCONTROL, 0}, {ACTION_FIRE, KEY_RCONTROL, 0}}), 100, 0},
        // ...but never none: then the keys lines are all refused.
        {"keys_fire=left\nmusic=off\n", DEFAULT_CONTROLS, 100, 1},
        {"keys_fire=left\nkeys_turn_left=q\n", with_keys({{ACTION_FIRE, KEY_LEFT, 0}, {ACTION_TURN_LEFT, KEY_Q, 0}}),
         100, 0},
        {"button_fire=button2\n", with_keys({}, {{ACTION_FIRE, PAD_INPUT_BUTTON2}, {ACTION_MENU, PAD_INPUT_NONE}}), 100,
         0},
        {"button_fire=none\n", with_keys({}, {{ACTION_FIRE, PAD_INPUT_NONE}}), 100, 0},
        {"button_fire=button4\n", DEFAULT_CONTROLS, 100, 1},  // the options'
        {"button_fire=trigger\n", DEFAULT_CONTROLS, 100, 1},
        {"button_fire=button13\n", DEFAULT_CONTROLS, 100, 1},
        {"button_fire=button12\n", with_keys({}, {{ACTION_FIRE, PAD_INPUT_BUTTON12}}), 100, 0},
        {"button_turn_left=dpad_left\n", with_keys({}, {{ACTION_TURN_LEFT, PAD_INPUT_DPAD_LEFT}}), 100, 0},
        {"button_walk_forward=DPad_Up\n", with_keys({}, {{ACTION_WALK_FORWARD, PAD_INPUT_DPAD_UP}}), 100, 0},
        // The screenshot's partner: any button but the options' own, or none.
        {"button_screenshot=button6\n", with_partner(PAD_INPUT_BUTTON6), 100, 0},
        {"button_screenshot=none\n", with_partner(PAD_INPUT_NONE), 100, 0},
        {"button_screenshot=button4\n", DEFAULT_CONTROLS, 100, 1},
        {"button_screenshot=stick_up\n", DEFAULT_CONTROLS, 100, 1},
        {"button_screenshot=dpad_down\n", DEFAULT_CONTROLS, 100, 1},
    };
    for (const Case &c : cases) {
        Settings s = DEFAULT_SETTINGS;
        const int bad = parse_settings(reinterpret_cast<const unsigned char *>(c.bytes), std::strlen(c.bytes), &s);
        EXPECT_EQ(describe(s.controls), describe(c.expected)) << c.bytes;
        EXPECT_EQ(s.game_speed, c.speed) << c.bytes;
        EXPECT_EQ(bad, c.bad) << c.bytes;
    }
}

// What the options keep (keys swapped, a button moved, a slower game) is
// written and read back the same.
TEST(ControlsLines, TheWritersControlsReadBack)
{
    Settings s = DEFAULT_SETTINGS;
    s.game_speed = 60;
    s.controls = with_keys({{ACTION_TURN_LEFT, KEY_RIGHT, 0},
                            {ACTION_TURN_RIGHT, KEY_LEFT, KEY_D},
                            {ACTION_FIRE, KEY_SPACE, KEY_RCONTROL},
                            {ACTION_MENU, KEY_Q, 0}},
                           {{ACTION_FIRE, PAD_INPUT_BUTTON5},
                            {ACTION_FRAME_RATE, PAD_INPUT_NONE},
                            {ACTION_TURN_RIGHT, PAD_INPUT_DPAD_RIGHT}});
    s.controls.screenshot_pad = PAD_INPUT_BUTTON11;
    char text[SETTINGS_FILE_MAX];
    const std::size_t n = format_settings(s, text, sizeof text);
    ASSERT_GT(n, 0u);
    Settings back = DEFAULT_SETTINGS;
    EXPECT_EQ(parse_settings(reinterpret_cast<const unsigned char *>(text), n, &back), 0) << text;
    EXPECT_EQ(describe(back.controls), describe(s.controls)) << text;
    EXPECT_EQ(back.game_speed, 60);
}

TEST(KeyNames, EveryNamedScancodeReadsBackAndNoNameIsTwice)
{
    int named = 0;
    for (int sc = 0; sc < KEY_MAX; ++sc) {
        const char *name = key_file_name(sc);
        if (!name)
            continue;
        ++named;
        EXPECT_EQ(key_from_name(name, std::strlen(name)), sc) << name;
    }
    EXPECT_GT(named, 100);
    // The names are the library's keys, whatever the keyboard's layout.
    const std::pair<int, const char *> known[] = {{KEY_A, "a"},
                                                  {KEY_0, "0"},
                                                  {KEY_F1, "f1"},
                                                  {KEY_ESC, "escape"},
                                                  {KEY_SPACE, "space"},
                                                  {KEY_LEFT, "left"},
                                                  {KEY_ENTER_PAD, "pad_enter"},
                                                  {KEY_LCONTROL, "lcontrol"},
                                                  {KEY_CAPSLOCK, "capslock"}};
    for (const auto &k : known)
        EXPECT_STREQ(key_file_name(k.first), k.second);
    EXPECT_EQ(key_from_name("LControl", 8), KEY_LCONTROL);
    EXPECT_EQ(key_from_name("lcontro", 7), 0);
    EXPECT_EQ(key_file_name(KEY_MAX), nullptr);
    EXPECT_EQ(key_file_name(-1), nullptr);
}

TEST(Rebinding, AKeyMovesToTheChosenActionAndTheOtherShowsItsLoss)
{
    Controls c = DEFAULT_CONTROLS;
    int robbed = 0;
    // Right for turning left: turning right has no key now, and says so.
    ASSERT_EQ(bind_key(&c, ACTION_TURN_LEFT, KEY_RIGHT, &robbed), 0);
    EXPECT_EQ(robbed, ACTION_TURN_RIGHT);
    EXPECT_EQ(action_of_key(c, KEY_RIGHT), ACTION_TURN_LEFT);
    EXPECT_EQ(action_of_key(c, KEY_LEFT), -1);
    EXPECT_EQ(action_without_key(c), ACTION_TURN_RIGHT);
    ASSERT_EQ(bind_key(&c, ACTION_TURN_RIGHT, KEY_LEFT, &robbed), 0);
    EXPECT_EQ(robbed, -1);
    EXPECT_EQ(action_without_key(c), -1);

    // Taking one of fire's two keys leaves it the other; the new key replaces
    // both of the chosen action's.
    ASSERT_EQ(bind_key(&c, ACTION_WALK_FORWARD, KEY_RCONTROL, &robbed), 0);
    EXPECT_EQ(robbed, ACTION_FIRE);
    EXPECT_EQ(c.keys[ACTION_FIRE][0], KEY_LCONTROL);
    EXPECT_EQ(c.keys[ACTION_FIRE][1], 0);
    ASSERT_EQ(bind_key(&c, ACTION_FIRE, KEY_SPACE, &robbed), 0);
    EXPECT_EQ(key_count(c, ACTION_FIRE), 1);
    EXPECT_EQ(action_of_key(c, KEY_LCONTROL), -1);

    // A key already the action's own stays, and robs nobody.
    ASSERT_EQ(bind_key(&c, ACTION_FIRE, KEY_SPACE, &robbed), 0);
    EXPECT_EQ(robbed, -1);
}

TEST(Rebinding, KeysAndButtonsTheGameKeepsCannotBeBound)
{
    const int refused[] = {KEY_F2, KEY_F12, 0, -3, KEY_MAX, 200, 107 /* no key there */};
    for (int sc : refused) {
        Controls c = DEFAULT_CONTROLS;
        int robbed = 0;
        EXPECT_EQ(bind_key(&c, ACTION_FIRE, sc, &robbed), -1) << sc;
        EXPECT_EQ(std::memcmp(&c, &DEFAULT_CONTROLS, sizeof c), 0) << sc;
    }
    Controls c = DEFAULT_CONTROLS;
    int robbed = 0;
    EXPECT_EQ(bind_pad(&c, ACTION_FIRE, PAD_INPUT_OPTIONS, &robbed), -1);
    EXPECT_EQ(bind_pad(&c, ACTION_FIRE, PAD_INPUT_COUNT, &robbed), -1);
    EXPECT_EQ(bind_screenshot_pad(&c, PAD_INPUT_OPTIONS), -1);
    EXPECT_EQ(bind_screenshot_pad(&c, PAD_INPUT_DPAD_UP), -1);
    EXPECT_EQ(std::memcmp(&c, &DEFAULT_CONTROLS, sizeof c), 0);
    // The partner may be an action's button too: the pair is the options button held.
    ASSERT_EQ(bind_screenshot_pad(&c, PAD_INPUT_BUTTON3), 0);
    EXPECT_EQ(c.pad[ACTION_FRAME_RATE], PAD_INPUT_BUTTON3);
    EXPECT_EQ(bind_key(&c, ACTION_COUNT, KEY_A, &robbed), -1);
    // A button moves as a key does, and may leave the other action none.
    ASSERT_EQ(bind_pad(&c, ACTION_FIRE, PAD_INPUT_BUTTON3, &robbed), 0);
    EXPECT_EQ(robbed, ACTION_FRAME_RATE);
    EXPECT_EQ(c.pad[ACTION_FRAME_RATE], PAD_INPUT_NONE);
}

// Controls with an action left without a key are not kept: the settings and
// their file keep the last whole ones; a reset keeps the defaults.
TEST(Rebinding, OnlyControlsWithAKeyForEveryActionAreKept)
{
    char dir[] = "/tmp/crystalcore-controls-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir, 1), 0);
    load_remembered_settings();

    Controls c = DEFAULT_CONTROLS;
    int robbed;
    ASSERT_EQ(bind_key(&c, ACTION_FIRE, KEY_Q, &robbed), 0);
    EXPECT_EQ(remember_controls(c), 0);
    ASSERT_EQ(bind_key(&c, ACTION_MENU, KEY_Q, &robbed), 0);  // fire has none now
    EXPECT_EQ(remember_controls(c), -1);
    EXPECT_EQ(remembered_settings().controls.keys[ACTION_FIRE][0], KEY_Q);

    load_remembered_settings();
    EXPECT_EQ(remembered_settings().controls.keys[ACTION_FIRE][0], KEY_Q);
    EXPECT_EQ(action_of_key(remembered_settings().controls, KEY_ESC), ACTION_MENU);

    EXPECT_EQ(remember_controls(DEFAULT_CONTROLS), 0);
    load_remembered_settings();
    EXPECT_EQ(describe(remembered_settings().controls), describe(DEFAULT_CONTROLS));

    const std::string file = std::string(dir) + "/crystalcore/settings";
    std::remove(file.c_str());
    rmdir((std::string(dir) + "/crystalcore").c_str());
    rmdir(dir);
    unsetenv("XDG_CONFIG_HOME");
    load_remembered_settings();
}

}  // namespace
