// A new world from a fixed seed: the maze, the random floor and soil, the goal
// site, the pick-ups, the player and the robots, the AwakeList, the camera and
// the minimap, checked against the draws the C library's rand() gives.
#include "actors/actors.h"
#include "render/render.h"
#include "support/headless.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int POINTS = LATTICE_SIZE * LATTICE_SIZE;
const unsigned Seeds[] = {1, 2024, 987654321};

float distance_of(int row, int column)
{
    int dc = column - 128, dr = row - 128;
    return static_cast<float>(std::sqrt(static_cast<double>(dc * dc + dr * dr)));
}

float angle_of(int row, int column)
{
    return static_cast<float>(std::atan2(static_cast<double>(column - 128), static_cast<double>(row - 128)));
}

bool in_start_clearing(int row, int column)
{
    return row >= 245 && row <= 247 && column >= 127 && column <= 129;
}

bool in_goal_site(int row, int column)
{
    return (row == 128 || row == 129) && (column == 128 || column == 129);
}

// The n-th value (from 0) of the C library's sequence from `seed`.
int nth_draw(unsigned seed, long n)
{
    seed_simulation(seed);
    for (long i = 0; i < n; ++i)
        simulation_rand();
    return simulation_rand();
}

// How many values of the seed's sequence a new world took: where the values
// that come after it stand in the sequence from the seed.
long draws_taken(unsigned seed, long limit)
{
    seed_simulation(seed);
    new_world();
    const int after[3] = {simulation_rand(), simulation_rand(), simulation_rand()};
    seed_simulation(seed);
    int window[3] = {simulation_rand(), simulation_rand(), simulation_rand()};
    for (long n = 0; n < limit; ++n) {
        if (window[0] == after[0] && window[1] == after[1] && window[2] == after[2])
            return n;
        window[0] = window[1];
        window[1] = window[2];
        window[2] = simulation_rand();
    }
    return -1;
}

// The terrain the pick-up step saw. The start clearing was opened after it;
// before, a clearing point was soil only where the random soil (the second
// pass of 65536 draws, after the five gap draws and the random floor) drew it,
// since the outer corridor there is open.
int terrain_before_clearing(unsigned seed, int r, int c)
{
    r &= 255;
    c &= 255;
    if (!in_start_clearing(r, c))
        return map_at(r, c).terrain;
    return (nth_draw(seed, 5 + POINTS + r * LATTICE_SIZE + c) & 15) == 0 ? TERRAIN_SOIL : TERRAIN_VOID;
}

// A pick-up candidate: a soil centre point with no flags (so not the goal's
// pillar) whose six neighbours are all open floor.
bool is_pickup_candidate(unsigned seed, int r, int c)
{
    if (terrain_before_clearing(seed, r, c) != TERRAIN_SOIL || (r == 129 && c == 129))
        return false;
    const int around[6][2] = {{r - 1, c - 1}, {r - 1, c}, {r, c - 1}, {r, c + 1}, {r + 1, c - 1}, {r + 1, c}};
    for (const auto &p : around) {
        if (terrain_before_clearing(seed, p[0], p[1]) != TERRAIN_VOID)
            return false;
    }
    return true;
}

// A robot's level by the ring of the lattice it starts in: 6 in the hall,
// one less every 20 points out, 0 and below beyond the maze.
int level_of_ring(float d)
{
    struct Ring {
        int below;  // lattice distances up to here
        int level;
    };
    static const Ring rings[] = {{20, 6},  {40, 5},  {60, 4},   {80, 3},   {100, 2},
                                 {120, 1}, {140, 0}, {160, -1}, {180, -2}, {200, -3}};
    for (const Ring &ring : rings)
        if (d < ring.below)
            return ring.level;
    return -4;
}

// Ring walls are 10 points thick every 20, from distance 20 to 119.
int wall_of(float d)
{
    const int k = static_cast<int>(d);
    return k >= 20 && k < 120 && k % 20 <= 9 ? k / 20 - 1 : -1;
}

// Arcs of about 0.05 rad around the middle, from -pi.
constexpr int ARCS = 128;
int arc_of(float a)
{
    const int i = static_cast<int>((a + M_PI) / (2 * M_PI) * ARCS);
    return i < 0 ? 0 : i >= ARCS ? ARCS - 1 : i;
}
float arc_middle(int i)
{
    return static_cast<float>((i + 0.5) * 2 * M_PI / ARCS - M_PI);
}

