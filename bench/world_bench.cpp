// The cost of making a new world (between two frames when a game starts) and
// of the collision query that every mover and shot asks several times a tick.
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

static void ensure_world()
{
    static bool built = false;
    if (!built) {
        create_minimap_image();
        seed_simulation(1);
        static WorldSpawns spawns;
        build_world(&spawns);
        built = true;
    }
}

static void BM_build_world(benchmark::State &state)
{
    create_minimap_image();
    static WorldSpawns spawns;
    unsigned seed = 1;
    for (auto _ : state) {
        seed_simulation(seed++);
        build_world(&spawns);
        benchmark::DoNotOptimize(WorldMap);
    }
}
BENCHMARK(BM_build_world)->Unit(benchmark::kMillisecond);

// Positions spread over the whole world, most of them near some soil.
static void BM_collision_query(benchmark::State &state)
{
    ensure_world();
    static float xs[4096], ys[4096];
    seed_simulation(7);
    for (int i = 0; i < 4096; ++i) {
        xs[i] = static_cast<float>(simulation_rand() % 8192) + 0.25f;
        ys[i] = static_cast<float>(simulation_rand() % 4096) + 0.75f;
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(collision_query(xs[i], ys[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_collision_query);
