// Generation of a new world from the simulation's stream: the ring maze, random floor and soil,
// the central hall with the crystal, energy pick-ups on soil islands, where
// the player and the ranked robots start, and the minimap.
//
// A world must come out bit for bit the same from the same seed, so the order
// of the draws is fixed, expressions are evaluated in double, and only
// the values the layout stores as floats are rounded to float.
#include "world/world.h"

#include <cmath>
#include <cstdlib>

BITMAP *MinimapImage;

static constexpr int MAZE_CENTRE = 128;  // lattice row and column of the middle
static constexpr int WALL_COUNT = MAZE_WALLS;
static constexpr double GAP_HALF_WIDTH = 0.1;  // radians either side of a gap's angle
static constexpr float MAZE_RADIUS = 120.0f;   // solid from here outwards
static constexpr float HALL_RADIUS = 20.0f;
static constexpr float CENTRAL_HALL_RADIUS = 5.0f;

static constexpr std::uint32_t WORD_SOIL = 0;
static constexpr std::uint32_t WORD_VOID = 1;

// Lattice distance and angle from the middle, rows and columns counted alike.
static float lattice_distance(int row, int column)
{
    int dc = column - MAZE_CENTRE;
    int dr = row - MAZE_CENTRE;
    return static_cast<float>(std::sqrt(static_cast<double>(dc * dc + dr * dr)));
}

static float lattice_angle(int row, int column)
{
    return static_cast<float>(
        std::atan2(static_cast<double>(column - MAZE_CENTRE), static_cast<double>(row - MAZE_CENTRE)));
}

// One gap per wall: even walls open somewhere in the upper half, odd walls in
// the lower half, at one of 256 evenly spaced angles.
static void draw_gap_angles(float gap[WALL_COUNT])
{
    for (int j = 0; j < WALL_COUNT; ++j) {
        float t = static_cast<float>((simulation_rand() & 255) / 255.0);
        float base = static_cast<float>(j % 2 == 0 ? M_PI / 2 : 3 * M_PI / 2);
        float g = static_cast<float>(base + t * M_PI);
        if (g > M_PI)
            g = static_cast<float>(g - 2 * M_PI);
        gap[j] = g;
    }
}

// The gaps' directions from the middle: a point at angle a lies in direction
// (cos a, sin a) in (row, column).
struct GapDirections {
    double row[WALL_COUNT];
    double column[WALL_COUNT];
};

// Rings of soil 10 points thick every 20, each with its gap; a hall inside and
// solid soil outside. Gap angles are not wrapped, so a gap near +-pi is narrower.
//
// Only wall points need their angle, and of those only the few near a gap: a
// point whose direction from the middle lies more than twice the gap's half
// width from the gap's direction cannot be in it, whatever the rounding of its
// angle, and is soil without an atan2. About one wall point in sixteen is
// nearer and takes the exact test.
static bool maze_soil_at(int r, int c, const float gap[WALL_COUNT], const GapDirections &toward, double near_gap)
{
    float d = lattice_distance(r, c);
    if (d >= MAZE_RADIUS)
        return true;
    if (d < HALL_RADIUS || truncate_to_int(d) % 20 > 9)
        return false;  // the hall, or a corridor
    int j = truncate_to_int(d / 20.0 - 1);
    j = j < 0 ? 0 : j >= WALL_COUNT ? WALL_COUNT - 1 : j;
    // d times the cosine of the angle between the point and the gap.
    const double along_gap = (r - MAZE_CENTRE) * toward.row[j] + (c - MAZE_CENTRE) * toward.column[j];
    if (along_gap < near_gap * d)
        return true;
    float a = lattice_angle(r, c);
    return !(gap[j] - GAP_HALF_WIDTH <= a && a <= gap[j] + GAP_HALF_WIDTH);
}

// Every point open floor with the maze carved into it, in one pass, and an
// empty OccupancyGrid.
static void fill_and_carve(const float gap[WALL_COUNT])
{
    GapDirections toward;
    for (int j = 0; j < WALL_COUNT; ++j) {
        toward.row[j] = std::cos(static_cast<double>(gap[j]));
        toward.column[j] = std::sin(static_cast<double>(gap[j]));
    }
    const double near_gap = std::cos(2 * GAP_HALF_WIDTH);
    for (int r = 0; r < LATTICE_SIZE; ++r) {
        for (int c = 0; c < LATTICE_SIZE; ++c) {
            set_map_word(r, c, maze_soil_at(r, c, gap, toward, near_gap) ? WORD_SOIL : WORD_VOID);
            OccupancyGrid[r * LATTICE_SIZE + c] = 0;
        }
    }
}

