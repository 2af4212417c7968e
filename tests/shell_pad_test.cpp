// The game controller: what a reading of the stick and buttons holds and
// presses, and a game played through the controller against the same game
// played on the keyboard.
#include "actors/actors.h"
#include "game/game_internal.h"
#include "shell/input.h"
#include "shell/pad.h"
#include "support/headless.h"
#include "support/input.h"
#include "tools/replay/replay.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cstdint>
#include <vector>

namespace {

// A controller whose stick has rested at its centre once, as after start-up.
PadState resting()
{
    PadState pad = {};
    step_pad(&pad, {0, 0, 0});
    return pad;
}

PadState after(std::vector<PadReading> readings)
{
    PadState pad = resting();
    for (const PadReading &r : readings)
        step_pad(&pad, r);
    return pad;
}

TEST(PadTest, TheStickHoldsADirectionOnlyBeyondTheDeadZone)
{
    struct Case {
        int x, y;
        unsigned held;
    };
    const Case cases[] = {
        {0, 0, 0},
        {PAD_DEAD_ZONE, -PAD_DEAD_ZONE, 0},  // a resting stick's drift
        {-PAD_DEAD_ZONE - 1, 0, PAD_LEFT},
        {PAD_DEAD_ZONE + 1, 0, PAD_RIGHT},
        {0, -127, PAD_UP},
        {0, 127, PAD_DOWN},
        {-127, -127, PAD_LEFT | PAD_UP},
        {127, 127, PAD_RIGHT | PAD_DOWN},
        {-20, 30, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(after({{c.x, c.y, 0}}).held, c.held) << c.x << "," << c.y;
}

TEST(PadTest, AHeldButtonIsOnePress)
{
    const PadReading none = {0, 0, 0}, first = {0, 0, 1}, second = {0, 0, 2}, both = {0, 0, 3};
    EXPECT_EQ(after({first}).pressed, PAD_BUTTON1);
    EXPECT_EQ(after({first, first}).pressed, 0u);
    EXPECT_EQ(after({first, first}).held, PAD_BUTTON1);
    EXPECT_EQ(after({first, none, first}).pressed, PAD_BUTTON1);
    EXPECT_EQ(after({first, both}).pressed, PAD_BUTTON2);
    EXPECT_EQ(after({second, {0, 0, 4}}).pressed, PAD_BUTTON3);
    EXPECT_EQ(after({{0, 0, 1u << 3}}).held, PAD_BUTTON4);
    EXPECT_EQ(after({{0, 0, 1u << 7}}).held, PAD_BUTTON8);
    EXPECT_EQ(after({{0, 0, 1u << 11}}).held, PAD_BUTTON12);
    EXPECT_EQ(after({{0, 0, 1u << 12}}).held, PAD_OTHER_BUTTON);
    EXPECT_EQ(after({{0, 0, 1u << 31}}).held, PAD_OTHER_BUTTON);
}

// The D-pad holds its own directions, apart from the stick's, with no dead
// zone to wait for and nothing to centre: a D-pad held from the start holds.
// Held, it repeats as the stick does, and the menus take either alike.
TEST(PadTest, TheDpadHoldsDirectionsOfItsOwn)
{
    struct Case {
        PadReading reading;
        unsigned held;
    };
    const Case cases[] = {
        {{0, 0, 0, -127, 0}, PAD_DPAD_LEFT},
        {{0, 0, 0, 127, 127}, PAD_DPAD_RIGHT | PAD_DPAD_DOWN},
        {{0, 0, 0, 0, -127}, PAD_DPAD_UP},
        {{-127, 0, 0, 0, 127}, PAD_LEFT | PAD_DPAD_DOWN},
        {{0, 0, 0, 30, -30}, 0},  // half a hat is no direction
    };
    for (const Case &c : cases) {
        PadState pad = {};
        step_pad(&pad, c.reading);
        EXPECT_EQ(pad.held & PAD_DPAD, c.held & PAD_DPAD) << "held from the start";
        EXPECT_EQ(after({c.reading}).held, c.held) << c.reading.dpad_x << "," << c.reading.dpad_y;
    }
    PadState pad = resting();
    std::vector<int> repeat_ticks;
    for (int t = 0; t <= PAD_REPEAT_DELAY; ++t) {
        step_pad(&pad, {0, 0, 0, 0, 127});
        if (pad.repeats & PAD_DPAD_DOWN)
            repeat_ticks.push_back(t);
    }
    EXPECT_EQ(repeat_ticks, (std::vector<int>{0, PAD_REPEAT_DELAY}));
    EXPECT_EQ(stick_or_dpad(PAD_DPAD_DOWN | PAD_BUTTON1), static_cast<unsigned>(PAD_DOWN));
    EXPECT_EQ(stick_or_dpad(PAD_LEFT | PAD_DPAD_UP), static_cast<unsigned>(PAD_LEFT | PAD_UP));
}

// The options button gives the options when it is let go, unless its
// partner was pressed while it was held: that is the screenshot, and the
// partner's press is the pair's alone, not an action's, until it is let go.
TEST(PadTest, TheOptionsButtonAloneOrWithItsPartner)
{
    const unsigned options = 1u << (PAD_INPUT_OPTIONS - PAD_INPUT_BUTTON1);
    const unsigned first = 1u;
    struct Step {
        unsigned buttons;
        unsigned commands, held;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"pressed and let go",
         {{options, 0, PAD_BUTTON4}, {options, 0, PAD_BUTTON4}, {0, COMMAND_OPTIONS, 0}, {0, 0, 0}}},
        {"the partner pressed while held",
         {{options, 0, PAD_BUTTON4},
          {options | first, COMMAND_SCREENSHOT, PAD_BUTTON4},
          {options | first, 0, PAD_BUTTON4},
          {first, 0, 0},  // the options button let go: no options
          {0, 0, 0},
          {first, 0, PAD_BUTTON1}}},  // the partner is free again
        {"both in one update", {{options | first, COMMAND_SCREENSHOT, PAD_BUTTON4}, {0, 0, 0}}},
        {"the partner first, then the options button",
         {{first, 0, PAD_BUTTON1},
          {first | options, 0, PAD_BUTTON1 | PAD_BUTTON4},
          {first, COMMAND_OPTIONS, PAD_BUTTON1}}},
        {"another button while held",
         {{options, 0, PAD_BUTTON4}, {options | 2u, 0, PAD_BUTTON4 | PAD_BUTTON2}, {0, COMMAND_OPTIONS, 0}}},
    };
    for (const Case &c : cases) {
        PadState pad = resting();
        pad.partner = PAD_BUTTON1;
        int step = 0;
        for (const Step &s : c.steps) {
            step_pad(&pad, {0, 0, s.buttons});
            EXPECT_EQ(pad.commands, s.commands) << c.what << ", step " << step;
            EXPECT_EQ(pad.held, s.held) << c.what << ", step " << step;
            ++step;
        }
    }
    // The button that opened a scene, held back there, gives nothing when let go.
    PadState pad = resting();
    step_pad(&pad, {0, 0, options});
    hold_back_buttons(&pad);
    step_pad(&pad, {0, 0, 0});
    EXPECT_EQ(pad.commands, 0u);
}

// A stick that is off-centre from the very first reading holds nothing, in
// any direction, until it has once come inside the dead zone; buttons are
// not held back meanwhile.
TEST(PadTest, AStickOffCentreFromTheStartHoldsNothingUntilCentred)
{
    struct Case {
        const char *what;
        std::vector<PadReading> readings;
        std::vector<unsigned> held;  // after each reading
    };
    const PadReading tilted = {90, 0, 0}, tilted_more = {127, -90, 0}, rest = {0, 0, 0}, near_rest = {30, -40, 0};
    const Case cases[] = {
        {"tilted from the start, for good", {tilted, tilted, tilted_more}, {0, 0, 0}},
        {"tilted, then centred, then pushed", {tilted, rest, tilted}, {0, 0, PAD_RIGHT}},
        {"inside the dead zone counts as centred", {tilted_more, near_rest, tilted_more}, {0, 0, PAD_RIGHT | PAD_UP}},
        {"a button while tilted still presses", {{90, 0, 1}, {90, 0, 1}}, {PAD_BUTTON1, PAD_BUTTON1}},
        {"centred from the start pushes at once", {rest, tilted}, {0, PAD_RIGHT}},
        {"centred once stays trusted",
         {rest, tilted, tilted_more, tilted},
         {0, PAD_RIGHT, PAD_RIGHT | PAD_UP, PAD_RIGHT}},
    };
    for (const Case &c : cases) {
        PadState pad = {};
        std::vector<unsigned> held;
        for (const PadReading &r : c.readings) {
            step_pad(&pad, r);
            held.push_back(pad.held);
        }
        EXPECT_EQ(held, c.held) << c.what;
    }
    // The first press of a stick that came to rest counts as a press and repeats from there.
    PadState pad = {};
    step_pad(&pad, tilted);
    EXPECT_EQ(pad.repeats, 0u);
    step_pad(&pad, rest);
    step_pad(&pad, tilted);
    EXPECT_EQ(pad.pressed, static_cast<unsigned>(PAD_RIGHT));
    EXPECT_EQ(pad.repeats, static_cast<unsigned>(PAD_RIGHT));
}

// The button that chose Play is held back when the game starts: it fires only
// after it has been let go and pressed again; directions are not held back.
TEST(PadTest, AButtonHeldBackCountsAgainOnceLetGo)
{
    PadState pad = resting();
    step_pad(&pad, {0, -127, 1});
    ASSERT_EQ(pad.held, static_cast<unsigned>(PAD_UP | PAD_BUTTON1));
    hold_back_buttons(&pad);
    EXPECT_EQ(pad.held, static_cast<unsigned>(PAD_UP));

    struct Step {
        PadReading reading;
        unsigned held, pressed;
    };
    const Step steps[] = {
        {{0, -127, 1}, PAD_UP, 0},                          // still down: no shot
        {{0, -127, 3}, PAD_UP | PAD_BUTTON2, PAD_BUTTON2},  // another button is free
        {{0, -127, 2}, PAD_UP | PAD_BUTTON2, 0},            // let go
        {{0, -127, 3}, PAD_UP | PAD_BUTTON1 | PAD_BUTTON2, PAD_BUTTON1},
    };
    for (const Step &s : steps) {
        step_pad(&pad, s.reading);
        EXPECT_EQ(pad.held, s.held) << s.reading.buttons;
        EXPECT_EQ(pad.pressed, s.pressed) << s.reading.buttons;
    }
}

// A direction held in the menu repeats after a delay, at a steady interval,
// and a change of direction starts over.
TEST(PadTest, AHeldDirectionRepeatsAfterADelay)
{
    PadState pad = resting();
    std::vector<int> repeat_ticks;
    for (int t = 0; t < 60; ++t) {
        step_pad(&pad, {0, 127, 0});
        if (pad.repeats & PAD_DOWN)
            repeat_ticks.push_back(t);
    }
    std::vector<int> expected = {0};
    for (int t = PAD_REPEAT_DELAY; t < 60; t += PAD_REPEAT_INTERVAL)
        expected.push_back(t);
    EXPECT_EQ(repeat_ticks, expected);

    step_pad(&pad, {0, -127, 0});
    EXPECT_EQ(pad.repeats, static_cast<unsigned>(PAD_UP));
    step_pad(&pad, {0, -127, 0});
    EXPECT_EQ(pad.repeats, 0u);
}

// Headless there is no controller: the state stays clear and the game reads
// the keyboard alone.
TEST(PadTest, WithoutAControllerNothingIsHeld)
{
    start_headless_allegro(32);
    TickInput in = {};
    for (int t = 0; t < 3; ++t)
        read_tick_input(&in);
    EXPECT_EQ(in.pad_held, 0u);
    EXPECT_EQ(in.pad_pressed, 0u);
    EXPECT_EQ(held_keys(in), 0u);
}

TEST(PadTest, TheControllerHoldsTheGamesKeys)
{
    struct Case {
        unsigned pad;
        unsigned keys;
    };
    const Case cases[] = {
        {PAD_LEFT, HELD_LEFT},
        {PAD_RIGHT, HELD_RIGHT},
        {PAD_UP, HELD_UP},
        {PAD_DOWN, HELD_DOWN},
        {PAD_BUTTON1, HELD_FIRE},
        {PAD_BUTTON2 | PAD_BUTTON3 | PAD_OTHER_BUTTON, 0},
        {PAD_UP | PAD_LEFT | PAD_BUTTON1, HELD_UP | HELD_LEFT | HELD_FIRE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(held_keys(pad_tick(c.pad, 0)), c.keys) << c.pad;
}

// The controller reading the test plays.
PadReading Scripted = {0, 0, 0};
PadReading scripted_reading()
{
    return Scripted;
}

PadReading reading_for(unsigned keys)
{
    PadReading r = {0, 0, 0};
    r.x = (keys & HELD_LEFT) ? -127 : (keys & HELD_RIGHT) ? 127 : 0;
    r.y = (keys & HELD_UP) ? -127 : (keys & HELD_DOWN) ? 127 : 0;
    r.buttons = (keys & HELD_FIRE) ? 1u : 0u;
    return r;
}

// The same seed and the same held keys, once on the keyboard and once on the
// controller: the two games match tick for tick.
TEST(PadTest, AGameOnTheControllerMatchesTheSameGameOnTheKeyboard)
{
    static KeyScript script;
    char error[160];
    ASSERT_EQ(parse_key_script("0-400:UP,120-700:CTRL,300-350:LEFT,500-620:RIGHT,650-900:DOWN+LEFT,"
                               "901-1500:UP+CTRL,1000-1100:RIGHT",
                               &script, error, sizeof error),
              0)
        << error;
    const int ticks = 1500;

    std::vector<std::uint64_t> by_keys;
    ASSERT_EQ(replay_start(31), 0);
    for (int t = 0; t < ticks; ++t) {
        replay_tick(script_keys_at(script, t), false);
        by_keys.push_back(simulation_digest());
    }

    const PadReadFn saved = ReadPad;
    ReadPad = scripted_reading;
    TickInput in;
    read_tick_input(&in);  // the stick at rest before the game, as a player's is
    ASSERT_EQ(replay_start(31), 0);
    for (int t = 0; t < ticks; ++t) {
        Scripted = reading_for(script_keys_at(script, t));
        read_tick_input(&in);
        replay_tick(held_keys(in), false);
        ASSERT_EQ(simulation_digest(), by_keys[t]) << "tick " << t;
    }
    ReadPad = saved;
    Scripted = {0, 0, 0};
}

}  // namespace

// Where each input is, from what the common drivers say of their devices:
// the stick and the D-pad by their axis codes, the D-pad as buttons, buttons
// 1..12 by their order with the D-pad's left out, and each button's code for
// its name.
TEST(PadTest, ADeviceIsReadByWhatItsDriverSays)
{
    const unsigned char xpad_axes[] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};
    const unsigned short xpad_buttons[] = {BTN_A,      BTN_B,     BTN_X,    BTN_Y,      BTN_TL,    BTN_TR,
                                           BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR};
    const unsigned char nintendo_axes[] = {ABS_X, ABS_Y, ABS_RX, ABS_RY};
    const unsigned short nintendo_buttons[] = {BTN_SOUTH,     BTN_EAST,      BTN_NORTH,     BTN_WEST,   BTN_Z,
                                               BTN_TL,        BTN_TR,        BTN_TL2,       BTN_TR2,    BTN_SELECT,
                                               BTN_START,     BTN_MODE,      BTN_THUMBL,    BTN_THUMBR, BTN_DPAD_UP,
                                               BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_DPAD_RIGHT};
    const unsigned char flight_axes[] = {ABS_THROTTLE, ABS_X, ABS_Y};  // the stick not first
    struct Case {
        const char *what;
        const char *name;
        unsigned vendor, product;
        const unsigned char *axes;
        int axis_count;
        const unsigned short *buttons;
        int button_count;
        PadFamily family;
        int stick_x, stick_y, dpad_x, dpad_y;
        int first_code, fourth_code;
        int role_of_last;
    };
    const Case cases[] = {
        {"xpad", "Microsoft X-Box 360 pad", 0x045e, 0x028e, xpad_axes, 8, xpad_buttons, 11, PAD_FAMILY_XBOX, 0, 1, 6, 7,
         BTN_A, BTN_Y, 10},
        {"hid-nintendo", "Nintendo Switch Pro Controller", 0x057e, 0x2009, nintendo_axes, 4, nintendo_buttons, 18,
         PAD_FAMILY_NINTENDO, 0, 1, -1, -1, BTN_SOUTH, BTN_WEST, PAD_ROLE_DPAD_RIGHT},
        {"a flight stick", "Some Flightstick", 0x1234, 0x5678, flight_axes, 3, nullptr, 2, PAD_FAMILY_UNKNOWN, 1, 2, -1,
         -1, BTN_SOUTH, 0, 1},
        {"a driver that tells nothing", "", 0, 0, nullptr, 2, nullptr, 4, PAD_FAMILY_UNKNOWN, 0, 1, -1, -1, BTN_SOUTH,
         BTN_WEST, 3},
    };
    for (const Case &c : cases) {
        PadDevice d;
        describe_pad(&d, c.name, c.vendor, c.product, c.axes, c.axis_count, c.buttons, c.button_count);
        EXPECT_TRUE(d.connected) << c.what;
        EXPECT_EQ(d.labels.kind.family, c.family) << c.what;
        EXPECT_EQ(d.stick_axis[0], c.stick_x) << c.what;
        EXPECT_EQ(d.stick_axis[1], c.stick_y) << c.what;
        EXPECT_EQ(d.dpad_axis[0], c.dpad_x) << c.what;
        EXPECT_EQ(d.dpad_axis[1], c.dpad_y) << c.what;
        EXPECT_EQ(d.labels.codes[0], c.first_code) << c.what;
        EXPECT_EQ(d.labels.codes[3], c.fourth_code) << c.what;
        EXPECT_EQ(d.role[c.button_count - 1], c.role_of_last) << c.what;
        EXPECT_EQ(d.role[c.button_count], PAD_ROLE_OTHER) << c.what << ": no such button";
    }
    // The Nintendo pad's D-pad buttons are no numbered buttons: its fourteen
    // others are, twelve of them named, the last two "another button".
    PadDevice nintendo;
    describe_pad(&nintendo, "Nintendo Switch Pro Controller", 0x057e, 0x2009, nintendo_axes, 4, nintendo_buttons, 18);
    EXPECT_EQ(nintendo.role[11], 11);
    EXPECT_EQ(nintendo.role[12], PAD_ROLE_OTHER);
    EXPECT_EQ(nintendo.role[14], PAD_ROLE_DPAD_UP);
    EXPECT_EQ(nintendo.role[16], PAD_ROLE_DPAD_LEFT);
}

TEST(PadTest, OnlyJoystickNodesInDevInputAreWatchedFor)
{
    struct Case {
        const char *name;
        bool joystick;
    };
    const Case cases[] = {
        {"js0", true},   {"js1", true},     {"js12", true},     {"js", false},  {"event3", false},
        {"mice", false}, {"mouse0", false}, {"js0.tmp", false}, {"jsx", false}, {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names_a_joystick(c.name), c.joystick) << c.name;
}
