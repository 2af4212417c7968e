// The cost of drawing a game frame at several view angles: the terrain alone,
// the worst case (every AwakeList entry a robot in view, every Shot slot in
// use, the whole status display) and a typical frame, in the turning view and
// in the still view with every other view option; and of presenting it.
#include "actors/actors.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "world/world.h"

#include "bench/bench.h"
#include <allegro.h>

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
        for (int i = 0; i < ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW; ++i) {
            RobotFrames[i] = solid_bitmap(ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE, 255, 0, 255);
            circlefill(RobotFrames[i], 24, 24, 18, makecol(30 * (i / 10), 100, 200));
        }
        for (int i = 0; i < ROBOT_LEVELS; ++i) {
            LaserFrames[i] = solid_bitmap(LASER_FRAME_SIZE, LASER_FRAME_SIZE, 255, 0, 255);
            rectfill(LaserFrames[i], 6, 1, 9, 14, makecol(255, 40 * i, 0));
        }
        // The safe colours cost the same to draw: the same frames will do.
        for (int i = 0; i < ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW; ++i)
            SafeRobotFrames[i] = RobotFrames[i];
        for (int i = 0; i < ROBOT_LEVELS; ++i)
            SafeLaserFrames[i] = LaserFrames[i];
    }
    seed_simulation(20240611);  // one fixed world for every run
    create_minimap_image();
    new_world();
    FramesPerSecond = 60;
}

// The world position that shows at view (vx, vy) under `view`.
void view_to_world(const CameraRecord &view, float vx, float vy, float *wx, float *wy)
{
    const double c = std::cos(static_cast<double>(view.angle));
    const double s = std::sin(static_cast<double>(view.angle));
    *wx = static_cast<float>(view.origin_x + c * vx + s * vy);
    *wy = static_cast<float>(view.origin_y - s * vx + c * vy);
}

// How far from its centre a turned sprite reaches: half the diagonal of its
// square image, rounded up.
constexpr int ROBOT_REACH = 34;
constexpr int SHOT_REACH = 12;

// A view position `reach` or more inside every edge of `view`, spread by `seed`.
void spot_inside(const CameraRecord &view, int seed, int x_step, int y_step, int reach, float *wx, float *wy)
{
    const int w = BACKBUFFER_W - 2 * reach, h = BACKBUFFER_H - 2 * reach;
    view_to_world(view, static_cast<float>(reach + (seed * x_step) % w),
                  static_cast<float>(reach + (seed * y_step) % h), wx, wy);
}

// Turns the view to `angle` with the player at the focus, and puts `robots`
// robots (the player among them) and `shots` shots in flight in it, every
// one wholly inside the BackBuffer whatever its rotation, so that each is
// drawn in full: nothing is culled or clipped away. With `still`, in the
// still view's picture (angle 0, the player in the middle) instead.
void set_scene(float angle, int robots, int shots, bool still = false)
{
    Camera.angle = angle;
    Actor &player = Actors[PLAYER_SLOT];
    player.heading = angle;
    place_camera(player.x, player.y);
    const CameraRecord view = still ? CameraRecord{0.0f, player.x - 160.0f, player.y - 120.0f} : Camera;
    for (int j = 2; j < AWAKE_SLOTS; ++j) {
        Actor &a = Actors[j];
        a.heading = static_cast<float>(j) * 0.1f;
        a.level = j % ROBOT_LEVELS;
        a.frame = j % ROBOT_FRAMES_PER_ROW;
        a.alive = 1;
        a.awake = 1;
        AwakeList[j] = j < robots + 1 ? j : 0;
        spot_inside(view, j, 37, 53, ROBOT_REACH, &a.x, &a.y);
    }
    for (int k = 1; k < SHOT_SLOTS; ++k) {
        Shot &s = Shots[k];
        s.spin = static_cast<float>(k) * 0.2f;
        s.heading = s.spin;
        s.level = k % ROBOT_LEVELS;
        s.impact = k % 9 == 0 ? 7 : 0;
        s.state = k <= shots ? 1 : 0;
        spot_inside(view, k, 41, 29, SHOT_REACH, &s.x, &s.y);
    }
}

