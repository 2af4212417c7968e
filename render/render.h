// Rendering: the turning camera, the terrain of textured triangles, and the
// sprites, minimap and status display drawn over it, all into the BackBuffer.
#pragma once

#include <cstdint>

// The view shows the world turned clockwise by `angle` about the point that
// maps to view (0, 0), which is (origin_x, origin_y) in the world.
struct CameraRecord {
    float angle;  // radians, never wrapped: a copy of the player's heading
    float origin_x;
    float origin_y;
};
extern CameraRecord Camera;

// Where the player stands on the view.
constexpr float VIEW_FOCUS_X = 160.0f;
constexpr float VIEW_FOCUS_Y = 200.0f;

// The view position of a world position under the current Camera (not clipped).
void world_to_view(float wx, float wy, float *vx, float *vy);

// The Camera's angle with its cosine and sine, and its origin, taken once for
// the many positions of one frame instead of once per position.
struct ViewTransform {
    double angle;
    double c;  // cos(angle)
    double s;  // sin(angle)
    double origin_x;
    double origin_y;
};
// The current Camera as a ViewTransform.
ViewTransform view_transform();
// world_to_view under `t`: with t = view_transform(), the very same values.
void transform_to_view(const ViewTransform &t, float wx, float wy, float *vx, float *vy);

// Moves the Camera's origin so that (fx, fy) shows at (160, 200); the angle stays.
void place_camera(float fx, float fy);

// Items found on the visible cells during draw_terrain, drawn after the terrain.
struct ItemSprite {
    std::int32_t x;      // view position of the cell's centre
    std::int32_t y;
    std::int32_t image;  // ImageTable index: ITEM_ENERGY or ITEM_CRYSTAL
};
constexpr int ITEM_QUEUE_SIZE = 256;
struct ItemSpriteQueueRecord {
    ItemSprite entries[ITEM_QUEUE_SIZE];
    std::int32_t count;
};
extern ItemSpriteQueueRecord ItemSpriteQueue;

// Paints the visible terrain into the whole BackBuffer, then the items on it.
// A Camera that cannot be walked (angle not finite, origin beyond 1e8 px)
// gets a black frame instead.
void draw_terrain();

// Draws world cell (col, row), its TL corner at view (sx, sy), with (ax, ay)
// the view vector of half a cell along world x; queues the cell's item.
void draw_cell(float sx, float sy, float ax, float ay, int col, int row);

// The cell drawer draw_terrain's walk calls for every cell it visits:
// draw_cell, unless a test puts its own here to watch the walk.
using DrawCellFn = void (*)(float sx, float sy, float ax, float ay, int col, int row);
extern DrawCellFn DrawTerrainCell;

// Shots, then the awake robots, as turned sprites.
void draw_sprites();
// The player's energy as a 64x16 bar at (0, 68).
void draw_energy_bar();
// The turning minimap in the 64x64 top-left window, with border and marker.
void draw_minimap();
// The win or game-over banner, centred, when one applies.
void draw_banner();
// "N fps" right-aligned on the top row.
void draw_fps_counter();

// A rotation in radians as the library's fixed angle, reduced to one turn
// first so that sprites keep turning with the view after any number of turns.
// (Declared here so the sprite code and its tests share one conversion.)
std::int32_t rotation_to_fixed(double radians);
