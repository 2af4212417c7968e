// The replay of whole games: the key script reader, and long scripted runs
// from fixed seeds that keep the rules' invariants after every tick and come
// out the same twice.
#include "tools/replay/replay.h"

#include "actors/actors.h"
#include "render/render.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(KeyScriptTest, ReadsRangesOfHeldKeys)
{
    static KeyScript script;
    char error[160] = "";
    ASSERT_EQ(parse_key_script("0-300:UP,100-400:CTRL,301-599:LEFT+UP,7-7:DOWN+RIGHT", &script, error, sizeof error), 0)
        << error;
    ASSERT_EQ(script.count, 4);
    struct Case {
        int tick;
        unsigned held;
    };
    const Case cases[] = {
        {0, HELD_UP},
        {7, HELD_UP | HELD_DOWN | HELD_RIGHT},
        {100, HELD_UP | HELD_FIRE},
        {300, HELD_UP | HELD_FIRE},
        {301, HELD_LEFT | HELD_UP | HELD_FIRE},
        {401, HELD_LEFT | HELD_UP},
        {599, HELD_LEFT | HELD_UP},
        {600, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(script_keys_at(script, c.tick), c.held) << "tick " << c.tick;

    EXPECT_EQ(parse_key_script("", &script, error, sizeof error), 0);
    EXPECT_EQ(script.count, 0);
    EXPECT_EQ(script_keys_at(script, 5), 0u);
}

TEST(KeyScriptTest, RefusesMalformedScriptsWithAReason)
{
    const char *bad[] = {
        "0-300",   "0-300:", "0-300:JUMP", "300-0:UP",        "-5-3:UP",          "0-3:UP,",
        "0-3:UP+", "a-3:UP", "0:UP",       "0-3:UP;4-5:DOWN", "0-99999999999:UP", "0-3:up",
    };
    static KeyScript script;
    for (const char *text : bad) {
        char error[160] = "";
        EXPECT_EQ(parse_key_script(text, &script, error, sizeof error), -1) << text;
        EXPECT_NE(error[0], '\0') << text;
    }
    std::string many;
    for (int i = 0; i <= KEY_SCRIPT_MAX_SPANS; ++i)
        many += std::to_string(i) + "-" + std::to_string(i) + ":UP,";
    many.pop_back();
    char error[160] = "";
    EXPECT_EQ(parse_key_script(many.c_str(), &script, error, sizeof error), -1);
}

// A player that mostly walks ahead, firing most of the time, and turns for a
// while between runs; from a generator of the test's own so that rand()
// stays the game's.
std::string walker_script(std::uint32_t seed, int ticks)
{
    std::string script;
    int tick = 0;
    bool turning = false;
    while (tick < ticks) {
        seed = seed * 1664525u + 1013904223u;
        int length;
        const char *move;
        if (turning) {
            length = 10 + static_cast<int>((seed >> 8) % 80);
            move = (seed >> 20) & 1 ? "LEFT+UP" : "RIGHT+UP";
        } else {
            length = 60 + static_cast<int>((seed >> 8) % 300);
            move = (seed >> 20) % 3 == 0 ? "UP" : "UP+CTRL";
        }
        turning = !turning;
        if (!script.empty())
            script += ',';
        script += std::to_string(tick) + "-" + std::to_string(tick + length - 1) + ":" + move;
        tick += length;
    }
    return script;
}

// Moves the player from the quiet start into a corridor between the second
// and third ring, among robots of level 4, at a free spot chosen by `salt`.
void drop_into_maze(unsigned salt)
{
    for (int i = 0; i < 4096; ++i) {
        const double a = salt * 0.7 + i * 0.37, d = 52 + i % 5;
        const float x = static_cast<float>(32.0 * (128 + d * std::sin(a)));
        const float y = static_cast<float>(16.0 * (128 + d * std::cos(a)));
        if (!robot_spot_is_free(x, y))
            continue;
        place_player(x, y, Actors[PLAYER_SLOT].heading);
        return;
    }
}

struct RunSummary {
    std::vector<std::uint64_t> digests;  // every 500 ticks
    int new_worlds = 0, robots_destroyed = 0, hits_taken = 0;
    std::string violation;
};

RunSummary run_checked(unsigned seed, int ticks)
{
    RunSummary out;
    static KeyScript script;
    char error[160] = "";
    const std::string text = walker_script(seed, ticks);
    if (parse_key_script(text.c_str(), &script, error, sizeof error) != 0) {
        out.violation = error;
        return out;
    }
    EXPECT_EQ(replay_start(seed), 0);
    drop_into_maze(seed);
    for (int t = 0; t < ticks; ++t) {
        static TickBefore before;
        tick_before(&before);
        int alive_before = 0;
        for (int i = 2; i < ACTOR_SLOTS; ++i)
            alive_before += Actors[i].alive;
        if (replay_tick(script_keys_at(script, t), true)) {
            ++out.new_worlds;
            drop_into_maze(seed + out.new_worlds);
            continue;
        }
        if (check_invariants(before, t % 64 == 0, error, sizeof error) != 0) {
            out.violation = "tick " + std::to_string(t) + ": " + error;
            return out;
        }
        int alive_after = 0;
        for (int i = 2; i < ACTOR_SLOTS; ++i)
            alive_after += Actors[i].alive;
        out.robots_destroyed += alive_before - alive_after;
        const int change = Actors[PLAYER_SLOT].energy - before.energy;
        out.hits_taken += change < 0 ? 1 : 0;
        if ((t + 1) % 500 == 0)
            out.digests.push_back(simulation_digest());
    }
    return out;
}

// Twenty thousand ticks of walking, firing and turning among the robots, each
// game followed by the next: every tick keeps the invariants, and the same
// seed and script give the same states.
TEST(ReplayTest, LongScriptedGamesKeepTheRulesAndRepeatExactly)
{
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        const RunSummary first = run_checked(seed, 20000);
        ASSERT_EQ(first.violation, "");
        const RunSummary second = run_checked(seed, 20000);
        ASSERT_EQ(second.violation, "");
        EXPECT_EQ(first.digests, second.digests);
        // The run must have exercised the rules, not walked into a wall.
        EXPECT_GT(first.robots_destroyed, 0);
        EXPECT_GT(first.hits_taken, 0);
        EXPECT_GT(first.new_worlds, 0);
    }
}

// The checker itself must see what the long runs are meant to catch.
TEST(ReplayTest, TheInvariantCheckCatchesBrokenStates)
{
    struct Case {
        const char *what;
        void (*damage)();
    };
    const Case cases[] = {
        {"a stale mark", [] { OccupancyGrid[2 * 256 * 10 + 10] = 7; }},
        {"a mark of another cell's robot",
         [] {
             const Actor &p = Actors[PLAYER_SLOT];
             mark_cell(p.x, p.y, 0);
             mark_cell(p.x + 64.0f, p.y, PLAYER_AWAKE_ENTRY);
         }},
        {"energy from nowhere", [] { Actors[PLAYER_SLOT].energy -= 2; }},
        {"a frame beyond the sheet", [] { Actors[PLAYER_SLOT].frame = 10; }},
        {"a listed robot that is asleep", [] { AwakeList[200] = 5, Actors[5].alive = 1, Actors[5].awake = 0; }},
        {"a shot of an unknown level", [] { Shots[3].state = 1, Shots[3].level = 9; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(replay_start(3), 0);
        static TickBefore before;
        tick_before(&before);
        char message[160] = "";
        ASSERT_EQ(check_invariants(before, true, message, sizeof message), 0) << message;
        c.damage();
        EXPECT_EQ(check_invariants(before, true, message, sizeof message), -1);
        EXPECT_NE(message[0], '\0');
    }
}

TEST(ReplayTest, DifferentSeedsMakeDifferentGames)
{
    ASSERT_EQ(replay_start(1), 0);
    const std::uint64_t one = simulation_digest();
    ASSERT_EQ(replay_start(2), 0);
    EXPECT_NE(simulation_digest(), one);
    ASSERT_EQ(replay_start(1), 0);
    EXPECT_EQ(simulation_digest(), one);
}

}  // namespace
