// The game controller: what a reading of the stick and buttons holds and
// presses, and a game played through the controller against the same game
// played on the keyboard.
#include "actors/actors.h"
#include "game/game_internal.h"
#include "shell/pad.h"
#include "support/headless.h"
#include "tools/replay/replay.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(after({{0, 0, 1u << 8}}).held, PAD_OTHER_BUTTON);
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
    Pad = resting();
    step_pad(&Pad, {0, -127, 1});
    ASSERT_EQ(Pad.held, static_cast<unsigned>(PAD_UP | PAD_BUTTON1));
    hold_back_pad_buttons();
    EXPECT_EQ(Pad.held, static_cast<unsigned>(PAD_UP));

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
        step_pad(&Pad, s.reading);
        EXPECT_EQ(Pad.held, s.held) << s.reading.buttons;
        EXPECT_EQ(Pad.pressed, s.pressed) << s.reading.buttons;
    }
    Pad = {};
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
    Pad = {};
    for (int t = 0; t < 3; ++t)
        update_pad();
    EXPECT_EQ(Pad.held, 0u);
    EXPECT_EQ(Pad.pressed, 0u);
    EXPECT_EQ(pad_held_keys(DEFAULT_CONTROLS, Pad.held), 0u);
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
        EXPECT_EQ(pad_held_keys(DEFAULT_CONTROLS, c.pad), c.keys) << c.pad;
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
    Pad = {};
    update_pad();  // the stick at rest before the game, as a player's is
    ASSERT_EQ(replay_start(31), 0);
    for (int t = 0; t < ticks; ++t) {
        Scripted = reading_for(script_keys_at(script, t));
        update_pad();
        replay_tick(read_held_keys(), false);
        ASSERT_EQ(simulation_digest(), by_keys[t]) << "tick " << t;
    }
    ReadPad = saved;
    Scripted = {0, 0, 0};
    Pad = {};
}

}  // namespace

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