// Both passes draw for every point, inside the maze or not.
static void scatter_floor_and_soil()
{
    for (int i = 0; i < LATTICE_SIZE * LATTICE_SIZE; ++i) {
        if ((simulation_rand() & 7) == 0)
            set_map_word(i >> 8, i & 255, WORD_VOID);
    }
    for (int i = 0; i < LATTICE_SIZE * LATTICE_SIZE; ++i) {
        if ((simulation_rand() & 15) == 0)
            set_map_word(i >> 8, i & 255, WORD_SOIL);
    }
}

static void open_central_hall()
{
    // A point as many rows or columns from the middle as the radius is already
    // that far away, so the hall lies within REACH of the middle.
    constexpr int REACH = static_cast<int>(CENTRAL_HALL_RADIUS) - 1;
    for (int r = MAZE_CENTRE - REACH; r <= MAZE_CENTRE + REACH; ++r) {
        for (int c = MAZE_CENTRE - REACH; c <= MAZE_CENTRE + REACH; ++c) {
            if (lattice_distance(r, c) < CENTRAL_HALL_RADIUS)
                set_map_word(r, c, WORD_VOID);
        }
    }
}

// The crystal on the corner (128, 128); the centre point below-right of it is
// a soil pillar whose six surrounding triangles show the void texture.
static void place_goal_site()
{
    MapCell &corner = map_at(128, 128);
    corner.down_texture = 1;
    corner.up_texture = 1;
    corner.item = ITEM_CRYSTAL;
    map_at(128, 129).up_texture = 1;
    map_at(129, 128).down_texture = 1;
    set_map_word(129, 129, 0x10100);
}

// A lone soil centre point inside open floor may become an energy pick-up,
// which stands on the top-left corner of the cell whose centre it is. Marks
// never change terrain, so earlier pick-ups do not change later candidates.
static void place_energy_pickups()
{
    for (int r = 1; r < LATTICE_SIZE; r += 2) {
        for (int c = 0; c < LATTICE_SIZE; ++c) {
            if (map_word(r, c) != 0)
                continue;
            if (map_at(r - 1, c - 1).terrain != TERRAIN_VOID || map_at(r - 1, c).terrain != TERRAIN_VOID ||
                map_at(r, c - 1).terrain != TERRAIN_VOID || map_at(r, c + 1).terrain != TERRAIN_VOID ||
                map_at(r + 1, c - 1).terrain != TERRAIN_VOID || map_at(r + 1, c).terrain != TERRAIN_VOID)
                continue;
            if ((simulation_rand() & 7) != 0)
                continue;
            MapCell &q = map_at(r, c);
            q.down_texture = 1;
            q.up_texture = 1;
            MapCell &above_left = map_at(r - 1, c - 1);
            above_left.down_texture = 1;
            above_left.up_texture = 1;
            above_left.item = ITEM_ENERGY;
            map_at(r - 1, c).up_texture = 1;
            map_at(r, c - 1).down_texture = 1;
        }
    }
}

static constexpr float PLAYER_START_X = 4096.0f;
static constexpr float PLAYER_START_Y = 3936.0f;

// The player's start, facing up the unturned view, cleared to open floor.
static void clear_player_start(WorldSpawns *spawns)
{
    spawns->player = {PLAYER_START_X, PLAYER_START_Y, 0.0f, 0};
    // Clear the nine points around the start, wiping any soil, flags or item.
    for (int r = 245; r <= 247; ++r) {
        for (int c = 127; c <= 129; ++c)
            set_map_word(r, c, WORD_VOID);
    }
}

// No robot may start in the area around the player's start.
static bool in_start_area(int vx, int vy)
{
    return vy > 228 && vx > 108 && vx <= 147;
}

struct Probe {
    float dx;
    float dy;
};
static constexpr Probe RobotProbes[7] = {
    {0, 0}, {16, 0}, {-16, 0}, {8, -8}, {-8, -8}, {8, 8}, {-8, 8},
};

