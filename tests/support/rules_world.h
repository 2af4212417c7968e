// Test support for the game rules: a world of open floor with soil only where
// a test puts it, empty tables, the held keys under the test's control, and
// every sample the actors play recorded instead of played.
#pragma once

#include "actors/actors.h"
#include "actors/actors_internal.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <vector>

struct PlayedSample {
    SAMPLE *sample;
    int volume, pan, frequency;
};

class RulesWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The player in Actor slot 1 and AwakeList entry 1, marked in its cell,
    // with full energy and the Camera following it at its heading.
    void add_player(float x, float y, float heading = 0.0f);
    // An awake robot in AwakeList entry `entry`, marked in its cell. Returns its slot.
    int add_robot(float x, float y, float heading, int level, int entry);

    // Holds exactly these keys (HeldKey bits) until the next call: in Held,
    // which the tests pass to the rules or turn into the game scene's input.
    static void hold(unsigned held);
    static unsigned Held;
    // Solid soil at lattice point (row, column).
    static void soil_at(int row, int column);
    // The OccupancyGrid entry of the cell holding (x, y).
    static int grid_at(float x, float y);
    // Samples played since the last call, and forgets them.
    static std::vector<PlayedSample> take_played();

    // Stand-ins for the two samples, told apart by address.
    static SAMPLE step_sample, fire_sample;

private:
    PlaySampleFn saved_play_ = nullptr;
    SAMPLE *saved_step_ = nullptr, *saved_fire_ = nullptr;
};