// Whether the player's body can walk from its start to a place where
// `there(x, y)` holds, over the terrain alone (robots move), on a grid of 8 px
// whose every step is checked pixel by pixel, with a pixel to spare on either
// side: the body is free exactly 16 px from a soil point, and a lane exactly
// that wide is no way a player can steer along. Stricter than the game, which
// also slides along soil, so a way found here is a way in the game.
template <typename Where>
bool walk_reaches(Where there)
{
    constexpr int STEP = 8, W = 8192 / STEP, H = 4096 / STEP;
    static std::int32_t saved_grid[POINTS];
    std::memcpy(saved_grid, OccupancyGrid, sizeof saved_grid);
    std::memset(OccupancyGrid, 0, sizeof OccupancyGrid);
    std::vector<unsigned char> seen(W * H, 0);
    std::vector<int> queue;
    const int start = (3936 / STEP) * W + 4096 / STEP;
    queue.push_back(start);
    seen[start] = 1;
    bool reached = false;
    for (std::size_t head = 0; head < queue.size() && !reached; ++head) {
        const int gx = queue[head] % W, gy = queue[head] / W;
        const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto &m : moves) {
            const int nx = gx + m[0], ny = gy + m[1];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H || seen[ny * W + nx])
                continue;
            bool free = true;
            for (int px = 1; px <= STEP && free; ++px) {
                for (int side = -1; side <= 1 && free; ++side) {
                    const float x = static_cast<float>(gx * STEP + m[0] * px + m[1] * side);
                    const float y = static_cast<float>(gy * STEP + m[1] * px + m[0] * side);
                    free = collision_query(x, y) == COLLIDE_FREE;
                }
            }
            if (!free)
                continue;
            seen[ny * W + nx] = 1;
            queue.push_back(ny * W + nx);
            reached = reached || there(nx * STEP, ny * STEP);
        }
    }
    std::memcpy(OccupancyGrid, saved_grid, sizeof saved_grid);
    return reached;
}

bool in_crystal_cell(int x, int y)
{
    return x / CELL_SIZE == 128 && y / CELL_SIZE == 64;
}

class WorldGenerationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start_headless_allegro(32);
        ASSERT_EQ(create_minimap_image(), 0);
    }

    static void build(unsigned seed)
    {
        seed_simulation(seed);
        new_world();
    }

    // The whole simulation state of a fresh program's first world from `seed`.
    static std::uint64_t first_world_digest(unsigned seed)
    {
        reset_simulation();
        build(seed);
        return simulation_digest();
    }
};

// Every ring wall closes its ring but for one gap about 0.2 rad wide, in the
// upper half of the maze for the even walls and in the lower half for the
// odd ones: with the gap filled in, no way leads through the wall, whatever
// the random floor opened in it.
TEST_F(WorldGenerationTest, EveryRingIsClosedButForOneGapInItsHalf)
{
    static MapCell saved_map[POINTS];
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        build(seed);
        int open[5][ARCS] = {}, points[5][ARCS] = {};
        for (int r = 0; r < LATTICE_SIZE; ++r) {
            for (int c = 0; c < LATTICE_SIZE; ++c) {
                const int j = wall_of(distance_of(r, c));
                if (j < 0)
                    continue;
                const int i = arc_of(angle_of(r, c));
                ++points[j][i];
                open[j][i] += map_at(r, c).terrain == TERRAIN_VOID;
            }
        }
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE("wall " + std::to_string(j));
            // The gap: the run of mostly open arcs with the most open points.
            int gap_first = -1, gap_arcs = 0, gap_open = -1;
            for (int i = 0; i < ARCS; ++i) {
                const auto mostly_open = [&](int k) { return 2 * open[j][k % ARCS] > points[j][k % ARCS]; };
                if (!mostly_open(i) || mostly_open(i + ARCS - 1))
                    continue;
                int n = 0, total = 0;
                while (n < ARCS && mostly_open(i + n))
                    total += open[j][(i + n++) % ARCS];
                if (total > gap_open)
                    gap_first = i, gap_arcs = n, gap_open = total;
            }
            ASSERT_GE(gap_first, 0) << "no gap";
            EXPECT_LE(gap_arcs, 6) << "a gap of at most 0.2 rad";
            const float middle = arc_middle((gap_first + (gap_arcs - 1) / 2) % ARCS);
            if (j % 2 == 0)
                EXPECT_GE(std::fabs(middle), M_PI / 2 - 0.1) << "an even wall opens upwards, at " << middle;
            else
                EXPECT_LE(std::fabs(middle), M_PI / 2 + 0.1) << "an odd wall opens downwards, at " << middle;

            // Fill the gap and an arc either side, and look for another way in.
            std::memcpy(saved_map, WorldMap, sizeof saved_map);
            for (int r = 0; r < LATTICE_SIZE; ++r) {
                for (int c = 0; c < LATTICE_SIZE; ++c) {
                    const int from_gap = (arc_of(angle_of(r, c)) - gap_first + 1 + ARCS) % ARCS;
                    if (wall_of(distance_of(r, c)) == j && from_gap < gap_arcs + 2)
                        set_map_word(r, c, 0);
                }
            }
            const float inside = 20.0f * (j + 1);
            EXPECT_FALSE(walk_reaches([inside](int x, int y) { return distance_of(y / 16, x / 32) < inside; }))
                << "a way through the wall besides its gap";
            std::memcpy(WorldMap, saved_map, sizeof saved_map);
        }
    }
}

