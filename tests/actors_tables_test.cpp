// The actor and shot tables: spawning, the AwakeList refresh and its period,
// and firing with the sound it makes.
#include "actors/actors.h"
#include "actors/actors_internal.h"
#include "shell/assets.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// One call of the sample hook. The fields stand in the order of the hook's parameters, which the
// braces in record_sample rely on.
struct PlayedSample {
    SAMPLE *sample;
    int volume, pan, frequency;
};
// The calls recorded since the last reset_tables, oldest first.
std::vector<PlayedSample> Played;

// Stands in for PlayActorSample, so a test can check the arguments of a sound without a sound
// system. It only stores the sample pointer and never follows it.
void record_sample(SAMPLE *sample, int volume, int pan, int frequency)
{
    Played.push_back({sample, volume, pan, frequency});
}

// Empty tables, every sample recorded instead of played, and a player at a
// position away from the origin so that offsets in every direction are in the world.
class ActorTablesTest : public ::testing::Test {
protected:
    static constexpr float PX = 2000.0f;
    static constexpr float PY = 1000.0f;

    // The two hooks are globals that outlive the test, so their values are saved before the
    // recorder goes in.
    void SetUp() override
    {
        saved_play_ = PlayActorSample;
        saved_fire_ = FireSample;
        PlayActorSample = record_sample;
        reset_tables();
    }

    // Puts the hooks back for the tests that follow: ActorSampleSeam below, which has no fixture,
    // expects PlayActorSample to be the default again.
    void TearDown() override
    {
        PlayActorSample = saved_play_;
        FireSample = saved_fire_;
    }

    // Kept apart from SetUp so that a test looping over cases can start each one from empty
    // tables. It leaves PlayActorSample alone, so the recorder stays in place.
    static void reset_tables()
    {
        reset_simulation();
        Played.clear();
    }

    // Call this first after a reset: the player then gets slot 1, the first free one, and the
    // tests rely on that number.
    static int spawn_player() { return spawn_actor(PX, PY, 0.0f); }

    // Searches the list itself rather than trusting the actor's awake flag, so that the two can be
    // checked against each other. Returns 0 when the slot is not listed; entry 0 is not searched.
    static int awake_entry_of(int slot)
    {
        for (int j = 1; j < AWAKE_SLOTS; ++j) {
            if (AwakeList[j] == slot)
                return j;
        }
        return 0;
    }

    // The mark in the cell under a world position. It is an AwakeList entry number, not an actor
    // slot, and 0 means unmarked.
    static int grid_at(float x, float y)
    {
        int cx, cy;
        world_to_cell(x, y, &cx, &cy);
        return occupancy_at(cx, cy);
    }

private:
    PlaySampleFn saved_play_ = nullptr;
    SAMPLE *saved_fire_ = nullptr;
};

TEST_F(ActorTablesTest, SpawnTakesTheFirstFreeSlotFromOneAndZeroesIt)
{
    // Leftovers in a slot that is still free, since alive stays 0: the spawn has to take slot 1
    // and wipe these.
    Actors[1].cooldown = 7;
    Actors[1].energy = 9;
    Actors[1].awake = 1;
    EXPECT_EQ(spawn_actor(1.5f, 2.5f, 3.5f), 1);
    const Actor &a = Actors[1];
    EXPECT_EQ(a.x, 1.5f);
    EXPECT_EQ(a.y, 2.5f);
    EXPECT_EQ(a.heading, 3.5f);
    EXPECT_EQ(a.alive, 1u);
    EXPECT_EQ(a.cooldown, 0);
    EXPECT_EQ(a.energy, 0);
    EXPECT_EQ(a.awake, 0u) << "a new robot is asleep";
    EXPECT_FALSE(Actors[0].alive) << "slot 0 is never used";

    EXPECT_EQ(spawn_actor(0, 0, 0), 2);
    EXPECT_EQ(spawn_actor(0, 0, 0), 3);
    // Slot 3 is still alive, so the next spawn has to go back to the hole at 2 rather than on to
    // 4.
    Actors[2].alive = 0;  // destroyed robots free their slot
    EXPECT_EQ(spawn_actor(0, 0, 0), 2);
}

