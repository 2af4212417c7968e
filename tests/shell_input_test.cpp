// The input door: what the player's controls make of a tick's keys and
// controller, and the machine read once a tick into the record (headless:
// the keyboard's events and buffer through the library's hooks).
#include "shell/display.h"
#include "shell/input.h"
#include "shell/pad.h"
#include "store/controls.h"
#include "support/headless.h"
#include "support/input.h"

#include <allegro.h>

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>

namespace {

// The actions a tick holds and the commands it gives under the default
// controls and under controls of the player's own.
TEST(InputDoor, TheControlsMakeActionsAndCommands)
{
    Controls moved = DEFAULT_CONTROLS;
    int robbed;
    ASSERT_EQ(bind_key(&moved, ACTION_FIRE, KEY_Q, &robbed), 0);
    ASSERT_EQ(bind_key(&moved, ACTION_MENU, KEY_BACKSPACE, &robbed), 0);
    ASSERT_EQ(bind_pad(&moved, ACTION_FRAME_RATE, PAD_INPUT_BUTTON6, &robbed), 0);
    // Fire on the D-pad's left: turning left keeps the stick's left alone.
    Controls dpad_fire = DEFAULT_CONTROLS;
    ASSERT_EQ(bind_pad(&dpad_fire, ACTION_FIRE, PAD_INPUT_DPAD_LEFT, &robbed), 0);

    struct Case {
        const char *name;
        const Controls &controls;
        TickInput raw;
        unsigned actions;
        unsigned commands;
    };
    auto presses = [](std::initializer_list<int> scancodes) {
        TickInput in = {};
        for (const int k : scancodes)
            ++in.key_presses[k];
        return in;
    };
    auto holds = [](std::initializer_list<int> scancodes) {
        TickInput in = {};
        for (const int k : scancodes)
            in.keys_held[k / 32] |= 1u << (k % 32);
        return in;
    };
    auto pad = [](unsigned held, unsigned pressed) {
        TickInput in = {};
        in.pad_held = held;
        in.pad_pressed = pressed;
        return in;
    };
    auto options_button = [](unsigned commands) {
        TickInput in = {};
        in.pad_commands = commands;
        return in;
    };
    const unsigned fire = 1u << ACTION_FIRE;
    const Case cases[] = {
        {"nothing", DEFAULT_CONTROLS, {}, 0, 0},
        {"Up held walks", DEFAULT_CONTROLS, holds({KEY_UP}), 1u << ACTION_WALK_FORWARD, 0},
        {"either Control fires", DEFAULT_CONTROLS, holds({KEY_RCONTROL}), fire, 0},
        {"a tap between ticks holds for one", DEFAULT_CONTROLS, presses({KEY_LCONTROL}), fire, 0},
        {"a held Escape is no command", DEFAULT_CONTROLS, holds({KEY_ESC}), 1u << ACTION_MENU, 0},
        {"Escape pressed", DEFAULT_CONTROLS, presses({KEY_ESC}), 1u << ACTION_MENU, COMMAND_MENU},
        {"F pressed", DEFAULT_CONTROLS, presses({KEY_F}), 1u << ACTION_FRAME_RATE, COMMAND_FRAME_RATE},
        {"F2 opens the options", DEFAULT_CONTROLS, presses({KEY_F2}), 0, COMMAND_OPTIONS},
        {"F12 takes a screenshot", DEFAULT_CONTROLS, presses({KEY_F12}), 0, COMMAND_SCREENSHOT},
        {"the stick and the first button", DEFAULT_CONTROLS, pad(PAD_LEFT | PAD_BUTTON1, 0),
         1u << ACTION_TURN_LEFT | fire, 0},
        {"the second button pressed", DEFAULT_CONTROLS, pad(PAD_BUTTON2, PAD_BUTTON2), 1u << ACTION_MENU, COMMAND_MENU},
        {"the options button pressed gives nothing yet", DEFAULT_CONTROLS, pad(PAD_BUTTON4, PAD_BUTTON4), 0, 0},
        {"the options button let go", DEFAULT_CONTROLS, options_button(COMMAND_OPTIONS), 0, COMMAND_OPTIONS},
        {"the options button's pair", DEFAULT_CONTROLS, options_button(COMMAND_SCREENSHOT), 0, COMMAND_SCREENSHOT},
        {"the D-pad walks as the stick does", DEFAULT_CONTROLS, pad(PAD_DPAD_UP | PAD_DPAD_RIGHT, PAD_DPAD_UP),
         1u << ACTION_WALK_FORWARD | 1u << ACTION_TURN_RIGHT, 0},
        {"the D-pad and the stick together", DEFAULT_CONTROLS, pad(PAD_DPAD_LEFT | PAD_LEFT, 0), 1u << ACTION_TURN_LEFT,
         0},
        {"a D-pad direction of its own", dpad_fire, pad(PAD_DPAD_LEFT, PAD_DPAD_LEFT), fire, 0},
        {"the stick's left still turns", dpad_fire, pad(PAD_LEFT, 0), 1u << ACTION_TURN_LEFT, 0},
        {"a button held is no command", DEFAULT_CONTROLS, pad(PAD_BUTTON3, 0), 1u << ACTION_FRAME_RATE, 0},
        {"Q fires once bound", moved, holds({KEY_Q}), fire, 0},
        {"Control no longer fires", moved, holds({KEY_LCONTROL}), 0, 0},
        {"Backspace is the menu's", moved, presses({KEY_BACKSPACE}), 1u << ACTION_MENU, COMMAND_MENU},
        {"Escape is no one's", moved, presses({KEY_ESC}), 0, 0},
        {"the sixth button shows the frame rate", moved, pad(PAD_BUTTON6, PAD_BUTTON6), 1u << ACTION_FRAME_RATE,
         COMMAND_FRAME_RATE},
    };
    for (const Case &c : cases) {
        TickInput in = c.raw;
        bind_controls(&in, c.controls);
        EXPECT_EQ(in.actions_held, c.actions) << c.name;
        EXPECT_EQ(in.commands, c.commands) << c.name;
    }
}

// Each press counts: F twice in one tick is two commands, a key and the
// button of one command add up.
TEST(InputDoor, EveryPressOfACommandCounts)
{
    TickInput in = {};
    in.key_presses[KEY_F] = 2;
    in.pad_pressed = PAD_BUTTON3;
    bind_controls(&in, DEFAULT_CONTROLS);
    EXPECT_EQ(command_presses(in, COMMAND_FRAME_RATE), 3);
    EXPECT_EQ(command_presses(in, COMMAND_MENU), 0);
    EXPECT_TRUE(key_down(in, KEY_F));
    EXPECT_FALSE(key_down(in, KEY_G));
}

// The keyboard's buffer as the library's hooks hand it over.
std::deque<int> Buffer;
int buffered()
{
    return Buffer.empty() ? 0 : 1;
}
int next_buffered()
{
    const int k = Buffer.front();
    Buffer.pop_front();
    return k;
}

// A press and its release, as the library's keyboard reports them.
void tap(int scancode, int character)
{
    keyboard_lowlevel_callback(scancode);
    keyboard_lowlevel_callback(scancode | 0x80);
    Buffer.push_back(scancode << 8 | character);
}

class DoorReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_headless_allegro(32);
        install_keyboard_hooks(buffered, next_buffered);
        install_input();
        Buffer.clear();
        use_controls(DEFAULT_CONTROLS);
        TickInput drained;
        read_tick_input(&drained);
    }
    void TearDown() override
    {
        install_keyboard_hooks(nullptr, nullptr);
        keyboard_lowlevel_callback = nullptr;
        mouse_callback = nullptr;
        ReadPad = read_first_controller;
    }
    static TickInput read()
    {
        TickInput in;
        read_tick_input(&in);
        return in;
    }
};