// Between the walls the corridors and the hall are open floor but for the
// random soil; outside the maze the rim is solid but for the random floor.
TEST_F(WorldGenerationTest, CorridorsOpenRimSolid)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        build(seed);
        int corridor = 0, corridor_open = 0, rim = 0, rim_soil = 0;
        for (int r = 0; r < LATTICE_SIZE; ++r) {
            for (int c = 0; c < LATTICE_SIZE; ++c) {
                const float d = distance_of(r, c);
                const bool soil = map_at(r, c).terrain == TERRAIN_SOIL;
                if (d >= 120) {
                    ++rim;
                    rim_soil += soil;
                } else if (d >= 5 && wall_of(d) < 0) {
                    ++corridor;
                    corridor_open += !soil;
                }
            }
        }
        // One point in sixteen takes random soil; one in eight random floor.
        EXPECT_GT(corridor_open, corridor * 0.9);
        EXPECT_GT(rim_soil, rim * 0.85);
    }
}

// Through the five gaps a way leads from the start to the crystal.
TEST_F(WorldGenerationTest, TheCrystalCanBeReachedFromTheStart)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        build(seed);
        EXPECT_TRUE(walk_reaches(in_crystal_cell));
    }
}

TEST_F(WorldGenerationTest, FieldsHoldOnlyTheirValues)
{
    for (unsigned seed : Seeds) {
        build(seed);
        for (int r = 0; r < LATTICE_SIZE; ++r) {
            for (int c = 0; c < LATTICE_SIZE; ++c) {
                const MapCell &m = map_at(r, c);
                ASSERT_LE(m.terrain, 1);
                ASSERT_LE(m.down_texture, 1);
                ASSERT_LE(m.up_texture, 1);
                ASSERT_TRUE(m.item == 0 || m.item == ITEM_ENERGY || m.item == ITEM_CRYSTAL);
                if (m.item != 0) {
                    ASSERT_EQ(r % 2, 0) << "items stand on corner points only";
                }
                if (m.item == ITEM_CRYSTAL) {
                    ASSERT_TRUE(r == 128 && c == 128);
                }
            }
        }
    }
}