void BM_DrawTerrain(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    set_scene(angle, 1, 0);
    for (auto _ : state) {
        draw_terrain();
        benchmark::ClobberMemory();
    }
    state.SetLabel("angle " + std::to_string(angle));
}
BENCHMARK(BM_DrawTerrain)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The still view's terrain: always the walk at angle 0, whatever the robot's
// heading (the rules' Camera keeps turning with it).
void BM_DrawTerrainStillView(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    set_scene(angle, 1, 0);
    set_view_options({true, false, false});
    for (auto _ : state) {
        draw_terrain();
        benchmark::ClobberMemory();
    }
    set_view_options({});
    state.SetLabel("heading " + std::to_string(angle));
}
BENCHMARK(BM_DrawTerrainStillView)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The worst a game frame can be: the terrain, every AwakeList entry a robot
// in full view (255 with the player), every Shot slot in use in full view,
// the whole status display with the banner and the frame counter.
void BM_WorstCaseFrame(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    set_scene(angle, AWAKE_SLOTS - 1, SHOT_SLOTS - 1);
    Actors[PLAYER_SLOT].energy = 0;  // the banner too
    for (auto _ : state) {
        forget_game_frame();
        draw_game_frame(true);  // the frame counter too
        benchmark::ClobberMemory();
    }
    report_frame_share(state);
    Actors[PLAYER_SLOT].energy = PLAYER_MAX_ENERGY;
    state.SetLabel("angle " + std::to_string(angle));
}
BENCHMARK(BM_WorstCaseFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The worst-case frame with all a run shows over it: the ghost wholly in view
// beside the player, the timer and a split's difference under it.
void BM_WorstCaseFrameGhost(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    set_scene(angle, AWAKE_SLOTS - 1, SHOT_SLOTS - 1);
    Actors[PLAYER_SLOT].energy = 0;
    RunOverlay run = {"12:34.56", "-0:01.25", -1, {}};
    run.ghost = {true, 0.0f, 0.0f, angle + 0.5f, 7};
    spot_inside(Camera, 3, 37, 53, ROBOT_REACH, &run.ghost.x, &run.ghost.y);
    for (auto _ : state) {
        forget_game_frame();
        draw_game_frame(true, nullptr, &run);
        benchmark::ClobberMemory();
    }
    report_frame_share(state);
    Actors[PLAYER_SLOT].energy = PLAYER_MAX_ENERGY;
    state.SetLabel("angle " + std::to_string(angle));
}
BENCHMARK(BM_WorstCaseFrameGhost)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A frame as the game mostly shows it: the terrain, 16 robots with the
// player, 16 shots, the energy bar and the minimap.
void BM_TypicalFrame(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    set_scene(angle, 16, 16);
    for (auto _ : state) {
        forget_game_frame();
        draw_game_frame(false);
        benchmark::ClobberMemory();
    }
    report_frame_share(state);
    state.SetLabel("angle " + std::to_string(angle));
}
BENCHMARK(BM_TypicalFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The typical frame with every view option on: the still view, the north-up
// minimap with its arrow, and the safe colours' recoloured minimap.
void BM_TypicalFrameEveryViewOption(benchmark::State &state)
{
    prepare_render_scene();
    const float angle = BENCH_ANGLES[state.range(0)];
    set_scene(angle, 16, 16, true);
    set_view_options({true, true, true});
    for (auto _ : state) {
        forget_game_frame();
        draw_game_frame(false);
        benchmark::ClobberMemory();
    }
    set_view_options({});
    report_frame_share(state);
    state.SetLabel("heading " + std::to_string(angle));
}
BENCHMARK(BM_TypicalFrameEveryViewOption)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The displays a frame is presented on: the 320x240 window, the doubled
// window, and full screens of 1920x1080 and 3840x2160.
struct BenchDisplay {
    int w, h;
    const char *label;
};
constexpr BenchDisplay BENCH_DISPLAYS[] = {
    {320, 240, "1:1 320x240 window"},
    {640, 480, "2x 640x480 window"},
    {1920, 1080, "4x full screen 1920x1080"},
    {3840, 2160, "9x full screen 3840x2160"},
};

// The copy of a finished frame to the screen as present_frame makes it (a
// blit at 1:1, else row work), here into a memory bitmap of the display's
// size, since the benchmarks run without a display.
void BM_PresentFrame(benchmark::State &state)
{
    prepare_render_scene();
    const BenchDisplay &d = BENCH_DISPLAYS[state.range(0)];
    BITMAP *target = create_bitmap(d.w, d.h);
    const PictureMapping m = picture_mapping(d.w, d.h);
    for (auto _ : state) {
        present_scaled(BackBuffer, target, m);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(target);
    report_frame_share(state);
    state.SetLabel(d.label);
}
BENCHMARK(BM_PresentFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The same with the library's general stretch_blit, for comparison.
void BM_PresentStretchBlit(benchmark::State &state)
{
    prepare_render_scene();
    const BenchDisplay &d = BENCH_DISPLAYS[state.range(0)];
    BITMAP *target = create_bitmap(d.w, d.h);
    const PictureMapping m = picture_mapping(d.w, d.h);
    for (auto _ : state) {
        stretch_blit(BackBuffer, target, 0, 0, BackBuffer->w, BackBuffer->h, m.x, m.y, BackBuffer->w * m.scale,
                     BackBuffer->h * m.scale);
        benchmark::ClobberMemory();
    }
    destroy_bitmap(target);
    report_frame_share(state);
    state.SetLabel(d.label);
}
BENCHMARK(BM_PresentStretchBlit)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
