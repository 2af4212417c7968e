// The world: a 256x256 lattice of terrain points (even rows are cell corners,
// odd rows cell centres), the grid in which awake robots mark their cell, the
// collision query every mover asks, and the generation of a new world.
//
// World positions are pixels in floats, x right and y down; a cell is 32 px
// square and the world is 256 x 128 cells (8192 x 4096 px).
#pragma once

#include <allegro.h>

#include <cstdint>

constexpr int LATTICE_SIZE = 256;  // rows and columns of the lattice
constexpr int WORLD_CELLS_X = 256;
constexpr int WORLD_CELLS_Y = 128;
constexpr int CELL_SIZE = 32;
constexpr int LATTICE_ROW_HEIGHT = CELL_SIZE / 2;  // world pixels from one lattice row to the next

constexpr std::uint8_t TERRAIN_SOIL = 0;
constexpr std::uint8_t TERRAIN_VOID = 1;
// An item byte is also the ImageTable index of its picture (render/terrain.cpp
// asserts it): life.bmp and crystal.bmp.
constexpr std::uint8_t ITEM_ENERGY = 11;
constexpr std::uint8_t ITEM_CRYSTAL = 12;

// One lattice point: a 32-bit word whose bytes, from the least significant up,
// are these four fields. Generation writes whole words (map_word / set_map_word).
struct MapCell {
    std::uint8_t terrain;       // TERRAIN_SOIL or TERRAIN_VOID
    std::uint8_t down_texture;  // 0 soil.bmp, 1 void.bmp for the point's down triangle
    std::uint8_t up_texture;    // the same for its up triangle
    std::uint8_t item;          // 0, ITEM_ENERGY or ITEM_CRYSTAL (corner points only)
};
static_assert(sizeof(MapCell) == 4, "a MapCell is one 32-bit word");

// WorldMap[row * 256 + column]; rows and columns are always taken modulo 256.
extern MapCell WorldMap[LATTICE_SIZE * LATTICE_SIZE];
// AwakeList index (1..255) of the robot marked in each cell, or 0. The entry of
// cell (cx, cy) sits at row 2 * cy, column cx: only even rows are used.
extern std::int32_t OccupancyGrid[LATTICE_SIZE * LATTICE_SIZE];

// From the queried position to the solid lattice point it touched; set only by
// a collision_query that returned COLLIDE_TERRAIN.
struct PushVectorRecord {
    float pdx;
    float pdy;
};
extern PushVectorRecord PushVector;

// 256x128, one pixel per world cell, mask colour where nothing is marked.
extern BITMAP *MinimapImage;

constexpr int COLLIDE_FREE = 0;
constexpr int COLLIDE_TERRAIN = 256;

// The lattice point (row, column), both wrapped modulo 256.
inline MapCell &map_at(int row, int column)
{
    return WorldMap[(row & 255) * LATTICE_SIZE + (column & 255)];
}

// Every lattice point solid soil with no flags or item, an empty
// OccupancyGrid and no PushVector: the world as the program starts.
void clear_world();

// The whole word of a lattice point, terrain in the low byte.
std::uint32_t map_word(int row, int column);
void set_map_word(int row, int column, std::uint32_t word);

// A float or double truncated towards zero to a 32-bit integer. Values beyond
// the integer range saturate and NaN gives INT32_MIN, so a wild position reads
// as very far away instead of being undefined.
inline std::int32_t truncate_to_int(double v)
{
    if (v >= 2147483648.0)
        return INT32_MAX;
    if (v > -2147483649.0)
        return static_cast<std::int32_t>(v);
    return INT32_MIN;
}

// The cell of a world position: trunc(x) >> 5, trunc(y) >> 5 (arithmetic
// shift, not wrapped: -0.5 gives 0, -20 gives -1).
void world_to_cell(float x, float y, int *cx, int *cy);

// Stores `value` in the OccupancyGrid entry of the cell holding (x, y), wrapped into the world.
void mark_cell(float x, float y, int value);

// The OccupancyGrid entry of cell (cx, cy), wrapped into the world.
int occupancy_at(int cx, int cy);

// Whether a body of radius 16 px may stand at (x, y): COLLIDE_FREE; the grid's
// marker (1..255) when a robot is marked in the position's cell; or
// COLLIDE_TERRAIN when a solid point of the cell lies strictly within 16 px
// (then PushVector is set). Any position, in or out of the world, is safe.
int collision_query(float x, float y);

// Whether a robot fits at (x, y): its centre and the six points around it
// (16 px to either side, 8 px diagonally) are all free.
bool robot_spot_is_free(float x, float y);

// Makes MinimapImage, once; later worlds clear and reuse it. Returns 0, or -1
// when the bitmap could not be made. Call after the colour depth is set.
int create_minimap_image();

// Where one robot starts in a new world.
struct Spawn {
    float x;
    float y;
    float heading;       // radians, 0 <= heading < 2 pi
    std::int32_t level;  // by ring: 6 in the middle, falling outwards, 0 or below beyond the maze
};

constexpr int ROBOT_SPAWNS_MAX = 1022;  // one per Actor slot after the player's

// Everyone's start in a new world, in the order the world drew them.
struct WorldSpawns {
    Spawn player;
    std::int32_t robot_count;
    Spawn robots[ROBOT_SPAWNS_MAX];
};

// The simulation's own random stream, the only one the world and the actors
// draw from: after seed_simulation(s) it gives exactly what rand() gives after
// srand(s), but from a state of its own, so that nothing else in the program
// (a library's thread, a scene waiting) can move it. Before any seed, as
// rand() before any srand: seed 1.
void seed_simulation(unsigned seed);
int simulation_rand();

// A new world from the simulation's stream: the maze, random soil and floor,
// the crystal, the energy pick-ups, the minimap, and in `spawns` where the
// player and the robots start (the actors put them there). The same seed gives
// the same world bit for bit. The OccupancyGrid is left empty. Needs create_minimap_image to
// have succeeded; without the image everything but the minimap is still built.
void build_world(WorldSpawns *spawns);

// The maze's rings: MAZE_WALLS walls of soil, wall j (0 the innermost) from
// lattice distance 20(j + 1) to 20(j + 1) + 9 from the middle, each with one
// gap. A run's splits are the gaps passed, outermost first.
constexpr int MAZE_WALLS = 5;
constexpr int maze_wall_inner_edge(int wall)
{
    return 20 * (wall + 1);
}

// How many of the rings' gaps a walker at world (x, y) has passed, given the
// `passed` before: the next one, wall MAZE_WALLS - 1 - passed, is passed once
// its lattice distance from the middle (columns x / 32 and rows y / 16
// counted alike) is below that wall's inner edge, and so on inwards. A
// position that is no number passes nothing. Reads nothing of the world.
int maze_gaps_passed(float x, float y, int passed);