TEST_F(WorldGenerationTest, CentralHallGoalSiteAndStartClearing)
{
    build(Seeds[0]);
    int hall = 0;
    for (int r = 0; r < LATTICE_SIZE; ++r) {
        for (int c = 0; c < LATTICE_SIZE; ++c) {
            if (distance_of(r, c) < 5 && !in_goal_site(r, c)) {
                ++hall;
                EXPECT_EQ(map_word(r, c), 1u) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(hall + 4, 69);

    struct WordCase {
        int row, column;
        std::uint32_t word;
    } const words[] = {
        {128, 128, 0x0C010101u},  // the crystal, both triangles from void.bmp
        {128, 129, 0x00010001u},
        {129, 128, 0x00000101u},
        {129, 129, 0x00010100u},  // the soil pillar below-right of the crystal
    };
    for (const WordCase &w : words)
        EXPECT_EQ(map_word(w.row, w.column), w.word) << w.row << "," << w.column;

    for (int r = 245; r <= 247; ++r) {
        for (int c = 127; c <= 129; ++c)
            EXPECT_EQ(map_word(r, c), 1u) << "start clearing " << r << "," << c;
    }
}

// Candidates are lone soil centre points inside open floor; about one in
// eight becomes a pick-up, with its item on the corner above-left and the six
// triangles around it from void.bmp; the others are left as they were.
TEST_F(WorldGenerationTest, PickupsStandOnLoneSoilWithTheirMarks)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        build(seed);
        int pickups = 0, candidates = 0;
        for (int r = 1; r < LATTICE_SIZE; r += 2) {
            for (int c = 0; c < LATTICE_SIZE; ++c) {
                if (!is_pickup_candidate(seed, r, c))
                    continue;
                ++candidates;
                if (in_start_clearing(r, c) || in_start_clearing(r - 1, c - 1) || in_start_clearing(r - 1, c) ||
                    in_start_clearing(r, c - 1))
                    continue;  // marks wiped by the clearing
                const MapCell &q = map_at(r, c), &al = map_at(r - 1, c - 1), &ar = map_at(r - 1, c),
                              &l = map_at(r, c - 1);
                if (al.item != ITEM_ENERGY) {
                    EXPECT_EQ(map_word(r, c), 0u) << "unchosen candidate " << r << "," << c;
                    continue;
                }
                ++pickups;
                EXPECT_EQ(q.terrain, TERRAIN_SOIL);
                EXPECT_EQ(q.down_texture + q.up_texture, 2);
                EXPECT_EQ(al.down_texture + al.up_texture, 2);
                EXPECT_EQ(ar.up_texture, 1);
                EXPECT_EQ(l.down_texture, 1);
            }
        }
        EXPECT_GT(pickups, candidates / 16);
        EXPECT_LT(pickups, candidates / 4);

        int items = 0;
        for (int i = 0; i < POINTS; ++i)
            items += WorldMap[i].item == ITEM_ENERGY;
        EXPECT_EQ(items, pickups) << "every energy item stands beside a chosen candidate";
    }
}

// A world takes 5 draws for the gaps, 65536 each for the random floor and
// soil, one per pick-up candidate, two per robot attempt and one more for each
// robot placed; an attempt whose spot is not free is drawn again, in pairs.
TEST_F(WorldGenerationTest, AWorldTakesItsCountOfDraws)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        const long taken = draws_taken(seed, 400000);
        ASSERT_GT(taken, 0) << "the sequence after the world was not found";
        int candidates = 0, placed = 0;
        for (int r = 1; r < LATTICE_SIZE; r += 2)
            for (int c = 0; c < LATTICE_SIZE; ++c)
                candidates += is_pickup_candidate(seed, r, c);
        for (int i = PLAYER_SLOT + 1; i < ACTOR_SLOTS; ++i)
            placed += Actors[i].alive;
        const long redrawn = taken - (5 + 2 * POINTS + candidates + 2 * (ACTOR_SLOTS - 2) + placed);
        EXPECT_GE(redrawn, 0);
        EXPECT_EQ(redrawn % 2, 0) << "a spot drawn again takes a column and a row";
        EXPECT_GT(placed, 900) << "about a thousand robots";
    }
}

TEST_F(WorldGenerationTest, PlayerAndRobotsWhereTheRulesAllowThem)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        Actors[1].energy = 3;
        Actors[1].won = 1;
        build(seed);
        const Actor &p = Actors[PLAYER_SLOT];
        EXPECT_TRUE(p.alive);
        EXPECT_EQ(p.x, 4096.0f);
        EXPECT_EQ(p.y, 3936.0f);
        EXPECT_EQ(p.heading, 0.0f);
        EXPECT_EQ(p.energy, 64);
        EXPECT_EQ(p.level, 0);
        EXPECT_EQ(p.won, 0u);
        EXPECT_FALSE(Actors[0].alive);

        // Terrain-only probes: the grid now holds the awake robots' marks.
        static std::int32_t saved_grid[POINTS];
        std::memcpy(saved_grid, OccupancyGrid, sizeof saved_grid);
        std::memset(OccupancyGrid, 0, sizeof OccupancyGrid);
        int levels[7] = {};
        for (int i = 2; i < ACTOR_SLOTS; ++i) {
            const Actor &a = Actors[i];
            if (!a.alive)
                continue;
            const int vx = static_cast<int>(a.x) / 32, vy = static_cast<int>(a.y) / 16;
            ASSERT_EQ(a.x, 32.0f * vx);
            ASSERT_EQ(a.y, 16.0f * vy);
            EXPECT_FALSE(a.x >= 3488 && a.x <= 4704 && a.y >= 3664 && a.y <= 4080)
                << "robot in the start area, slot " << i;
            EXPECT_TRUE(robot_spot_is_free(a.x, a.y)) << "slot " << i;
            EXPECT_EQ(a.level, level_of_ring(distance_of(vy, vx))) << "slot " << i;
            if (a.level >= 0 && a.level <= 6)
                ++levels[a.level];
            EXPECT_GE(a.heading, 0.0f);
            EXPECT_LT(a.heading, static_cast<float>(2 * M_PI));
            EXPECT_EQ(a.energy, 0);
        }
        std::memcpy(OccupancyGrid, saved_grid, sizeof saved_grid);
        for (int level = 1; level <= 6; ++level)
            EXPECT_GT(levels[level], 0) << "robots of level " << level;
    }
}

