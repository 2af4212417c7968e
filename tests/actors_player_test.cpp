// Player control, one tick at a time: turning and walking along the view of
// the tick before, the bounce off soil, the refusal at a robot's cell, the
// footsteps, the firing frames and the two map items.
#include "actors/actors.h"
#include "render/render.h"
#include "support/rules_world.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using PlayerTest = RulesWorld;

constexpr float PX = 1000.0f;  // the player's cell is (31, 31); its TL corner lattice (62, 31)
constexpr float PY = 1000.0f;

TEST_F(PlayerTest, WalksOnePixelAlongTheViewOfTheTickBefore)
{
    add_player(PX, PY, 0.0f);

    hold(HELD_UP);
    update_player(Held);
    EXPECT_EQ(Actors[1].x, PX);
    EXPECT_EQ(Actors[1].y, PY - 1.0f);

    // Turning and walking together: the step follows the Camera's angle, which
    // takes the new heading only after the step.
    hold(HELD_LEFT | HELD_UP);
    update_player(Held);
    const float h1 = static_cast<float>(0.0f + 0.02);
    EXPECT_EQ(Actors[1].heading, h1);
    EXPECT_EQ(Actors[1].x, PX);
    EXPECT_EQ(Actors[1].y, PY - 2.0f);
    EXPECT_EQ(Camera.angle, h1);

    update_player(Held);
    const float h2 = static_cast<float>(h1 + 0.02);
    EXPECT_EQ(Actors[1].heading, h2);
    EXPECT_EQ(Actors[1].x, static_cast<float>(PX - std::sin(static_cast<double>(h1))));
    EXPECT_EQ(Actors[1].y, static_cast<float>((PY - 2.0f) - std::cos(static_cast<double>(h1))));

    // The Camera keeps the player at the focus point.
    float vx, vy;
    world_to_view(Actors[1].x, Actors[1].y, &vx, &vy);
    EXPECT_NEAR(vx, 160.0f, 1e-3);
    EXPECT_NEAR(vy, 200.0f, 1e-3);
}

TEST_F(PlayerTest, OpposingKeysCancelButStillCountAsMoving)
{
    add_player(PX, PY, 0.5f);

    hold(HELD_UP | HELD_DOWN);
    update_player(Held);
    EXPECT_NEAR(Actors[1].x, PX, 1e-3);
    EXPECT_NEAR(Actors[1].y, PY, 1e-3);
    EXPECT_EQ(Actors[1].walk_phase, 31);  // backwards: 0 -> 31
    EXPECT_EQ(Actors[1].frame, 31 / 8 + 1);
    EXPECT_EQ(take_played().size(), 1u);  // a footstep

    hold(HELD_LEFT | HELD_RIGHT);
    update_player(Held);
    EXPECT_EQ(Actors[1].heading, static_cast<float>(static_cast<float>(0.5f + 0.02) - 0.02));
    EXPECT_EQ(Actors[1].walk_phase, 0);  // forwards again: 31 -> 0
}

TEST_F(PlayerTest, WalkingBackwardsRunsThePhaseDownAndWraps)
{
    add_player(PX, PY, 0.0f);
    hold(HELD_DOWN);
    const int expected[] = {31, 30, 29};
    for (int phase : expected) {
        update_player(Held);
        EXPECT_EQ(Actors[1].walk_phase, phase);
    }
    EXPECT_EQ(Actors[1].y, PY + 3.0f);
}

// Head-on into a lone soil point the robot bounces between 16 and 20 px from it.
TEST_F(PlayerTest, BouncesOffSoilBetweenSixteenAndTwentyPixels)
{
    soil_at(60, 31);  // corner point at world (992, 960)
    add_player(992.0f, 1000.0f, 0.0f);
    hold(HELD_UP);

    float nearest = 1e9f, farthest_after_contact = 0.0f;
    bool contact = false;
    for (int t = 0; t < 200; ++t) {
        update_player(Held);
        const float d = Actors[1].y - 960.0f;
        ASSERT_EQ(Actors[1].x, 992.0f);
        nearest = std::min(nearest, d);
        contact = contact || d <= 16.0f;
        if (contact)
            farthest_after_contact = std::max(farthest_after_contact, d);
    }
    EXPECT_EQ(nearest, 16.0f);
    EXPECT_EQ(farthest_after_contact, 20.0f);

    // From 16 px the 1 px step touches the point: pushed to 20 px and taken.
    Actors[1].y = 976.0f;
    update_player(Held);
    EXPECT_EQ(Actors[1].y, 980.0f);
}

TEST_F(PlayerTest, ARobotsCellRefusesTheStepWithoutPushOrDamage)
{
    add_player(PX, 993.0f, 0.0f);  // one pixel from the cell above, which is (31, 30)
    add_robot(PX, 970.0f, 0.0f, 3, 2);
    PushVector = {123.0f, 456.0f};
    hold(HELD_UP);

    update_player(Held);  // 993 -> 992: still the player's own cell
    EXPECT_EQ(Actors[1].y, 992.0f);
    update_player(Held);  // 991 would be the robot's cell
    EXPECT_EQ(Actors[1].y, 992.0f);
    EXPECT_EQ(Actors[1].energy, PLAYER_MAX_ENERGY);
    EXPECT_EQ(Actors[2].energy, 0);
    EXPECT_EQ(PushVector.pdx, 123.0f);
    EXPECT_EQ(grid_at(PX, 992.0f), 1);
    EXPECT_EQ(grid_at(PX, 970.0f), 2);
}

