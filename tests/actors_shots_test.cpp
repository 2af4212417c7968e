// The laser shots: the full flight and the impact that follows, soil, the
// player hit by a robot's shot, robots destroyed by the player's shots, and
// the shots that pass through.
#include "actors/actors.h"
#include "support/rules_world.h"
#include "world/world.h"

#include <gtest/gtest.h>

namespace {

using ShotTest = RulesWorld;

// A shot as fire_laser leaves it.
Shot &launch(int k, float x, float y, float heading, int owner)
{
    Shot &s = Shots[k];
    s = Shot{};
    s.x = x;
    s.y = y;
    s.spin = heading;
    s.heading = heading;
    s.state = 1;
    s.owner = owner;
    return s;
}

TEST_F(ShotTest, FliesThreeHundredAndOneTicksThenShowsItsImpactForFifteen)
{
    add_player(1000.0f, 3500.0f);
    Shot &s = launch(1, 1000.0f, 2000.0f, 0.0f, 1);
    int ticks = 0;
    while (s.impact == 0 && ticks < 1000) {
        update_shots();
        ++ticks;
    }
    EXPECT_EQ(ticks, 301);
    EXPECT_EQ(s.y, 2000.0f - 1505.0f);
    EXPECT_EQ(s.x, 1000.0f);
    EXPECT_EQ(s.impact, 15);

    // Standing where it stopped, spinning, freed after fifteen more ticks.
    for (int t = 1; t <= 15; ++t) {
        EXPECT_EQ(s.state, 1u) << t;
        update_shots();
    }
    EXPECT_EQ(s.state, 0u);
    EXPECT_EQ(s.y, 495.0f);
}

TEST_F(ShotTest, SoilStopsAShotWhereItEntersTheSoil)
{
    add_player(3000.0f, 3500.0f);
    soil_at(63, 32);  // the centre of cell (31, 31), world (1008, 1008)
    Shot &s = launch(1, 1008.0f, 1100.0f, 0.0f, 1);
    int ticks = 0;
    while (s.impact == 0 && ticks < 400) {
        update_shots();
        ++ticks;
    }
    EXPECT_EQ(ticks, 16);  // 1095, 1090, ... 1025 is 17 px away; 1020 is 12
    EXPECT_EQ(s.y, 1020.0f);
    EXPECT_EQ(s.impact, 15);
}

TEST_F(ShotTest, ARobotsShotCostsThePlayerThreeOnceAndStops)
{
    add_player(1000.0f, 1000.0f);             // cell (31, 31), from y 992
    add_robot(1000.0f, 1100.0f, 0.0f, 2, 2);  // its shooter, passed on the way
    Shot &s = launch(1, 1000.0f, 1150.0f, 0.0f, 0);
    launch(2, 1500.0f, 1150.0f, 0.0f, 0);  // one that misses
    for (int t = 0; t < 40; ++t)
        update_shots();
    EXPECT_EQ(Actors[1].energy, PLAYER_MAX_ENERGY - 3);
    EXPECT_EQ(s.y, 1020.0f);  // stopped on its first step into the cell (y below 1024)
    EXPECT_EQ(Shots[2].impact, 0);
}

TEST_F(ShotTest, SeveralHitsInOneTickEachCostThreeAndEnergyMayGoBelowZero)
{
    add_player(1000.0f, 1000.0f);
    Actors[1].energy = 4;
    for (int k = 1; k <= 3; ++k)
        launch(k, 1000.0f + k, 1010.0f, 0.0f, 0);
    update_shots();
    EXPECT_EQ(Actors[1].energy, 4 - 9);
}

TEST_F(ShotTest, ThePlayersShotPassesItsOwnCellAndDestroysTheRobotMarkedAhead)
{
    add_player(1000.0f, 1000.0f);
    const int robot = add_robot(1000.0f, 900.0f, 0.0f, 2, 2);  // cell (31, 28)
    Shot &s = launch(1, 1000.0f, 1010.0f, 0.0f, 1);

    int ticks = 0;
    while (Actors[robot].alive && ticks < 100) {
        update_shots();
        ++ticks;
    }
    EXPECT_EQ(Actors[1].energy, PLAYER_MAX_ENERGY);
    EXPECT_EQ(Actors[robot].alive, 0u);
    EXPECT_EQ(Actors[robot].awake, 0u);
    EXPECT_EQ(AwakeList[2], 0);
    EXPECT_EQ(grid_at(1000.0f, 900.0f), 0);
    EXPECT_EQ(s.y, 925.0f);  // the first step into row 28 (y below 928)
    EXPECT_EQ(s.impact, 15);
    EXPECT_EQ(grid_at(1000.0f, 1000.0f), 1);
}

TEST_F(ShotTest, InASharedCellOnlyTheRobotWhoseMarkTheCellHoldsIsDestroyed)
{
    add_player(1000.0f, 1500.0f);
    const int first = add_robot(1000.0f, 900.0f, 0.0f, 2, 2);
    const int second = add_robot(1010.0f, 905.0f, 0.0f, 2, 3);  // marked last
    launch(1, 1000.0f, 1000.0f, 0.0f, 1);
    for (int t = 0; t < 30; ++t)
        update_shots();
    EXPECT_EQ(Actors[first].alive, 1u);
    EXPECT_EQ(AwakeList[2], first);
    EXPECT_EQ(Actors[second].alive, 0u);
    EXPECT_EQ(AwakeList[3], 0);
}

TEST_F(ShotTest, RobotsShotsPassRobotsAndNoShotHitsAnAsleepRobot)
{
    add_player(3000.0f, 3000.0f);
    const int awake = add_robot(1000.0f, 900.0f, 0.0f, 2, 2);
    const int asleep = spawn_actor(1500.0f, 900.0f, 0.0f);  // alive, not listed, not marked
    Shot &robot_shot = launch(1, 1000.0f, 1000.0f, 0.0f, 0);
    Shot &player_shot = launch(2, 1500.0f, 1000.0f, 0.0f, 1);
    for (int t = 0; t < 40; ++t)
        update_shots();
    EXPECT_EQ(Actors[awake].alive, 1u);
    EXPECT_EQ(Actors[asleep].alive, 1u);
    EXPECT_EQ(robot_shot.impact, 0);
    EXPECT_EQ(player_shot.impact, 0);
    EXPECT_EQ(robot_shot.y, 800.0f);
}

}  // namespace