bool robot_spot_is_free(float x, float y)
{
    for (const Probe &p : RobotProbes) {
        if (collision_query(x + p.dx, y + p.dy) != COLLIDE_FREE)
            return false;
    }
    return true;
}

// The open corridors always offer free spots, so the retries end; the bound
// only keeps a broken random source from hanging the start of a game.
static constexpr int MAX_TRIES_PER_ROBOT = 1 << 20;

// One attempt per robot slot after the player's; an attempt in the start area
// is used up with no robot. Spots are probed against the terrain alone: the
// grid is still empty, so robots may start overlapping each other.
static void place_robots(WorldSpawns *spawns)
{
    spawns->robot_count = 0;
    for (int n = 0; n < ROBOT_SPAWNS_MAX; ++n) {
        for (int tries = 0; tries < MAX_TRIES_PER_ROBOT; ++tries) {
            int vx = simulation_rand() & 255;
            int vy = simulation_rand() & 255;
            if (in_start_area(vx, vy))
                break;  // the attempt is used up: one robot fewer
            float x = static_cast<float>(CELL_SIZE * vx);
            float y = static_cast<float>(LATTICE_ROW_HEIGHT * vy);
            if (!robot_spot_is_free(x, y))
                continue;
            int k = truncate_to_int(lattice_distance(vy, vx));
            int h = simulation_rand() % 360;
            spawns->robots[spawns->robot_count++] = {x, y, static_cast<float>(h * M_PI * 2 / 360), 6 - k / 20};
            break;
        }
    }
}

int create_minimap_image()
{
    if (MinimapImage)
        return 0;
    MinimapImage = create_bitmap(WORLD_CELLS_X, WORLD_CELLS_Y);
    return MinimapImage ? 0 : -1;
}

// One pixel per cell from its top-left corner: soil brown, pick-ups red, the
// crystal a white dot in a yellow cross; everything else stays transparent.
static void draw_minimap_image()
{
    BITMAP *bmp = MinimapImage;
    if (!bmp)
        return;
    const int depth = bitmap_color_depth(bmp);
    const int soil = makecol_depth(depth, 120, 80, 0);
    const int energy = makecol_depth(depth, 155, 0, 0);
    const int yellow = makecol_depth(depth, 255, 255, 0);
    const int white = makecol_depth(depth, 255, 255, 255);
    clear_to_color(bmp, bitmap_mask_color(bmp));
    for (int y = 0; y < WORLD_CELLS_Y; ++y) {
        for (int x = 0; x < WORLD_CELLS_X; ++x) {
            const MapCell &m = map_at(2 * y, x);
            if (m.terrain == TERRAIN_SOIL)
                putpixel(bmp, x, y, soil);
            if (m.item == ITEM_ENERGY)
                putpixel(bmp, x, y, energy);
            if (m.item == ITEM_CRYSTAL) {
                putpixel(bmp, x - 1, y, yellow);
                putpixel(bmp, x + 1, y, yellow);
                putpixel(bmp, x, y, white);
                putpixel(bmp, x, y - 1, yellow);
                putpixel(bmp, x, y + 1, yellow);
            }
        }
    }
}

void build_world(WorldSpawns *spawns)
{
    float gap[WALL_COUNT];
    draw_gap_angles(gap);
    fill_and_carve(gap);
    scatter_floor_and_soil();
    open_central_hall();
    place_goal_site();
    place_energy_pickups();
    clear_player_start(spawns);
    place_robots(spawns);
    draw_minimap_image();
}

int maze_gaps_passed(float x, float y, int passed)
{
    const double dc = static_cast<double>(x) / CELL_SIZE - MAZE_CENTRE;
    const double dr = static_cast<double>(y) / LATTICE_ROW_HEIGHT - MAZE_CENTRE;
    const double d2 = dc * dc + dr * dr;
    // Squared, so that no square root decides a split; NaN compares false.
    while (passed >= 0 && passed < MAZE_WALLS) {
        const double edge = maze_wall_inner_edge(MAZE_WALLS - 1 - passed);
        if (!(d2 < edge * edge))
            break;
        ++passed;
    }
    return passed;
}
