// The renderer's shared pieces and test seams: the Camera a frame is drawn
// under and its view transform taken once per frame, the terrain's cell
// drawer and item queue, and the rotation conversion. For render/'s own files
// and their tests.
#pragma once

#include "actors/actors.h"

#include <cstdint>

// Where the still view shows the player: the middle of the picture, so that
// it sees as far on every side.
constexpr float NORTH_FOCUS_X = 160.0f;
constexpr float NORTH_FOCUS_Y = 120.0f;

// The Camera the frame is drawn under: the simulation's own, or with
// north_view on one at angle 0 that shows the player at the north focus.
CameraRecord drawn_camera();

// The drawn Camera's angle with its cosine and sine, and its origin, taken once
// for the many positions of one frame instead of once per position.
struct ViewTransform {
    double angle;
    double c;  // cos(angle)
    double s;  // sin(angle)
    double origin_x;
    double origin_y;
};
// The drawn Camera as a ViewTransform.
ViewTransform view_transform();
// world_to_view under `t`: with t = view_transform(), the very same values.
void transform_to_view(const ViewTransform &t, float wx, float wy, float *vx, float *vy);

// Items found on the visible cells during draw_terrain, drawn after the terrain.
struct ItemSprite {
    std::int32_t x;  // view position of the cell's centre
    std::int32_t y;
    std::int32_t image;  // ImageTable index: ITEM_ENERGY or ITEM_CRYSTAL
};
constexpr int ITEM_QUEUE_SIZE = 256;
struct ItemSpriteQueueRecord {
    ItemSprite entries[ITEM_QUEUE_SIZE];
    std::int32_t count;
};
extern ItemSpriteQueueRecord ItemSpriteQueue;

// Draws world cell (col, row), its TL corner at view (sx, sy), with (ax, ay)
// the view vector of half a cell along world x; queues the cell's item.
void draw_cell(float sx, float sy, float ax, float ay, int col, int row);

// The cell drawer draw_terrain's walk calls for every cell it visits:
// draw_cell, unless a test puts its own here to watch the walk.
using DrawCellFn = void (*)(float sx, float sy, float ax, float ay, int col, int row);
extern DrawCellFn DrawTerrainCell;

// A rotation in radians as the library's fixed angle, reduced to one turn
// first so that sprites keep turning with the view after any number of turns.
std::int32_t rotation_to_fixed(double radians);