// The keys typed reach the record in their order, without the fixed
// commands' keys, which give their commands; each press counts once.
TEST_F(DoorReading, TypedKeysInOrderAndTheFixedCommandsApart)
{
    tap(KEY_A, 'a');
    tap(KEY_F12, 0);
    tap(KEY_ENTER, '\r');
    tap(KEY_F2, 0);
    tap(KEY_A, 'a');
    const TickInput in = read();
    ASSERT_EQ(in.typed_count, 3);
    EXPECT_EQ(in.typed[0], KEY_A << 8 | 'a');
    EXPECT_EQ(in.typed[1], KEY_ENTER << 8 | '\r');
    EXPECT_EQ(in.typed[2], KEY_A << 8 | 'a');
    EXPECT_EQ(in.key_presses[KEY_A], 2);
    EXPECT_EQ(in.commands, static_cast<unsigned>(COMMAND_SCREENSHOT | COMMAND_OPTIONS));
    const TickInput next = read();
    EXPECT_EQ(next.typed_count, 0) << "read twice";
    EXPECT_EQ(next.commands, 0u) << "given twice";
}

// A key held by the keyboard's repeat gives its command once; let go and
// pressed again, once more.
TEST_F(DoorReading, AHeldKeyGivesItsCommandOnce)
{
    // The library marks key[] before it calls the callback.
    key[KEY_ESC] = -1;
    keyboard_lowlevel_callback(KEY_ESC);
    EXPECT_EQ(read().commands, static_cast<unsigned>(COMMAND_MENU));
    for (int repeat = 0; repeat < 3; ++repeat) {
        keyboard_lowlevel_callback(KEY_ESC);
        EXPECT_EQ(read().commands, 0u) << "repeat " << repeat;
    }
    key[KEY_ESC] = 0;
    keyboard_lowlevel_callback(KEY_ESC | 0x80);
    key[KEY_ESC] = -1;
    keyboard_lowlevel_callback(KEY_ESC);
    EXPECT_EQ(read().commands, static_cast<unsigned>(COMMAND_MENU));
    key[KEY_ESC] = 0;
    keyboard_lowlevel_callback(KEY_ESC | 0x80);
}

