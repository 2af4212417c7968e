// Draws full game frames of one world, built from a fixed seed, with the camera
// at a few places and angles, and saves each as OUTDIR/render-NAME.png; then
// a few of them again in the still view and north-up minimap
// (render-north-NAME.png) and in the safe colours (render-safe-NAME.png).
//
//   snapshot OUTDIR [DATADIR/]
//
// DATADIR defaults to the run directory, where the data generator puts the art.
// The library runs headless; the PNG is made from a BMP with ImageMagick's convert.
#include "actors/actors.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "world/world.h"

#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned WORLD_SEED = 7;

struct View {
    const char *name;
    float x, y;     // where the player stands
    float heading;  // the player's heading, which the view follows
    int energy;
    int shots;         // shots in flight ahead of the player
    int shot_level;    // whose shots they are: 0 the player's
    const char *note;  // under the banner, if any
};

// The start, the start turned, a ring corridor, the crystal's hall, and a lost
// game; the two gap views are filled in once the world is built.
View Views[] = {
    {"start", 4096.0f, 3936.0f, 0.0f, 64, 0, 0, nullptr},
    {"start-turned", 4096.0f, 3936.0f, 0.6f, 64, 6, 0, nullptr},
    {"corridor", 2400.0f, 2048.0f, 2.2f, 40, 4, 0, nullptr},
    {"crystal", 4096.0f, 2140.0f, -0.9f, 22, 3, 0, nullptr},
    {"lost", 5200.0f, 1400.0f, 4.0f, 0, 0, 0, "3:25 \xc2\xb7 118 robots destroyed"},
    {"gap-outer", 0, 0, 0, 64, 2, 0, nullptr},
    {"gap-inner", 0, 0, 0, 50, 0, 0, nullptr},
};

// Views drawn with other view options: the start turned and a corridor in the
// still view; the crystal's hall in the safe colours; and a line-up of every
// level's robot and shot at the start, in both colours (last, as it moves
// robots).
struct OptionView {
    const char *prefix;
    ViewOptions options;
    View view;
};
const View LINE_UP = {"levels", 4096.0f, 3936.0f, 0.0f, 64, 7, -1, nullptr};
const OptionView OptionViews[] = {
    {"north-", {true, true, false}, Views[1]}, {"north-", {true, true, false}, Views[2]},
    {"safe-", {false, false, true}, Views[3]}, {"standard-", {false, false, false}, LINE_UP},
    {"safe-", {false, false, true}, LINE_UP},
};

constexpr double PI = 3.14159265358979323846;

// The world position of the lattice point at lattice distance d and angle a
// from the maze's middle (angle 0 towards growing rows).
void maze_point(double d, double a, float *x, float *y)
{
    *x = static_cast<float>(32.0 * (128.0 + d * std::sin(a)));
    *y = static_cast<float>(16.0 * (128.0 + d * std::cos(a)));
}

bool open_at(double d, double a)
{
    const int row = static_cast<int>(std::lround(128.0 + d * std::cos(a)));
    const int col = static_cast<int>(std::lround(128.0 + d * std::sin(a)));
    return map_at(row, col).terrain != TERRAIN_SOIL;
}

// The angle of the gap in ring wall `wall` (0 innermost): where the wall's
// band is most open, counted over the width of a gap.
double find_gap(int wall)
{
    const double inner = 20.0 * (wall + 1);
    double best_angle = 0.0;
    int best = -1;
    // Steps of 0.01 rad round the whole circle; a gap's width is 9 rays 0.02 apart.
    for (int step = 0; - PI + step * 0.01 < PI; ++step) {
        const double a = -PI + step * 0.01;
        int open = 0;
        for (int ray = -4; ray <= 4; ++ray)
            for (int depth = 1; depth <= 8; ++depth)
                open += open_at(inner + depth, a + ray * 0.02);
        if (open > best)
            best = open, best_angle = a;
    }
    return best_angle;
}

// The player in the corridor outside wall `wall`, level with one end of its
// gap and facing the middle, so that the wall's end and the gap both show.
void look_through_gap(View &v, int wall)
{
    const double a = find_gap(wall) + 0.1;
    maze_point(20.0 * (wall + 1) + 12.0, a, &v.x, &v.y);
    v.heading = static_cast<float>(std::atan2(v.x - 4096.0, v.y - 2048.0));
}