TEST_F(PlayerTest, FootstepsOnTheFirstStepAndEveryThirtyTwoTicks)
{
    add_player(PX, PY, 0.0f);
    seed_simulation(77);
    const int r1 = simulation_rand();
    const int r2 = simulation_rand();
    seed_simulation(77);

    hold(HELD_UP);
    std::vector<int> step_ticks;
    std::vector<PlayedSample> steps;
    for (int t = 0; t < 40; ++t) {
        update_player(Held);
        for (const PlayedSample &s : take_played()) {
            step_ticks.push_back(t);
            steps.push_back(s);
        }
    }
    ASSERT_EQ(step_ticks, (std::vector<int>{0, 32}));
    EXPECT_EQ(steps[0].sample, &step_sample);
    EXPECT_EQ(steps[0].volume, 155);
    EXPECT_EQ(steps[0].pan, 100);
    EXPECT_EQ(steps[0].frequency, 1000 + r1 % 50);
    EXPECT_EQ(steps[1].frequency, 1000 + r2 % 50);

    // Standing still resets the phase, so the next step is heard at once.
    hold(0);
    update_player(Held);
    EXPECT_EQ(Actors[1].walk_phase, 0);
    EXPECT_EQ(Actors[1].frame, 0);
    hold(HELD_RIGHT);
    update_player(Held);
    EXPECT_EQ(take_played().size(), 1u);
}

// Fire held: a shot every 16 ticks from alternating guns, the firing frames
// on the tick of a shot and the three after it, standing or walking.
TEST_F(PlayerTest, FireHeldShootsEverySixteenTicksWithTheHotGunFrames)
{
    for (const unsigned move : {0u, static_cast<unsigned>(HELD_UP)}) {
        SCOPED_TRACE(move);
        TearDown();
        SetUp();
        add_player(PX, 3000.0f, 0.0f);
        hold(HELD_FIRE | move);
        std::vector<int> shot_ticks;
        for (int t = 0; t < 40; ++t) {
            update_player(Held);
            for (const PlayedSample &s : take_played()) {
                if (s.sample == &fire_sample) {
                    shot_ticks.push_back(t);
                    EXPECT_EQ(s.volume, 255);
                    EXPECT_GE(s.frequency, 1000);
                    EXPECT_LT(s.frequency, 1100);
                }
            }
            // Standing: 0, or 5 while hot. Walking: 1..4 by phase, plus 5 while hot.
            const int hot = (t % 16) < 4 ? 5 : 0;
            const int expected = move ? Actors[1].walk_phase / 8 + hot + 1 : hot;
            EXPECT_EQ(Actors[1].frame, expected) << "tick " << t;
        }
        EXPECT_EQ(shot_ticks, (std::vector<int>{0, 16, 32}));
        // The first shot leaves from the right gun: 12 px right, 12 px ahead.
        EXPECT_EQ(Shots[1].x, PX + 12.0f);
        EXPECT_EQ(Shots[1].y, 3000.0f - 12.0f);
        EXPECT_EQ(Shots[1].owner, 1u);
        EXPECT_EQ(Shots[2].x, PX - 12.0f);
    }
}

TEST_F(PlayerTest, EnergyPickUpsTopUpToSixtyFourAndStayWhenFull)
{
    struct Case {
        int before, after;
        bool item_left;
    };
    const Case cases[] = {{20, 53, false}, {40, 64, false}, {63, 64, false}, {64, 64, true}, {1, 34, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        TearDown();
        SetUp();
        map_at(62, 31).item = ITEM_ENERGY;
        map_at(62, 31).up_texture = 1;
        add_player(PX, PY, 0.0f);
        Actors[1].energy = c.before;

        hold(0);
        update_player(Held);  // standing still takes nothing
        EXPECT_EQ(Actors[1].energy, c.before);

        hold(HELD_LEFT);
        update_player(Held);
        EXPECT_EQ(Actors[1].energy, c.after);
        EXPECT_EQ(map_at(62, 31).item, c.item_left ? ITEM_ENERGY : 0);
        EXPECT_EQ(map_at(62, 31).up_texture, 1);  // only the item byte changes
    }
}

TEST_F(PlayerTest, TheCrystalsCellWinsAndTheCrystalStays)
{
    map_at(62, 31).item = ITEM_CRYSTAL;
    add_player(PX, PY + 1.0f, 0.0f);
    hold(HELD_UP);
    update_player(Held);
    EXPECT_EQ(Actors[1].won, 1u);
    EXPECT_EQ(map_at(62, 31).item, ITEM_CRYSTAL);
}

}  // namespace
