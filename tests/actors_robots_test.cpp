// The enemy robots, one tick at a time: the turning direction around the
// half-turn, firing within pi/8 every 24 ticks, the wait after a bump, the
// re-aim phases, the player's mark as an obstacle, and the exact push-out.
#include "actors/actors.h"
#include "support/rules_world.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using RobotTest = RulesWorld;

constexpr float RX = 1000.0f;
constexpr float RY = 1000.0f;

// The heading just below and just above pi as floats: no float is pi itself.
const float BelowPi = std::nextafter(static_cast<float>(M_PI), 0.0f);
const float AbovePi = static_cast<float>(M_PI);

// With target 0 the difference the robot turns by is exactly -heading.
TEST_F(RobotTest, TurnsTheShorterWayAroundWithTheHalfTurnGoingUp)
{
    struct Case {
        float delta;  // target - heading
        std::uint32_t turn_dir;
    };
    const Case cases[] = {
        {0.0f, 0},                                   // facing the target: towards increasing heading
        {0.5f, 0},     {-0.5f, 1},    {BelowPi, 0},  // just short of a half turn: the increasing way
        {AbovePi, 1},                                // just past it: the other way is shorter
        {-BelowPi, 1}, {-AbovePi, 0}, {5.0f, 1},    {-5.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        TearDown();
        SetUp();
        add_player(RX, 3000.0f);
        const int slot = add_robot(RX, RY, -c.delta, 2, 2);
        Actors[slot].cooldown = 10;  // no shot, no draw
        update_robots();
        EXPECT_EQ(Actors[slot].turn_dir, c.turn_dir);
    }
}

TEST_F(RobotTest, TurnsByLevelHundredthsAndWrapsIntoPlusMinusPi)
{
    add_player(RX, 3000.0f);
    const int slot = add_robot(RX, RY, 3.14f, 4, 2);
    Actor &a = Actors[slot];
    a.cooldown = 100;
    a.target_heading = 3;  // delta -0.14: turning down
    a.wait = 5;            // while waiting the direction is kept
    a.turn_dir = 0;        // ... so it turns up, through +pi
    update_robots();
    const double turned = 3.14f + static_cast<double>(static_cast<float>(4 * 0.01f));
    EXPECT_EQ(a.heading, static_cast<float>(turned - 2 * M_PI));

    // A fresh robot's heading in [pi, 2pi) comes into range on its first tick.
    const int fresh = add_robot(RX + 200, RY, 6.0f, 1, 3);
    Actors[fresh].cooldown = 100;
    update_robots();
    EXPECT_GE(Actors[fresh].heading, -static_cast<float>(M_PI));
    EXPECT_LE(Actors[fresh].heading, static_cast<float>(M_PI));
    EXPECT_EQ(Actors[fresh].heading, static_cast<float>(6.0 + static_cast<double>(0.01f) - 2 * M_PI));
}

// The fire test looks at the heading before the tick's turn and the target
// before the tick's re-aim, and measures the angle the short way round.
TEST_F(RobotTest, FiresOnlyWithinAnEighthTurnOfTheTarget)
{
    struct Case {
        int target;
        float heading;
        bool fires;
    };
    const Case cases[] = {
        {0, 0.0f, true},  {0, 0.39f, true},  {0, -0.39f, true}, {0, 0.3928f, false},
        {1, 0.61f, true}, {1, 1.39f, true},  {1, 0.6f, false},  {3, -3.0f, true},  // 6 apart one way, 0.28 the other
        {-3, 3.1f, true}, {3, -0.5f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.heading);
        TearDown();
        SetUp();
        add_player(RX, 3000.0f);
        const int slot = add_robot(RX, RY, c.heading, 1, 2);
        Actors[slot].target_heading = c.target;
        update_robots();
        EXPECT_EQ(take_played().size(), c.fires ? 1u : 0u);
        EXPECT_EQ(Shots[1].state, c.fires ? 1u : 0u);
    }
}

// The player straight ahead and the robot facing it: it weaves about the
// target without leaving the cone, so it fires every 24 ticks.
TEST_F(RobotTest, FiresEveryTwentyFourTicksWhileFacingThePlayer)
{
    add_player(RX, RY - 280.0f);
    const int slot = add_robot(RX, RY, 0.0f, 1, 2);
    std::vector<int> shot_ticks;
    for (int t = 0; t < 100; ++t) {
        update_robots();
        for (const PlayedSample &s : take_played()) {
            ASSERT_EQ(s.sample, &fire_sample);
            EXPECT_EQ(s.volume, 155);
            EXPECT_GE(s.frequency, 600);
            EXPECT_LT(s.frequency, 700);
            shot_ticks.push_back(t);
        }
    }
    EXPECT_EQ(shot_ticks, (std::vector<int>{0, 24, 48, 72, 96}));
    EXPECT_EQ(Shots[1].owner, 0u);
    EXPECT_EQ(Shots[1].level, 1);
    EXPECT_EQ(Actors[slot].gun_side, 1u);  // five shots: right, left, right, left, right
}

TEST_F(RobotTest, FireFrequencyFallsWithLevelAndLowLevelsSoundLikeLevelOne)
{
    struct Case {
        int level;
        int lo, hi;  // range of (600 + r % 100) / level, or its stand-in
    };
    const Case cases[] = {{1, 600, 699}, {2, 300, 349}, {3, 200, 233}, {6, 100, 116}, {0, 600, 699}, {-2, 600, 699}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        TearDown();
        SetUp();
        add_player(RX, RY - 200.0f);
        add_robot(RX, RY, 0.0f, c.level, 2);
        update_robots();
        const std::vector<PlayedSample> played = take_played();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_GE(played[0].frequency, c.lo);
        EXPECT_LE(played[0].frequency, c.hi);
    }
}

// Walking into another robot's cell while facing the target: stopped, and a
// wait of (rand() mod 60) * (7 - level) ticks, with no fire and no re-aim.
TEST_F(RobotTest, ABumpFacingTheTargetStartsARandomWait)
{
    add_player(RX, 600.0f);  // ahead, beyond the blocker
    const int slot = add_robot(RX, 993.0f, 0.0f, 2, 2);
    add_robot(RX, 970.0f, 1.0f, 2, 3);  // the blocker, in the cell above
    Actors[3].cooldown = 1000;
    Actors[3].wait = 1000;
    Actor &a = Actors[slot];
    a.cooldown = 5;
    seed_simulation(11);
    const int expected_wait = (simulation_rand() % 60) * (7 - 2);
    seed_simulation(11);

    update_robots();  // 993 -> 992
    update_robots();  // 991 is the blocker's cell: bump
    EXPECT_EQ(a.y, 992.0f);
    EXPECT_EQ(a.wait, expected_wait);

    // During the wait: no fire and no re-aim even with a ready gun.
    a.target_heading = 2;
    const int ticks = expected_wait > 3 ? 3 : expected_wait;
    for (int t = 0; t < ticks; ++t)
        update_robots();
    EXPECT_TRUE(take_played().empty());
    EXPECT_EQ(a.target_heading, 2);
}

TEST_F(RobotTest, AZeroWaitChoosesAgainOnTheNextTickAndAFarBumpDrawsNothing)
{
    // A seed whose first draw is a multiple of 60.
    unsigned seed = 1;
    for (;; ++seed) {
        seed_simulation(seed);
        if (simulation_rand() % 60 == 0)
            break;
    }
    add_player(RX, 600.0f);
    const int slot = add_robot(RX, 992.0f, 0.0f, 3, 2);
    add_robot(RX, 970.0f, 0.0f, 3, 3);
    Actors[3].wait = 1000;
    Actors[3].cooldown = 1000;
    Actor &a = Actors[slot];
    a.cooldown = 50;
    a.target_heading = 0;
    seed_simulation(seed);
    update_robots();
    EXPECT_EQ(a.wait, 0);
    EXPECT_EQ(a.y, 992.0f);

    // Facing a quarter turn and more away from the target: no wait, no draw.
    a.target_heading = 2;
    a.heading = 0.0f;
    seed_simulation(seed);
    const int next = simulation_rand();
    seed_simulation(seed);
    update_robots();
    EXPECT_EQ(a.wait, 0);
    EXPECT_EQ(simulation_rand(), next);
}

// Re-aims happen when walk_phase mod (3 - level / 3) is 0, the phase taken
// before it advances; 32 is no multiple of 3, so phase 30 is followed by 0.
TEST_F(RobotTest, ReAimsOnlyAtThePhasesItsDivisorAllows)
{
    struct Case {
        int level;
        int divisor;
    };
    const Case cases[] = {{1, 3}, {3, 2}, {5, 2}, {6, 1}, {0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        TearDown();
        SetUp();
        add_player(RX, 3000.0f);
        const int slot = add_robot(RX, RY, 0.0f, c.level, 2);
        Actor &a = Actors[slot];
        a.cooldown = 1000;
        for (int t = 0; t < 70; ++t) {
            const int phase = a.walk_phase;
            a.target_heading = 7;  // no direction ever truncates to 7
            update_robots();
            const bool reaimed = a.target_heading != 7;
            EXPECT_EQ(reaimed, phase % c.divisor == 0) << "phase " << phase;
        }
    }
}

// The player straight below: the direction atan2(dx, dy) is pi, stored as 3.
// At 1.9 rad the stored target is 1, truncated rather than rounded.
TEST_F(RobotTest, TheTargetIsTheDirectionToThePlayerInWholeRadians)
{
    struct Case {
        float px, py;
        int target;
    };
    const double d = 200.0;
    const Case cases[] = {
        {RX, RY - 200.0f, 0},
        {RX, RY + 200.0f, 3},
        {static_cast<float>(RX - d * std::sin(1.9)), static_cast<float>(RY - d * std::cos(1.9)), 1},
        {static_cast<float>(RX - d * std::sin(-2.5)), static_cast<float>(RY - d * std::cos(-2.5)), -2},
        {static_cast<float>(RX - d * std::sin(0.99)), static_cast<float>(RY - d * std::cos(0.99)), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        TearDown();
        SetUp();
        add_player(c.px, c.py);
        const int slot = add_robot(RX, RY, 0.0f, 6, 2);
        Actors[slot].cooldown = 100;
        update_robots();
        EXPECT_EQ(Actors[slot].target_heading, c.target);
    }
}

TEST_F(RobotTest, ThePlayersMarkStopsARobotWithoutDamage)
{
    add_player(RX, 970.0f);
    const int slot = add_robot(RX, 993.0f, 0.0f, 1, 2);
    Actor &a = Actors[slot];
    a.cooldown = 100;
    for (int t = 0; t < 5; ++t)
        update_robots();
    EXPECT_EQ(a.y, 992.0f);
    EXPECT_EQ(Actors[1].energy, PLAYER_MAX_ENERGY);
    EXPECT_EQ(grid_at(RX, 970.0f), 1);
    EXPECT_EQ(grid_at(RX, 992.0f), 2);
}

TEST_F(RobotTest, AsleepAndDestroyedRobotsStandStill)
{
    add_player(RX, 3000.0f);
    const int unlisted = spawn_actor(RX + 100, RY, 0.5f);
    const int listed_dead = add_robot(RX, RY, 0.5f, 3, 2);
    Actors[listed_dead].alive = 0;
    update_robots();
    EXPECT_EQ(Actors[listed_dead].y, RY);
    EXPECT_EQ(Actors[unlisted].y, RY);
    EXPECT_EQ(Actors[unlisted].heading, 0.5f);
}

// This machine's compiler at -O2 once moved this robot one float step off:
// it reused the unrounded doubles of the candidate step in the push-out.
TEST_F(RobotTest, PushOutFromSoilIsExactToTheLastBit)
{
    soil_at(17, 123);  // centre point at world (3920, 272)
    add_player(3600.0f, 258.0f);
    const int slot = add_robot(3910.65283203125f, 258.7800598144531f, -1.4425959587097168f, 1, 2);
    Actor &a = Actors[slot];
    a.cooldown = 100;
    a.wait = 50;
    update_robots();
    EXPECT_EQ(PushVector.pdx, 8.35546875f);
    EXPECT_EQ(PushVector.pdy, 13.3477783203125f);
    EXPECT_EQ(a.x, 3908.991455078125f);
    EXPECT_EQ(a.y, 254.4141082763672f);
}

}  // namespace
