// The cost of one simulation tick at its worst: 255 awake robots crowded in
// one area around the player, bumping into each other and the soil, every
// Shot slot in use, and an AwakeList refresh in the same tick.
#include "bench/bench.h"

#include "actors/actors.h"
#include "render/render.h"
#include "tools/replay/replay.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

struct SavedTables {
    Actor actors[ACTOR_SLOTS];
    Shot shots[SHOT_SLOTS];
    std::int32_t awake[AWAKE_SLOTS];
    std::int32_t grid[LATTICE_SIZE * LATTICE_SIZE];
    MapCell map[LATTICE_SIZE * LATTICE_SIZE];
    CameraRecord camera;
};
SavedTables Saved;

void no_sound(SAMPLE *, int, int, int) {}

void save_tables()
{
    std::memcpy(Saved.actors, Actors, sizeof Actors);
    std::memcpy(Saved.shots, Shots, sizeof Shots);
    std::memcpy(Saved.awake, AwakeList, sizeof AwakeList);
    std::memcpy(Saved.grid, OccupancyGrid, sizeof OccupancyGrid);
    std::memcpy(Saved.map, WorldMap, sizeof WorldMap);
    Saved.camera = Camera;
}

void restore_tables()
{
    std::memcpy(Actors, Saved.actors, sizeof Actors);
    std::memcpy(Shots, Saved.shots, sizeof Shots);
    std::memcpy(AwakeList, Saved.awake, sizeof AwakeList);
    std::memcpy(OccupancyGrid, Saved.grid, sizeof OccupancyGrid);
    std::memcpy(WorldMap, Saved.map, sizeof WorldMap);
    Camera = Saved.camera;
}

// A world from a fixed seed, then 254 robots packed within 150 px of the
// player in the maze's third corridor, facing it, and 255 shots in flight
// through the crowd.
void prepare_crowd()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    replay_start(20240611);
    PlayActorSample = no_sound;

    Actor &p = Actors[PLAYER_SLOT];
    mark_cell(p.x, p.y, 0);
    p.x = 4096.0f + 32.0f * 50.0f;
    p.y = 2048.0f;
    mark_cell(p.x, p.y, PLAYER_AWAKE_ENTRY);
    for (int j = 2; j < AWAKE_SLOTS; ++j) {
        const int slot = AwakeList[j] ? AwakeList[j] : j;
        Actor &a = Actors[slot];
        const double angle = j * 2.399963, radius = 20.0 + 130.0 * std::sqrt(j / 255.0);
        a = Actor{};
        a.x = static_cast<float>(p.x + radius * std::cos(angle));
        a.y = static_cast<float>(p.y + radius * std::sin(angle));
        a.heading = static_cast<float>(std::atan2(a.x - p.x, a.y - p.y));
        a.level = 1 + j % 6;
        a.alive = 1;
        a.awake = 1;
        AwakeList[j] = slot;
        mark_cell(a.x, a.y, j);
    }
    for (int k = 1; k < SHOT_SLOTS; ++k) {
        Shot &s = Shots[k];
        s = Shot{};
        s.x = static_cast<float>(p.x + 140.0 * std::cos(k * 0.7));
        s.y = static_cast<float>(p.y + 140.0 * std::sin(k * 0.7));
        s.heading = static_cast<float>(k * 0.7 + M_PI / 2);
        s.spin = s.heading;
        s.owner = k % 2;
        s.level = k % 7;
        s.state = 1;
    }
    save_tables();
}

void BM_WorstCaseTick(benchmark::State &state)
{
    prepare_crowd();
    for (auto _ : state) {
        state.PauseTiming();
        restore_tables();
        awake_countdown = 0;  // the refresh runs in this tick too
        state.ResumeTiming();
        step_world(0);
        benchmark::ClobberMemory();
    }
    report_frame_share(state);
}
BENCHMARK(BM_WorstCaseTick)->Unit(benchmark::kMicrosecond);

}  // namespace
