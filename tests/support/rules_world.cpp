#include "support/rules_world.h"

#include "actors/actors_internal.h"
#include "shell/assets.h"
#include "support/headless.h"

#include <allegro.h>

namespace {

// At file level because record_sample is a plain function with no fixture to reach.
std::vector<PlayedSample> Played;

void record_sample(SAMPLE *sample, int volume, int pan, int frequency)
{
    Played.push_back({sample, volume, pan, frequency});
}

}  // namespace

// Never played: record_sample only keeps the address, so their contents do not matter.
SAMPLE RulesWorld::step_sample;
SAMPLE RulesWorld::fire_sample;

void RulesWorld::SetUp()
{
    start_headless_allegro(32);
    saved_play_ = PlayActorSample;
    saved_step_ = StepSample;
    saved_fire_ = FireSample;
    PlayActorSample = record_sample;
    StepSample = &step_sample;
    FireSample = &fire_sample;

    reset_simulation();
    for (int r = 0; r < LATTICE_SIZE; ++r)
        for (int c = 0; c < LATTICE_SIZE; ++c)
            set_map_word(r, c, TERRAIN_VOID);
    awake_countdown = 60;  // no refresh unless a test asks for one
    hold(0);
    Played.clear();
}

void RulesWorld::TearDown()
{
    hold(0);
    PlayActorSample = saved_play_;
    StepSample = saved_step_;
    FireSample = saved_fire_;
}

void RulesWorld::add_player(float x, float y, float heading)
{
    const int slot = spawn_actor(x, y, heading);
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(slot, PLAYER_SLOT);
    Actors[slot].energy = PLAYER_MAX_ENERGY;
    place_player(x, y, heading);
    ASSERT_EQ(AwakeList[PLAYER_AWAKE_ENTRY], PLAYER_SLOT);
}

int RulesWorld::add_robot(float x, float y, float heading, int level, int entry)
{
    const int slot = spawn_actor(x, y, heading);
    Actor &a = Actors[slot];
    a.level = level;
    a.awake = 1;
    // Replaces whatever the entry held, so each robot needs an entry of its own, apart from the
    // player's.
    AwakeList[entry] = slot;
    mark_cell(x, y, entry);
    return slot;
}

unsigned RulesWorld::Held = 0;

void RulesWorld::hold(unsigned held)
{
    Held = held;
}

void RulesWorld::soil_at(int row, int column)
{
    set_map_word(row, column, TERRAIN_SOIL);
}

int RulesWorld::grid_at(float x, float y)
{
    int cx, cy;
    world_to_cell(x, y, &cx, &cy);
    return occupancy_at(cx, cy);
}

std::vector<PlayedSample> RulesWorld::take_played()
{
    std::vector<PlayedSample> out;
    // The swap hands over the list and leaves Played empty for the next call.
    out.swap(Played);
    return out;
}
