// Where each terrain tile sits in the texture strips soil.bmp and void.bmp:
// the renderer samples the strips by this table, the data generator draws
// them by it, and their tests check both against it.
//
// Tile k = 4 * left + 2 * right + apex, from the terrain bytes (0 soil,
// 1 floor) of a triangle's three lattice points. A down triangle has its top
// edge from (TILE_U[k], TILE_V_DOWN[k]) to (TILE_U[k] + 32, TILE_V_DOWN[k])
// and its apex 16 below the middle of it; an up triangle has its apex at
// (TILE_U[k] + 16, TILE_V_UP[k]) and its base 16 below. The strips wrap at
// u = 128 and v = 32.
#pragma once

constexpr int TERRAIN_TILE_COUNT = 8;
constexpr int TERRAIN_STRIP_W = 128;
constexpr int TERRAIN_STRIP_H = 32;

constexpr int TILE_U[TERRAIN_TILE_COUNT] = {48, 16, 64, 80, 32, 112, 0, 96};
constexpr int TILE_V_DOWN[TERRAIN_TILE_COUNT] = {0, 0, 16, 0, 16, 0, 16, 16};
// The up triangle's apex lies on the other row of the strip.
constexpr int TILE_V_UP[TERRAIN_TILE_COUNT] = {16, 16, 0, 16, 0, 16, 0, 0};
static_assert(TILE_V_UP[0] == 16 - TILE_V_DOWN[0] && TILE_V_UP[2] == 16 - TILE_V_DOWN[2],
              "an up triangle's apex row is the other row");