// The robots within 300 px of the player are awake, each marked in its cell.
TEST_F(WorldGenerationTest, AwakeListAndCameraAfterGeneration)
{
    const float angles[] = {0.0f, 2.5f};
    for (float angle : angles) {
        Camera.angle = angle;
        build(Seeds[1]);
        EXPECT_EQ(Camera.angle, angle) << "generation leaves the view angle alone";
        float vx, vy;
        world_to_view(Actors[1].x, Actors[1].y, &vx, &vy);
        EXPECT_NEAR(vx, 160.0f, 1e-3f);
        EXPECT_NEAR(vy, 200.0f, 1e-3f);

        EXPECT_EQ(AwakeList[1], PLAYER_SLOT);
        EXPECT_EQ(occupancy_at(4096 / 32, 3936 / 32), 1);
        EXPECT_EQ(awake_countdown, 0);
        int listed = 0;
        for (int i = 1; i < ACTOR_SLOTS; ++i) {
            const Actor &a = Actors[i];
            if (!a.alive)
                continue;
            const long dx = static_cast<long>(a.x - Actors[1].x), dy = static_cast<long>(a.y - Actors[1].y);
            EXPECT_EQ(a.awake != 0, dx * dx + dy * dy <= 89999) << "slot " << i;
            listed += a.awake;
        }
        int entries = 0;
        for (int j = 1; j < AWAKE_SLOTS; ++j) {
            const int s = AwakeList[j];
            if (s == 0)
                continue;
            ++entries;
            ASSERT_TRUE(Actors[s].awake);
            // The last robot written into a cell holds it; it is one listed there.
            int cx, cy;
            world_to_cell(Actors[s].x, Actors[s].y, &cx, &cy);
            const int mark = occupancy_at(cx, cy);
            ASSERT_GT(mark, 0);
            int mx, my;
            world_to_cell(Actors[AwakeList[mark]].x, Actors[AwakeList[mark]].y, &mx, &my);
            EXPECT_EQ(mx, cx);
            EXPECT_EQ(my, cy);
        }
        EXPECT_EQ(entries, listed);
    }
}

TEST_F(WorldGenerationTest, ShotsInFlightAreLeftAlone)
{
    Shots[7] = Shot{1, 2, 3, 4, 5, 1, 1, 2, 0};
    build(Seeds[0]);
    EXPECT_EQ(Shots[7].x, 1.0f);
    EXPECT_EQ(Shots[7].age, 5.0f);
    EXPECT_EQ(Shots[7].state, 1u);
    Shots[7] = Shot{};
}

TEST_F(WorldGenerationTest, MinimapShowsEveryCellsTopLeftCorner)
{
    BITMAP *const image = MinimapImage;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(create_minimap_image(), 0);
    EXPECT_EQ(MinimapImage, image) << "made once, reused for every world";
    ASSERT_EQ(image->w, 256);
    ASSERT_EQ(image->h, 128);

    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        putpixel(MinimapImage, 5, 5, makecol(1, 2, 3));  // a leftover of the previous world
        build(seed);
        EXPECT_EQ(MinimapImage, image);
        const int mask = bitmap_mask_color(image);
        const int soil = makecol(120, 80, 0), energy = makecol(155, 0, 0);
        const int yellow = makecol(255, 255, 0), white = makecol(255, 255, 255);
        int counts[3] = {};
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 256; ++x) {
                const MapCell &m = map_at(2 * y, x);
                int expected = m.item == ITEM_ENERGY ? energy : m.terrain == TERRAIN_SOIL ? soil : mask;
                const bool cross = (y == 64 && (x == 127 || x == 129)) || (x == 128 && (y == 63 || y == 65));
                if (cross)
                    expected = yellow;
                if (x == 128 && y == 64)
                    expected = white;
                ASSERT_EQ(getpixel(image, x, y), expected) << "cell " << x << "," << y;
                counts[0] += expected == soil;
                counts[1] += expected == energy;
                counts[2] += expected == mask;
            }
        }
        EXPECT_GT(counts[0], 0);
        EXPECT_GT(counts[1], 0);
        EXPECT_GT(counts[2], 0);
    }
}

