// The cost of drawing a game frame: the terrain alone, and a worst-case frame
// with every AwakeList entry taken by a robot in view, every Shot slot in use,
// and the whole status display, at several view angles.
#include "actors/actors.h"
#include "render/render.h"
#include "shell/shell.h"
#include "world/world.h"

#include <allegro.h>
#include "bench/bench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr float BENCH_ANGLES[] = {0.0f, 0.3f, 0.7853982f, 2.0f, 1000.3f};

BITMAP *solid_bitmap(int w, int h, int r, int g, int b)
{
    BITMAP *bmp = create_bitmap(w, h);
    clear_to_color(bmp, makecol(r, g, b));
    return bmp;
}

// Images of the game's sizes, and a world from a fixed seed; done once.
void prepare_render_scene()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    if (!BackBuffer)
        BackBuffer = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    if (!ImageTable[IMAGE_SOIL]) {
        ImageTable[IMAGE_SOIL] = solid_bitmap(128, 32, 120, 80, 0);
        ImageTable[IMAGE_VOID] = solid_bitmap(128, 32, 60, 60, 70);
        ImageTable[IMAGE_SPLASH] = solid_bitmap(16, 16, 255, 200, 0);
        ImageTable[IMAGE_JELLY] = solid_bitmap(64, 16, 0, 200, 0);
        ImageTable[IMAGE_GRAYJELLY] = solid_bitmap(64, 16, 90, 90, 90);
        ImageTable[IMAGE_GAMEOVER] = solid_bitmap(200, 60, 200, 0, 0);
        ImageTable[IMAGE_CONGRATS] = solid_bitmap(200, 60, 0, 200, 0);
        ImageTable[IMAGE_LIFE] = solid_bitmap(32, 32, 200, 0, 0);
        ImageTable[IMAGE_CRYSTAL] = solid_bitmap(32, 32, 200, 200, 255);
        for (int i = 0; i < ROBOT_ROWS * ROBOT_FRAMES_PER_ROW; ++i) {
            RobotFrames[i] = solid_bitmap(ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE, 255, 0, 255);
            circlefill(RobotFrames[i], 24, 24, 18, makecol(30 * (i / 10), 100, 200));
        }
        for (int i = 0; i < ROBOT_ROWS; ++i) {
            LaserFrames[i] = solid_bitmap(LASER_FRAME_SIZE, LASER_FRAME_SIZE, 255, 0, 255);
            rectfill(LaserFrames[i], 6, 1, 9, 14, makecol(255, 40 * i, 0));
        }
    }
    std::srand(20240611);  // one fixed world for every run
    create_minimap_image();
    build_world();

    for (int j = 2; j < AWAKE_SLOTS; ++j) {
        Actor &a = Actors[j];
        a.heading = static_cast<float>(j) * 0.1f;
        a.level = j % ROBOT_LEVELS;
        a.frame = j % ROBOT_FRAMES_PER_ROW;
        a.alive = 1;
        a.awake = 1;
        AwakeList[j] = j;
    }
    for (int k = 1; k < SHOT_SLOTS; ++k) {
        Shot &s = Shots[k];
        s.spin = static_cast<float>(k) * 0.2f;
        s.heading = s.spin;
        s.level = k % ROBOT_LEVELS;
        s.impact = k % 9 == 0 ? 7 : 0;
        s.state = 1;
    }
    FramesPerSecond = 60;
}

// The world position that shows at view (vx, vy) under the current Camera.
void view_to_world(float vx, float vy, float *wx, float *wy)
{
    const double c = std::cos(static_cast<double>(Camera.angle));
    const double s = std::sin(static_cast<double>(Camera.angle));
    *wx = static_cast<float>(Camera.origin_x + c * vx + s * vy);
    *wy = static_cast<float>(Camera.origin_y - s * vx + c * vy);
}

// Turns the view and spreads the robots and shots over the whole of it, so
// every one of them is drawn whatever the angle: the worst case.
void point_camera(float angle)
{
    Camera.angle = angle;
    place_camera(Actors[PLAYER_SLOT].x, Actors[PLAYER_SLOT].y);
    for (int j = 2; j < AWAKE_SLOTS; ++j)
        view_to_world(static_cast<float>((j * 37) % BACKBUFFER_W), static_cast<float>((j * 53) % BACKBUFFER_H),
                      &Actors[j].x, &Actors[j].y);
    for (int k = 1; k < SHOT_SLOTS; ++k)
        view_to_world(static_cast<float>((k * 41) % BACKBUFFER_W), static_cast<float>((k * 29) % BACKBUFFER_H),
                      &Shots[k].x, &Shots[k].y);
}

void BM_DrawTerrain(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    point_camera(angle);
    for (auto _ : state) {
        draw_terrain();
        benchmark::ClobberMemory();
    }
    state.SetLabel("angle " + std::to_string(angle));
}
BENCHMARK(BM_DrawTerrain)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_DrawGameFrame(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    point_camera(angle);
    Actors[PLAYER_SLOT].energy = 0;  // the banner too
    GameSession.show_fps = 1;
    for (auto _ : state) {
        game_draw();
        benchmark::ClobberMemory();
    }
    report_frame_share(state);
    Actors[PLAYER_SLOT].energy = PLAYER_MAX_ENERGY;
    state.SetLabel("angle " + std::to_string(angle));
}
BENCHMARK(BM_DrawGameFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