// One robot of every enemy level in a row ahead of the player, turned this
// way and that, and no other robot awake.
void line_up_robots(const View &v)
{
    for (int j = 2; j < AWAKE_SLOTS; ++j)
        AwakeList[j] = 0;
    for (int level = 1; level < ROBOT_LEVELS; ++level) {
        const int slot = 1 + level;
        Actor &a = Actors[slot];
        a.x = v.x - 175.0f + 50.0f * static_cast<float>(level);
        a.y = v.y - 90.0f;
        a.heading = 0.5f * static_cast<float>(level);
        a.level = level;
        a.frame = 0;
        a.alive = 1;
        a.awake = 1;
        AwakeList[slot] = slot;
    }
}

// A few shots in a fan ahead, the last one in its impact; with a shot level
// of -1, one shot of every level in a row and none in its impact.
void place_shots(const View &v)
{
    for (int k = 1; k < SHOT_SLOTS; ++k)
        Shots[k].state = 0;
    const bool every_level = v.shot_level < 0;
    for (int k = 1; k <= v.shots; ++k) {
        Shot &s = Shots[k];
        const double h =
            every_level ? v.heading + 0.32 * (k - (v.shots + 1) / 2.0) : v.heading + 0.15 * (k - (v.shots + 1) / 2.0);
        const double d = every_level ? 50.0 : 30.0 + 22.0 * k;
        s.x = static_cast<float>(v.x - d * std::sin(h));
        s.y = static_cast<float>(v.y - d * std::cos(h));
        s.heading = static_cast<float>(h);
        s.spin = static_cast<float>(h + 0.7 * k);
        s.level = every_level ? k - 1 : v.shot_level;
        s.owner = 1;
        s.impact = !every_level && k == v.shots ? 9 : 0;
        s.state = 1;
    }
}

int save_png(const std::string &out_dir, const std::string &name)
{
    const std::string bmp = out_dir + "render-" + name + ".bmp";
    const std::string png = out_dir + "render-" + name + ".png";
    if (save_bitmap(bmp.c_str(), BackBuffer, nullptr) != 0) {
        std::fprintf(stderr, "snapshot: cannot write %s\n", bmp.c_str());
        return 1;
    }
    const std::string command = "convert '" + bmp + "' '" + png + "'";
    const int rc = std::system(command.c_str());
    std::remove(bmp.c_str());
    if (rc != 0) {
        std::fprintf(stderr, "snapshot: convert failed for %s\n", png.c_str());
        return 1;
    }
    std::printf("%s\n", png.c_str());
    return 0;
}

// The player placed as `v` says, the frame drawn with the frame counter, and
// saved as render-PREFIXNAME.png.
int draw_view(const std::string &out_dir, const char *prefix, const View &v)
{
    place_player(v.x, v.y, v.heading);
    Actors[PLAYER_SLOT].energy = v.energy;
    place_shots(v);
    if (v.shot_level < 0)
        line_up_robots(v);
    forget_game_frame();
    draw_game_frame(true, v.note);
    return save_png(out_dir, std::string(prefix) + v.name);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: snapshot OUTDIR [DATADIR/]\n");
        return 2;
    }
    std::string out_dir = argv[1];
    if (out_dir.back() != '/')
        out_dir += '/';

    if (start_headless(32) != 0)
        return 1;
    set_color_conversion(COLORCONV_TOTAL);
    BackBuffer = create_bitmap(BACKBUFFER_W, BACKBUFFER_H);
    if (!BackBuffer || set_data_path(argc == 3 ? argv[2] : RUN_DIR "/") != 0)
        return 1;
    if (load_assets() != 0) {
        std::fprintf(stderr, "snapshot: the data files in %s did not load\n", DataPath);
        return 1;
    }
    if (create_minimap_image() != 0)
        return 1;

    seed_simulation(WORLD_SEED);
    new_world();
    FramesPerSecond = 60;

    look_through_gap(Views[5], 4);
    look_through_gap(Views[6], 1);

    int failures = 0;
    for (const View &v : Views)
        failures += draw_view(out_dir, "", v);
    for (const OptionView &o : OptionViews) {
        set_view_options(o.options);
        failures += draw_view(out_dir, o.prefix, o.view);
    }
    return failures == 0 ? 0 : 1;
}