TEST_F(WorldGenerationTest, SameSeedSameWorld)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        const std::uint64_t first = first_world_digest(seed);
        EXPECT_NE(first_world_digest(seed + 1), first);
        EXPECT_EQ(first_world_digest(seed), first);
    }
}

// The simulation's stream is the C library's rand() sequence for the same
// seed, and nothing else that draws from rand() moves it.
TEST(SimulationStream, IsRandsSequenceAndNothingElseMovesIt)
{
    for (const unsigned seed : {0u, 1u, 7u, 12345u, 1704067200u, 4294967295u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        std::vector<int> from_rand(1000);
        for (int &r : from_rand)
            r = std::rand();
        seed_simulation(seed);
        std::srand(99);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(simulation_rand(), from_rand[i]) << "draw " << i;
            std::rand();  // another part of the program draws in between
        }
    }
}

// Pinned with the C library's rand() of this platform (glibc): the generator
// may get faster, but no seed may make a different world, and a change here
// means every saved seed now makes a different one.
TEST_F(WorldGenerationTest, ManySeedsMakeTheirKnownWorlds)
{
    struct Case {
        unsigned seed;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {1, 0x13f9cb41828e9a08ull},           {2, 0x4dc8d6a0d7dd50c2ull},         {3, 0x65d596f3eb9bd1cdull},
        {7, 0x02be38df4eb79ea3ull},           {42, 0xc00876fbdb70fec3ull},        {99, 0x5293fa17e3688727ull},
        {255, 0x3c002007d92e49d0ull},         {1000, 0xc8db926b5d89bbc5ull},      {2024, 0x6f0a3764ffa8f0f3ull},
        {4711, 0xf8869ec1a499a5b9ull},        {65535, 0xe272523af5d4fbbbull},     {65536, 0x59ce2a25213dc11dull},
        {123456, 0xbaf469947bfbe050ull},      {987654321, 0x5c4ddb070c97400dull}, {2147483647, 0x1b830d983c8aeebfull},
        {4294967295u, 0x622eb1338add3cacull},
    };
    for (const Case &c : cases) {
        const std::uint64_t digest = first_world_digest(c.seed);
        EXPECT_EQ(digest, c.hash) << "seed " << c.seed << ": 0x" << std::hex << digest;
    }
}

// A walker passes the rings' gaps outermost first: each once its lattice
// distance (columns of 32 px and rows of 16 px alike) is below that wall's
// inner edge; more than one at once when it stands inside them all, none
// again, and none from a place that is no number.
TEST(MazeGaps, APlaceInsideAWallsInnerEdgePassesItsGap)
{
    // The place at lattice distance d straight below the middle, and beside it.
    auto below = [](double d) { return static_cast<float>(16.0 * (128.0 + d)); };
    auto beside = [](double d) { return static_cast<float>(32.0 * (128.0 + d)); };
    const struct {
        float x, y;
        int passed_before, passed;
    } cases[] = {
        {4096.0f, 3936.0f, 0, 0},        // the start, between the outer wall and the solid rim
        {4096.0f, below(100.01), 0, 0},  // on the outer wall's inner edge, not past it
        {4096.0f, below(99.99), 0, 1},   // just past it
        {beside(99.99), 2048.0f, 0, 1},  // the same on the other axis
        {4096.0f, below(79.0), 0, 2},    // past two at once
        {4096.0f, below(79.0), 1, 2},   {4096.0f, below(79.0), 3, 3},  // inwards only: never a gap again
        {4096.0f, below(19.0), 0, 5},                                  // in the hall: every gap
        {4096.0f, 2048.0f, 5, 5},                                      // at the crystal, all passed already
        {4096.0f, below(99.0), 5, 5},   {NAN, 2048.0f, 0, 0},         {4096.0f, INFINITY, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maze_gaps_passed(c.x, c.y, c.passed_before), c.passed) << c.x << " " << c.y << " " << c.passed_before;
    for (int wall = 0; wall < MAZE_WALLS; ++wall)
        EXPECT_EQ(maze_wall_inner_edge(wall), 20 * (wall + 1));
}

}  // namespace