// Filling the table in order with spawn_actor_from, each search starting
// after the slot taken last, gives every robot the slot spawn_actor gives it,
// with or without holes; a start of 1 or less is a full search.
TEST_F(ActorTablesTest, SpawnFromTheSlotAfterTheLastTakesTheSameSlots)
{
    struct Case {
        const char *name;
        int taken_before;  // slots 1..taken_before are alive before the fill
        int hole;          // then this one is freed again (0: none)
        int first;         // where the first search starts
    };
    const Case cases[] = {
        {"empty table", 0, 0, 1},
        {"start below one", 0, 0, -5},
        {"player in slot 1", 1, 0, 2},
        {"a hole among the taken slots", 40, 7, 1},
        {"full but for a hole", ACTOR_SLOTS - 1, 600, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int expected[ACTOR_SLOTS];
        // Pass 0 records the slots spawn_actor gives; pass 1 rebuilds the same table and expects
        // spawn_actor_from to give them again. With 40 slots taken and 7 freed, both give 7, then
        // 41, 42 and so on.
        for (int pass = 0; pass < 2; ++pass) {
            reset_tables();
            for (int i = 1; i <= c.taken_before; ++i)
                Actors[i].alive = 1;
            if (c.hole != 0)
                Actors[c.hole].alive = 0;
            int next = c.first;
            // One spawn more than the slots 1 to ACTOR_SLOTS - 1 can hold, so even the empty table
            // runs full and the failing result 0 is compared too.
            for (int n = 0; n < ACTOR_SLOTS; ++n) {
                const int slot = pass == 0 ? spawn_actor(1, 2, 3) : spawn_actor_from(next, 1, 2, 3);
                if (pass == 0)
                    expected[n] = slot;
                else
                    ASSERT_EQ(slot, expected[n]) << "spawn " << n;
                // A failed spawn returns 0 and must not move the start: 0 + 1 would send the next
                // search back to slot 1.
                if (slot != 0)
                    next = slot + 1;
            }
        }
    }
}

TEST_F(ActorTablesTest, SpawnIntoAFullTableChangesNothing)
{
    // Each actor's x is its slot number, so that the checks below can tell whether a record was
    // overwritten or wiped.
    for (int i = 1; i < ACTOR_SLOTS; ++i)
        ASSERT_EQ(spawn_actor(static_cast<float>(i), 0, 0), i);
    EXPECT_EQ(spawn_actor(-1, -1, -1), 0);
    EXPECT_EQ(Actors[0].alive, 0u);
    EXPECT_EQ(Actors[ACTOR_SLOTS - 1].x, static_cast<float>(ACTOR_SLOTS - 1));

    // Values other than 0, so that clear_actors has something to reset.
    AwakeList[5] = 3;
    awake_countdown = 17;
    clear_actors();
    for (const Actor &a : Actors)
        EXPECT_EQ(a.alive, 0u);
    EXPECT_EQ(Actors[7].x, 7.0f) << "clearing frees slots but keeps the records";
    EXPECT_EQ(AwakeList[5], 0);
    EXPECT_EQ(awake_countdown, 0);
}

// Offsets are float differences truncated to whole pixels before squaring;
// the wake radius is <= 89999 and the sleep radius > 90000.
struct RangeCase {
    const char *name;
    float dx, dy;  // from the player
    // Whether the robot is already listed, as entry 2, before the refresh.
    bool awake_before;
    bool awake_after;
};

TEST_F(ActorTablesTest, WakesWithinAndSleepsBeyondThreeHundredPixels)
{
    // A squared distance of exactly 90000 is in neither range, so the robot keeps the state it
    // had: (180, 240) gives 32400 + 57600 = 90000 and stays awake, while 300 px straight across
    // gives the same sum and stays asleep.
    const RangeCase cases[] = {
        {"299 px wakes", 299.0f, 0, false, true},
        {"299.9 px counts as 299", 299.9f, 0, false, true},
        {"exactly 300 does not wake", 300.0f, 0, false, false},
        {"300.9 counts as 300, does not wake", 300.9f, 0, false, false},
        {"-300.9 counts as -300, does not wake", -300.9f, 0, false, false},
        {"(180, 240) is exactly 300, stays awake", 180.0f, 240.0f, true, true},
        {"300.9 counts as 300, stays awake", 0, 300.9f, true, true},
        {"301 falls asleep", 301.0f, 0, true, false},
        {"(-212, -213) is 90313, falls asleep", -212.0f, -213.0f, true, false},
        {"(-212, -211) is 89465, wakes", -212.0f, -211.0f, false, true},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        reset_tables();
        spawn_player();
        int robot = spawn_actor(PX + c.dx, PY + c.dy, 0);
        // Being awake is recorded in three places, the list entry, the actor's flag and the mark
        // in its cell. All three are set here so that the refresh starts from a consistent state.
        if (c.awake_before) {
            AwakeList[1] = 1;
            Actors[1].awake = 1;
            AwakeList[2] = robot;
            Actors[robot].awake = 1;
            mark_cell(Actors[robot].x, Actors[robot].y, 2);
        }
        refresh_awake();
        // The flag, the list and the grid must agree after the refresh, whichever way it went.
        EXPECT_EQ(Actors[robot].awake != 0, c.awake_after);
        EXPECT_EQ(awake_entry_of(robot) != 0, c.awake_after);
        EXPECT_EQ(grid_at(Actors[robot].x, Actors[robot].y) != 0, c.awake_after);
        EXPECT_EQ(AwakeList[1], 1) << "the player is always entry 1";
    }
}

// The differences are taken in float: 299.99997 - (-0.00003) rounds to 300.0
// in float (it would be 299.99999... in double, truncated to 299).
TEST_F(ActorTablesTest, OffsetsAreFloatDifferences)
{
    const float player_x = -3.0e-5f;
    const float robot_x = std::nextafter(300.0f, 0.0f);
    // These two check the premise on the machine at hand: the float difference is 300 and the
    // double one is below it. Squared, 300 gives 90000 and the robot sleeps on; a truncated 299
    // would give 89401 and wake it.
    ASSERT_EQ(robot_x - player_x, 300.0f);
    ASSERT_LT(static_cast<double>(robot_x) - player_x, 300.0);

    spawn_actor(player_x, 50.0f, 0);
    int robot = spawn_actor(robot_x, 50.0f, 0);
    refresh_awake();
    EXPECT_EQ(Actors[robot].awake, 0u);
}

TEST_F(ActorTablesTest, PlayerTakesEntryOneAndMarksItsCell)
{
    spawn_player();
    // The robots get slots 2, 3 and 4 in this order. The far one in the middle makes slots and
    // entries differ: near2 is slot 4 but takes entry 3, and its cell is marked 3.
    int near1 = spawn_actor(PX + 100, PY, 0);
    int far1 = spawn_actor(PX + 1000, PY, 0);
    int near2 = spawn_actor(PX, PY - 200, 0);
    refresh_awake();
    EXPECT_EQ(AwakeList[1], 1);
    EXPECT_EQ(grid_at(PX, PY), 1);
    EXPECT_EQ(AwakeList[2], near1);
    EXPECT_EQ(AwakeList[3], near2);
    EXPECT_EQ(grid_at(PX + 100, PY), 2);
    EXPECT_EQ(grid_at(PX, PY - 200), 3);
    EXPECT_EQ(Actors[far1].awake, 0u);
    EXPECT_EQ(grid_at(PX + 1000, PY), 0);

    // A robot walks away and one comes near: the newcomer takes the lowest free entry.
    mark_cell(Actors[near1].x, Actors[near1].y, 0);
    // The mark is moved by hand along with the robot. The old cell has to be cleared before x
    // changes, because mark_cell finds the cell from the position it is given.
    Actors[near1].x = PX + 2000;
    mark_cell(Actors[near1].x, Actors[near1].y, 2);
    Actors[far1].x = PX - 50;
    refresh_awake();
    EXPECT_EQ(AwakeList[2], 0) << "waking runs before sleeping, so entry 2 was not free yet";
    EXPECT_EQ(AwakeList[4], far1);
    EXPECT_EQ(grid_at(PX + 2000, PY), 0);
    // Nothing has moved since the last refresh: entry 2 is free now, yet far1 keeps entry 4, as
    // listed robots are not moved up.
    refresh_awake();
    EXPECT_EQ(AwakeList[2], 0);
    EXPECT_EQ(AwakeList[4], far1);
    EXPECT_EQ(Actors[near1].awake, 0u);
}

TEST_F(ActorTablesTest, DeadRobotsNeverWake)
{
    spawn_player();
    // Only 10 px away, so nothing but alive being 0 can keep it asleep.
    int robot = spawn_actor(PX + 10, PY, 0);
    Actors[robot].alive = 0;
    refresh_awake();
    EXPECT_EQ(Actors[robot].awake, 0u);
    EXPECT_EQ(awake_entry_of(robot), 0);
}

TEST_F(ActorTablesTest, FullListLeavesFurtherRobotsAsleepUntilAnEntryFrees)
{
    spawn_player();
    std::vector<int> robots(300);
    for (int i = 0; i < 300; ++i) {
        // The farthest robot is at (190, 140), and 36100 + 19600 = 55700 is well within the wake
        // radius. So only the length of the list can leave a robot asleep.
        const int column = i % 20, row = i / 20;  // a grid 20 robots wide, 10 px apart
        robots[i] = spawn_actor(PX + static_cast<float>(column * 10), PY + static_cast<float>(row * 10), 0);
    }
    refresh_awake();
    for (int j = 1; j < AWAKE_SLOTS; ++j)
        ASSERT_NE(AwakeList[j], 0);
    EXPECT_EQ(AwakeList[1], 1);
    EXPECT_EQ(Actors[robots[253]].awake, 1u) << "entries 2..255 take the first 254 robots";
    const int left_out = robots[254];
    EXPECT_EQ(Actors[left_out].awake, 0u);
    EXPECT_EQ(awake_entry_of(left_out), 0);

    // One listed robot leaves; its entry is freed, then the next refresh fills it.
    const int leaver = robots[10];
    // Looked up before the refresh, which takes the robot off the list. As the eleventh robot, it
    // holds entry 12.
    const int freed_entry = awake_entry_of(leaver);
    Actors[leaver].x = PX + 5000;
    // Waking runs before sleeping, so the entry freed here comes too late for the robot left out;
    // the second refresh gives it away.
    refresh_awake();
    EXPECT_EQ(AwakeList[freed_entry], 0);
    EXPECT_EQ(Actors[left_out].awake, 0u);
    refresh_awake();
    EXPECT_EQ(AwakeList[freed_entry], left_out);
    EXPECT_EQ(Actors[left_out].awake, 1u);
}

TEST_F(ActorTablesTest, ListEntriesThatAreNoActorAreDropped)
{
    spawn_player();
    AwakeList[3] = 5000;
    // Used as an index without a check, this would read in front of the Actors table.
    AwakeList[4] = -2;
    refresh_awake();
    EXPECT_EQ(AwakeList[3], 0);
    EXPECT_EQ(AwakeList[4], 0);
}

// The first tick after clearing refreshes; after that every 61st tick does.
TEST_F(ActorTablesTest, TickRefreshesEverySixtyFirstTick)
{
    spawn_player();
    int robot = spawn_actor(PX + 5000, PY, 0);
    std::vector<int> refresh_ticks;
    for (int tick = 0; tick < 200; ++tick) {
        // Move the robot in and out so that every refresh shows as a change.
        bool was_awake = Actors[robot].awake != 0;
        // The robot is always put where a refresh would flip its state: 10 px away when asleep,
        // 5000 px away when awake. A tick without a refresh leaves the flag as it was.
        Actors[robot].x = was_awake ? PX + 5000 : PX + 10;
        int before = Actors[robot].awake;
        tick_awake();
        if (tick == 0) {
            EXPECT_EQ(AwakeList[1], 1);
        }
        if (static_cast<int>(Actors[robot].awake) != before)
            refresh_ticks.push_back(tick);
        ASSERT_GE(awake_countdown, 0);
        ASSERT_LE(awake_countdown, 60);
    }
    // A refresh and sixty ticks without one make a period of 61; the next after 183 would be 244,
    // past the 200 ticks run.
    EXPECT_EQ(refresh_ticks, (std::vector<int>{0, 61, 122, 183}));
}

// ---------------------------------------------------------------------------
// Firing
// ---------------------------------------------------------------------------

struct MuzzleCase {
    // Heading 0 faces smaller y, and ahead is (-sin, -cos) of the heading.
    float heading;
    float right_x, right_y;  // muzzle of the right gun, relative to the robot
    float left_x, left_y;
};

TEST_F(ActorTablesTest, GunsAlternateStartingRightAndFireFromTheMuzzle)
{
    // Each muzzle is 12 px to the side of the robot and 12 px ahead. At pi/2 ahead is -x and right
    // is -y, so the right gun's muzzle is at (-12, -12) and the left one's at (-12, 12).
    const MuzzleCase cases[] = {
        {0.0f, 12, -12, -12, -12},
        {static_cast<float>(M_PI / 2), -12, -12, -12, 12},
        {static_cast<float>(M_PI), -12, 12, 12, 12},
        {static_cast<float>(-M_PI / 2), 12, 12, 12, -12},
    };
    for (const MuzzleCase &c : cases) {
        SCOPED_TRACE(c.heading);
        reset_tables();
        spawn_player();
        int robot = spawn_actor(500.0f, 600.0f, c.heading);
        Actors[robot].level = 4;

        fire_laser(robot);
        EXPECT_EQ(Actors[robot].gun_side, 1u) << "the first shot after a spawn leaves from the right";
        // Compared with a tolerance, because the float nearest to pi / 2 does not give a cosine of
        // exactly 0.
        EXPECT_NEAR(Shots[1].x, 500.0f + c.right_x, 1e-3f);
        EXPECT_NEAR(Shots[1].y, 600.0f + c.right_y, 1e-3f);

        fire_laser(robot);
        EXPECT_EQ(Actors[robot].gun_side, 0u);
        EXPECT_NEAR(Shots[2].x, 500.0f + c.left_x, 1e-3f);
        EXPECT_NEAR(Shots[2].y, 600.0f + c.left_y, 1e-3f);

        // The robot has not moved or turned, so its third shot must leave from exactly the same
        // point as its first.
        fire_laser(robot);
        EXPECT_EQ(Actors[robot].gun_side, 1u);
        EXPECT_EQ(Shots[3].x, Shots[1].x);
        EXPECT_EQ(Shots[3].y, Shots[1].y);
    }
}

// The gun point is rounded to float before the muzzle is formed from it.
TEST_F(ActorTablesTest, MuzzleIsFormedFromTheRoundedGunPoint)
{
    spawn_player();
    const float x = 4095.3f, y = 2047.7f, h = 0.7f;
    int robot = spawn_actor(x, y, h);
    fire_laser(robot);
    // Follows the rounding step by step: the sideways offset is added in double and cast to float,
    // and only then comes the offset ahead. Carrying the double through could change the last bit,
    // which the exact comparison would catch.
    const float gx = static_cast<float>(x + 12 * std::cos(static_cast<double>(h)));
    const float gy = static_cast<float>(y - 12 * std::sin(static_cast<double>(h)));
    EXPECT_EQ(Shots[1].x, static_cast<float>(gx - 12 * std::sin(static_cast<double>(h))));
    EXPECT_EQ(Shots[1].y, static_cast<float>(gy - 12 * std::cos(static_cast<double>(h))));
}

TEST_F(ActorTablesTest, NewShotIsAFreshRecordOfItsShooter)
{
    spawn_player();
    int robot = spawn_actor(100, 100, 1.25f);
    Actors[robot].level = -2;
    Shots[1].state = 1;                               // taken
    // State 0 makes the slot free, while the age of 250, owner 1, level 5 and impact 7 all differ
    // from what a robot's new shot must hold. Anything not overwritten shows up below.
    Shots[2] = Shot{9, 9, 9, 9, 250.0f, 0, 1, 5, 7};  // free but stale

    fire_laser(robot);
    const Shot &s = Shots[2];
    EXPECT_EQ(s.state, 1u);
    EXPECT_EQ(s.owner, 0u);
    EXPECT_EQ(s.spin, 1.25f);
    EXPECT_EQ(s.heading, 1.25f);
    EXPECT_EQ(s.age, 0.0f);
    EXPECT_EQ(s.impact, 0);
    EXPECT_EQ(s.level, -2) << "the shot keeps its shooter's level as it is";

    fire_laser(PLAYER_SLOT);
    EXPECT_EQ(Shots[3].owner, 1u);
    EXPECT_EQ(Shots[3].level, 0);
}

struct SoundCase {
    const char *name;
    int slot;  // 1 the player, else a robot
    int level;
    int cooldown;
    int volume;
    int base;  // frequency = (base + r % 100) / divisor
    // The robot's level, but 1 for levels below 1, which keeps the frequency positive and avoids
    // dividing by zero. At level 6 the range 600 to 699 becomes 100 to 116.
    int divisor;
};

TEST_F(ActorTablesTest, CooldownAndSoundPerShooter)
{
    const SoundCase cases[] = {
        {"player", 1, 0, 16, 255, 1000, 1},
        {"robot level 1", 2, 1, 24, 155, 600, 1},
        {"robot level 3", 2, 3, 24, 155, 600, 3},
        {"robot level 6", 2, 6, 24, 155, 600, 6},
        {"robot level 0 sounds like level 1", 2, 0, 24, 155, 600, 1},
        {"robot level -3 sounds like level 1", 2, -3, 24, 155, 600, 1},
    };
    // The address of Played serves as a recognisable pointer that is not null; it is compared but
    // never used as a sample.
    SAMPLE *const fake_sample = reinterpret_cast<SAMPLE *>(&Played);  // recorded, never played
    const unsigned seeds[] = {1, 7, 12345};
    for (const SoundCase &c : cases) {
        for (unsigned seed : seeds) {
            SCOPED_TRACE(c.name);
            reset_tables();
            FireSample = fake_sample;
            spawn_player();
            spawn_actor(10, 10, 0);
            Actors[c.slot].level = c.level;
            // A leftover that shows the cooldown is set and not added to: 19 or 27 would fail the
            // check.
            Actors[c.slot].cooldown = 3;

            // Looks ahead in the random sequence, then seeds it again: r is the number fire_laser
            // is about to draw, and next is the one that must follow if it draws just once.
            seed_simulation(seed);
            const int r = simulation_rand();
            const int next = simulation_rand();
            seed_simulation(seed);
            fire_laser(c.slot);

            EXPECT_EQ(Actors[c.slot].cooldown, c.cooldown);
            ASSERT_EQ(Played.size(), 1u);
            EXPECT_EQ(Played[0].sample, fake_sample);
            EXPECT_EQ(Played[0].volume, c.volume);
            EXPECT_EQ(Played[0].pan, 128);
            EXPECT_EQ(Played[0].frequency, (c.base + r % 100) / c.divisor);
            EXPECT_GT(Played[0].frequency, 0);
            EXPECT_EQ(simulation_rand(), next) << "exactly one draw per shot";
        }
    }
}

TEST_F(ActorTablesTest, FullShotTableStillTogglesCoolsAndPlays)
{
    spawn_player();
    // Takes all slots a shot may use and numbers them by x, so the last loop can tell if a shot
    // overwrote one of them.
    for (int k = 1; k < SHOT_SLOTS; ++k) {
        Shots[k].state = 1;
        Shots[k].x = static_cast<float>(k);
    }
    Shots[0] = Shot{};
    // An odd number of shots, so that gun_side, which starts at 0, ends at 1 only if each of them
    // toggled it.
    for (int i = 0; i < 3; ++i)
        fire_laser(PLAYER_SLOT);
    EXPECT_EQ(Actors[1].gun_side, 1u);
    EXPECT_EQ(Actors[1].cooldown, 16);
    EXPECT_EQ(Played.size(), 3u);
    EXPECT_EQ(Shots[0].state, 0u) << "slot 0 is never filled";
    for (int k = 1; k < SHOT_SLOTS; ++k)
        ASSERT_EQ(Shots[k].x, static_cast<float>(k));
}

TEST_F(ActorTablesTest, FiringFromNoActorDoesNothing)
{
    spawn_player();
    // The unused slot 0, a negative one, the first past the end of the table, and one far beyond
    // it.
    const int bad[] = {0, -1, ACTOR_SLOTS, 1 << 30};
    for (int slot : bad)
        fire_laser(slot);
    EXPECT_TRUE(Played.empty());
    for (const Shot &s : Shots)
        EXPECT_EQ(s.state, 0u);
}

TEST(ActorSampleSeam, NullSampleIsSilent)
{
    // Holds only if the fixture's TearDown has put the default hook back.
    EXPECT_EQ(PlayActorSample, &play_actor_sample);
    play_actor_sample(nullptr, 255, 128, 1000);  // no sound system, no sample: nothing happens
}

}  // namespace