// The close button and a lost focus reach one record each; a focus that came
// back before the tick is no loss, and without the focus the controller is
// another program's: nothing of it is read.
TEST_F(DoorReading, TheWindowsNewsOnceAndNoControllerWithoutTheFocus)
{
    on_close_button();
    EXPECT_TRUE(read().close);
    EXPECT_FALSE(read().close);

    on_focus_out();
    on_focus_in();
    EXPECT_FALSE(read().focus_lost) << "lost and back is no loss";

    ReadPad = [] { return PadReading{-127, 0, 1u}; };  // the stick hard left, the first button
    on_focus_out();
    const TickInput unfocused = read();
    EXPECT_TRUE(unfocused.focus_lost);
    EXPECT_EQ(unfocused.pad_held, 0u) << "the controller was read without the focus";
    on_focus_in();
    read();  // the stick at rest is found first
    ReadPad = [] { return PadReading{0, 0, 0u}; };
    read();
    ReadPad = [] { return PadReading{-127, 0, 1u}; };
    const TickInput focused = read();
    EXPECT_EQ(focused.pad_held, static_cast<unsigned>(PAD_LEFT | PAD_BUTTON1));
    EXPECT_EQ(focused.actions_held, (1u << ACTION_TURN_LEFT) | (1u << ACTION_FIRE));
}

// The prompts follow the device the player used last, from the tick of its
// press: a button or a push of the stick or the D-pad, or a key or a click.
TEST_F(DoorReading, TheDeviceUsedLastIsTheOneOfTheLastPress)
{
    on_focus_in();
    ReadPad = [] { return PadReading{0, 0, 0u, 0, 0}; };
    EXPECT_FALSE(read().controller_last) << "no controller in sight";
    ReadPad = [] { return PadReading{0, 0, 1u, 0, 0}; };  // the first button
    EXPECT_TRUE(read().controller_last);
    tap(KEY_A, 'a');
    EXPECT_FALSE(read().controller_last) << "a key after the button, the button still held";
    EXPECT_FALSE(read().controller_last) << "the button held is no new press";
    ReadPad = [] { return PadReading{0, 0, 0u, 0, 127}; };  // the D-pad down
    EXPECT_TRUE(read().controller_last);
    tap(KEY_B, 'b');
    ReadPad = [] { return PadReading{0, 0, 2u, 0, 127}; };  // and the second button, in one tick
    EXPECT_TRUE(read().controller_last) << "a key and a button in one tick: the button was read";
}

}  // namespace
