// The laser shots and the awake robots, drawn over the terrain as sprites
// turned into the view: each image faces up and is turned by the view angle
// minus its own heading (in the still view, by minus its heading alone).
#include "render/render.h"

#include "render/render_internal.h"

#include "actors/actors.h"
#include "shell/assets.h"
#include "shell/display.h"

#include <allegro.h>

#include <cmath>

// How far from its pivot a turned image can put a pixel: the half diagonal of
// the square about the pivot that holds the image (1449/1024 is just above
// sqrt 2), rounded up, plus two pixels for the rasteriser's rounding. For a
// 48x48 robot that is 36, for a 16x16 shot 14.
static int turned_reach(const BITMAP *image, int pivot)
{
    int m = pivot;
    if (image->w - pivot > m)
        m = image->w - pivot;
    if (image->h - pivot > m)
        m = image->h - pivot;
    return ((m * 1449 + 1023) >> 10) + 2;
}

std::int32_t rotation_to_fixed(double radians)
{
    if (!std::isfinite(radians))
        return 0;
    // The library's conversion saturates beyond about 128 turns, while the
    // view angle is never wrapped; one turn is all a rotation needs.
    // fmod returns a value already within one turn unchanged.
    const double turn = std::fabs(radians) < 2.0 * M_PI ? radians : std::fmod(radians, 2.0 * M_PI);
    return fixmul(ftofix(turn), radtofix_r);
}

// Whole pixels, truncated towards zero; anything that is no pixel at all
// (not finite, or far beyond any bitmap) lands far outside instead.
static int view_pixel(float v)
{
    if (!(std::fabs(v) < 1.0e6f))
        return -1000000;
    return static_cast<int>(v);
}

// A pivot farther than `reach` outside the BackBuffer cannot put a pixel in it.
static bool pivot_visible(int ix, int iy, int reach)
{
    return ix >= -reach && ix < BackBuffer->w + reach && iy >= -reach && iy < BackBuffer->h + reach;
}

// `view` is the drawn Camera taken once for the frame: every sprite shares its
// sine and cosine.
static void draw_turned(const ViewTransform &view, BITMAP *image, float wx, float wy, double heading, int pivot)
{
    if (!image)
        return;
    float vx, vy;
    transform_to_view(view, wx, wy, &vx, &vy);
    const int ix = view_pixel(vx), iy = view_pixel(vy);
    if (!pivot_visible(ix, iy, turned_reach(image, pivot)))
        return;
    const fixed rotation = rotation_to_fixed(view.angle - heading);
    // pivot_scaled_sprite shifts its int positions left into 16.16, undefined
    // for a negative x or y in C++17; the bitmap's own method takes them in
    // 16.16 already, made here by multiplying. Same call, same pixels.
    constexpr fixed ONE = 1 << 16;
    BackBuffer->vtable->pivot_scaled_sprite_flip(BackBuffer, image, ix * ONE, iy * ONE, pivot * ONE, pivot * ONE,
                                                 rotation, ONE, FALSE);
}

void draw_sprites()
{
    if (!BackBuffer)
        return;
    const ViewTransform view = view_transform();
    const bool safe = view_options().safe_colours;
    BITMAP *const *lasers = safe ? SafeLaserFrames : LaserFrames;
    BITMAP *const *robots = safe ? SafeRobotFrames : RobotFrames;

    // Shots first, so that every robot covers them.
    for (int k = 0; k < SHOT_SLOTS; ++k) {
        const Shot &s = Shots[k];
        if (s.state == 0)
            continue;
        BITMAP *image = s.impact != 0 ? ImageTable[IMAGE_SPLASH] : lasers[level_row(s.level)];
        draw_turned(view, image, s.x, s.y, s.spin, LASER_FRAME_SIZE / 2);
    }

    // Robots in AwakeList order: the player, entry 1, lies under every enemy.
    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        const int a = AwakeList[j];
        if (a <= 0 || a >= ACTOR_SLOTS)
            continue;
        const Actor &r = Actors[a];
        if (r.alive == 0)
            continue;
        const int frame = r.frame < 0 ? 0 : r.frame >= ROBOT_FRAMES_PER_ROW ? ROBOT_FRAMES_PER_ROW - 1 : r.frame;
        BITMAP *image = robots[level_row(r.level) * ROBOT_FRAMES_PER_ROW + frame];
        draw_turned(view, image, r.x, r.y, r.heading, ROBOT_FRAME_SIZE / 2);
    }
}

// The ghost's turned image, made once, a robot's reach on every side.
static BITMAP *GhostImage = nullptr;

void draw_ghost(const GhostPose &pose)
{
    if (!BackBuffer || !pose.shown)
        return;
    BITMAP *const *robots = view_options().safe_colours ? SafeRobotFrames : RobotFrames;
    const int frame = pose.frame < 0 ? 0 : pose.frame >= ROBOT_FRAMES_PER_ROW ? ROBOT_FRAMES_PER_ROW - 1 : pose.frame;
    BITMAP *image = robots[frame];  // the player's row
    if (!image)
        return;
    const ViewTransform view = view_transform();
    float vx, vy;
    transform_to_view(view, pose.x, pose.y, &vx, &vy);
    const int ix = view_pixel(vx), iy = view_pixel(vy);
    const int pivot = ROBOT_FRAME_SIZE / 2;
    const int reach = turned_reach(image, pivot);
    if (!pivot_visible(ix, iy, reach))
        return;
    const int depth = bitmap_color_depth(BackBuffer);
    if (GhostImage && (bitmap_color_depth(GhostImage) != depth || GhostImage->w != 2 * reach)) {
        destroy_bitmap(GhostImage);
        GhostImage = nullptr;
    }
    if (!GhostImage)
        GhostImage = create_bitmap_ex(depth, 2 * reach, 2 * reach);
    if (!GhostImage || bitmap_color_depth(image) != depth)
        return;
    // Turned into a picture of its own, then laid over the view half seen through.
    clear_to_color(GhostImage, bitmap_mask_color(GhostImage));
    constexpr fixed ONE = 1 << 16;
    GhostImage->vtable->pivot_scaled_sprite_flip(GhostImage, image, reach * ONE, reach * ONE, pivot * ONE, pivot * ONE,
                                                 rotation_to_fixed(view.angle - pose.heading), ONE, FALSE);
    set_trans_blender(0, 0, 0, 128);
    draw_trans_sprite(BackBuffer, GhostImage, ix - reach, iy - reach);
}