// What the rules are handed of a tick's input: the held actions as HeldKey
// bits, and fire and walking by toggle for players who cannot hold a button.
#include "actors/actors.h"
#include "game/game_internal.h"
#include "shell/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One tick of a script: the actions held (h) and pressed (p), as letters:
// F fire, U forward, D backward, L left. "pF" is a press of fire held in the
// tick, "hF" fire held from before, "-" nothing.
TickInput tick_of(const std::string &step)
{
    TickInput in = {};
    for (std::size_t i = 0; i + 1 < step.size(); i += 2) {
        int action = -1;
        switch (step[i + 1]) {
        case 'F': action = ACTION_FIRE; break;
        case 'U': action = ACTION_WALK_FORWARD; break;
        case 'D': action = ACTION_WALK_BACKWARD; break;
        case 'L': action = ACTION_TURN_LEFT; break;
        default: break;
        }
        if (action < 0)
            continue;
        in.actions_held |= 1u << action;
        if (step[i] == 'p')
            in.actions_pressed |= 1u << action;
    }
    return in;
}

// The HeldKey bits of each tick as letters, "-" for none, ticks apart by " ".
std::string play(const HoldModes &modes, const std::vector<std::string> &steps)
{
    HoldLatch latch = {};
    std::string out;
    for (const std::string &step : steps) {
        const unsigned held = held_keys(tick_of(step), modes, &latch);
        std::string t;
        if (held & HELD_FIRE)
            t += 'F';
        if (held & HELD_UP)
            t += 'U';
        if (held & HELD_DOWN)
            t += 'D';
        if (held & HELD_LEFT)
            t += 'L';
        out += (out.empty() ? "" : " ") + (t.empty() ? std::string("-") : t);
    }
    return out;
}

TEST(HoldModes, TogglesLatchWhatHoldingWouldHold)
{
    const HoldModes hold = {false, false};
    const HoldModes fire = {true, false};
    const HoldModes walk = {false, true};
    struct Case {
        const char *name;
        HoldModes modes;
        std::vector<std::string> steps;
        const char *held;
    };
    const Case cases[] = {
        {"held: as the keys are", hold, {"pF", "hF", "-", "pUhL"}, "F F - UL"},
        {"fire toggled: a press starts, the next stops", fire, {"pF", "-", "-", "pF", "-"}, "F F F - -"},
        {"fire toggled: holding it is one press", fire, {"pF", "hF", "hF", "-"}, "F F F F"},
        {"fire toggled leaves walking held", fire, {"pU", "hU", "-"}, "U U -"},
        {"walk toggled: forward latches", walk, {"pU", "-", "-", "pU", "-"}, "U U U - -"},
        {"walk toggled: backward takes over from forward", walk, {"pU", "-", "pD", "-", "pD"}, "U U D D -"},
        {"walk toggled: both in one tick, backward last", walk, {"pUpD", "-"}, "D D"},
        {"walk toggled: turning is still held", walk, {"pUhL", "-"}, "UL U"},
        {"both toggled", {true, true}, {"pFpU", "-", "pF", "pU"}, "FU FU U -"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(play(c.modes, c.steps), c.held) << c.name;
}

// With neither toggle the rules see exactly what the actions hold, so every
// replay reads as it always did.
TEST(HoldModes, WithoutTogglesTheLatchStaysOut)
{
    HoldLatch latch = {HELD_FIRE | HELD_UP};
    const TickInput in = tick_of("pDhL");
    EXPECT_EQ(held_keys(in, {false, false}, &latch), held_keys(in));
    EXPECT_EQ(held_keys(in), static_cast<unsigned>(HELD_DOWN | HELD_LEFT));
}

}  // namespace
