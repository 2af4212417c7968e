// The lattice, the occupancy grid and the collision query every mover asks.
// Positions are floats; every table index is wrapped before use, so any
// position, inside the world or far outside it, is safe to ask about.
#include "world/world.h"

#include <cstring>

MapCell WorldMap[LATTICE_SIZE * LATTICE_SIZE];
std::int32_t OccupancyGrid[LATTICE_SIZE * LATTICE_SIZE];
PushVectorRecord PushVector;

std::uint32_t map_word(int row, int column)
{
    const MapCell &m = map_at(row, column);
    return static_cast<std::uint32_t>(m.terrain) | (static_cast<std::uint32_t>(m.down_texture) << 8) |
           (static_cast<std::uint32_t>(m.up_texture) << 16) | (static_cast<std::uint32_t>(m.item) << 24);
}

void set_map_word(int row, int column, std::uint32_t word)
{
    MapCell &m = map_at(row, column);
    m.terrain = static_cast<std::uint8_t>(word);
    m.down_texture = static_cast<std::uint8_t>(word >> 8);
    m.up_texture = static_cast<std::uint8_t>(word >> 16);
    m.item = static_cast<std::uint8_t>(word >> 24);
}

void world_to_cell(float x, float y, int *cx, int *cy)
{
    *cx = truncate_to_int(x) >> 5;
    *cy = truncate_to_int(y) >> 5;
}

static std::int32_t &grid_entry(int cx, int cy)
{
    return OccupancyGrid[((cy & (WORLD_CELLS_Y - 1)) * 2) * LATTICE_SIZE + (cx & (WORLD_CELLS_X - 1))];
}

int occupancy_at(int cx, int cy)
{
    return grid_entry(cx, cy);
}

void mark_cell(float x, float y, int value)
{
    int cx, cy;
    world_to_cell(x, y, &cx, &cy);
    grid_entry(cx, cy) = value;
}

// The five lattice points that can lie within 16 px of a position in a cell,
// in the order that decides which one is reported: TL, TR, C, BL, BR.
struct CellPoint {
    int row;     // lattice offset from row 2*cy
    int column;  // lattice offset from column cx
    int px;      // world offset from the cell's top-left corner
    int py;
};
static constexpr CellPoint CellPoints[5] = {
    {0, 0, 0, 0}, {0, 1, 32, 0}, {1, 1, 16, 16}, {2, 0, 0, 32}, {2, 1, 32, 32},
};

int collision_query(float x, float y)
{
    int cx, cy;
    world_to_cell(x, y, &cx, &cy);
    cx &= WORLD_CELLS_X - 1;
    cy &= WORLD_CELLS_Y - 1;

    // A marked robot answers before the terrain does.
    int occupant = grid_entry(cx, cy);
    if (occupant != 0)
        return occupant;

    for (const CellPoint &p : CellPoints) {
        if (map_at(2 * cy + p.row, cx + p.column).terrain != TERRAIN_SOIL)
            continue;
        double dx = static_cast<double>(CELL_SIZE * cx + p.px) - x;
        double dy = static_cast<double>(CELL_SIZE * cy + p.py) - y;
        if (dx * dx + dy * dy < 256.0) {
            PushVector.pdx = static_cast<float>(dx);
            PushVector.pdy = static_cast<float>(dy);
            return COLLIDE_TERRAIN;
        }
    }
    return COLLIDE_FREE;
}

void clear_world()
{
    std::memset(WorldMap, 0, sizeof WorldMap);
    std::memset(OccupancyGrid, 0, sizeof OccupancyGrid);
    PushVector = {0.0f, 0.0f};
}
