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

// What rand() hands build_world, drawn again from the same seed.
struct Draws {
    float gap[5];
    std::vector<bool> floor;  // per lattice point: opened by the random floor
    std::vector<bool> soil;   // per lattice point: filled by the random soil
};

Draws replay_draws(unsigned seed)
{
    Draws d;
    std::srand(seed);
    for (int j = 0; j < 5; ++j) {
        float t = static_cast<float>((std::rand() & 255) / 255.0);
        float base = static_cast<float>(j % 2 == 0 ? M_PI / 2 : 3 * M_PI / 2);
        float g = static_cast<float>(base + t * M_PI);
        d.gap[j] = g > M_PI ? static_cast<float>(g - 2 * M_PI) : g;
    }
    d.floor.resize(POINTS);
    d.soil.resize(POINTS);
    for (int i = 0; i < POINTS; ++i)
        d.floor[i] = (std::rand() & 7) == 0;
    for (int i = 0; i < POINTS; ++i)
        d.soil[i] = (std::rand() & 15) == 0;
    return d;
}

void skip_draws(int n)
{
    for (int i = 0; i < n; ++i)
        std::rand();
}

// Terrain as the pick-up step saw it: the start clearing was wiped after it,
// and before that it was open corridor unless the random soil filled it.
int terrain_before_clearing(const Draws &draws, int r, int c)
{
    r &= 255;
    c &= 255;
    if (in_start_clearing(r, c))
        return draws.soil[r * LATTICE_SIZE + c] ? TERRAIN_SOIL : TERRAIN_VOID;
    return map_at(r, c).terrain;
}

// A pick-up candidate: a soil centre point with no flags (so not the goal's
// pillar) whose six neighbours are all open floor. No later step changes terrain
// outside the start clearing, so the finished world still tells.
bool is_pickup_candidate(const Draws &draws, int r, int c)
{
    if (terrain_before_clearing(draws, r, c) != TERRAIN_SOIL || (r == 129 && c == 129))
        return false;
    const int around[6][2] = {{r - 1, c - 1}, {r - 1, c}, {r, c - 1}, {r, c + 1}, {r + 1, c - 1}, {r + 1, c}};
    for (const auto &p : around) {
        if (terrain_before_clearing(draws, p[0], p[1]) != TERRAIN_VOID)
            return false;
    }
    return true;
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
        std::srand(seed);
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

// The ring maze with its gaps, open corridors and hall, and solid soil from
// distance 120 out, overlaid by the random floor and then the random soil.
TEST_F(WorldGenerationTest, MazeWallsGapsAndHallUnderTheRandomFloorAndSoil)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        const Draws draws = replay_draws(seed);
        build(seed);
        int gap_points[5] = {};
        for (int r = 0; r < LATTICE_SIZE; ++r) {
            for (int c = 0; c < LATTICE_SIZE; ++c) {
                const float d = distance_of(r, c);
                if (d < 5 || in_goal_site(r, c) || in_start_clearing(r, c))
                    continue;
                const float a = angle_of(r, c);
                int maze = TERRAIN_VOID;
                if (d >= 120) {
                    maze = TERRAIN_SOIL;
                } else if (d >= 20 && static_cast<int>(d) % 20 <= 9) {
                    const int j = static_cast<int>(d) / 20 - 1;
                    const bool in_gap = draws.gap[j] - 0.1 <= a && a <= draws.gap[j] + 0.1;
                    maze = in_gap ? TERRAIN_VOID : TERRAIN_SOIL;
                    gap_points[j] += in_gap;
                }
                const int i = r * LATTICE_SIZE + c;
                const int expected = draws.soil[i] ? TERRAIN_SOIL : draws.floor[i] ? TERRAIN_VOID : maze;
                ASSERT_EQ(map_at(r, c).terrain, expected) << "lattice point (" << r << ", " << c << "), d " << d;
            }
        }
        for (int j = 0; j < 5; ++j)
            EXPECT_GT(gap_points[j], 0) << "wall " << j << " has a gap";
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

// Candidates are lone soil centre points inside open floor; one draw each,
// and one in eight becomes a pick-up with its item on the corner above-left.
TEST_F(WorldGenerationTest, PickupsFollowTheirDrawsAndCarryTheirMarks)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        const Draws draws = replay_draws(seed);
        build(seed);

        std::srand(seed);
        skip_draws(5 + 2 * POINTS);
        int pickups = 0, candidates = 0;
        for (int r = 1; r < LATTICE_SIZE; r += 2) {
            for (int c = 0; c < LATTICE_SIZE; ++c) {
                if (!is_pickup_candidate(draws, r, c))
                    continue;
                ++candidates;
                const bool chosen = (std::rand() & 7) == 0;
                if (in_start_clearing(r, c) || in_start_clearing(r - 1, c - 1) || in_start_clearing(r - 1, c) ||
                    in_start_clearing(r, c - 1))
                    continue;  // marks wiped by the clearing
                if (!chosen) {
                    EXPECT_EQ(map_word(r, c), 0u) << "unchosen candidate " << r << "," << c;
                    continue;
                }
                ++pickups;
                const MapCell &q = map_at(r, c), &al = map_at(r - 1, c - 1), &ar = map_at(r - 1, c), &l = map_at(r, c - 1);
                EXPECT_EQ(q.terrain, TERRAIN_SOIL);
                EXPECT_EQ(q.down_texture + q.up_texture, 2);
                EXPECT_EQ(al.item, ITEM_ENERGY) << "pick-up above-left of " << r << "," << c;
                EXPECT_EQ(al.down_texture + al.up_texture, 2);
                EXPECT_EQ(ar.up_texture, 1);
                EXPECT_EQ(l.down_texture, 1);
            }
        }
        EXPECT_GT(candidates, 0);
        EXPECT_GT(pickups, 0);

        int items = 0;
        for (int i = 0; i < POINTS; ++i)
            items += WorldMap[i].item == ITEM_ENERGY;
        EXPECT_EQ(items, pickups) << "every energy item comes from one chosen candidate";
    }
}

// Robot placement continues the same sequence: a column and a row per attempt,
// and a heading only for an attempt that places a robot.
TEST_F(WorldGenerationTest, RobotsFollowTheirDraws)
{
    for (unsigned seed : Seeds) {
        SCOPED_TRACE(seed);
        build(seed);

        static std::int32_t saved_grid[POINTS];
        std::memcpy(saved_grid, OccupancyGrid, sizeof saved_grid);
        std::memset(OccupancyGrid, 0, sizeof OccupancyGrid);  // the probes ran on an empty grid
        const Draws draws = replay_draws(seed);
        int candidate_draws = 0;
        for (int r = 1; r < LATTICE_SIZE; r += 2) {
            for (int c = 0; c < LATTICE_SIZE; ++c)
                candidate_draws += is_pickup_candidate(draws, r, c);
        }

        std::srand(seed);
        skip_draws(5 + 2 * POINTS + candidate_draws);
        int slot = 2;
        for (int n = 2; n < ACTOR_SLOTS; ++n) {
            for (;;) {
                const int vx = std::rand() & 255;
                const int vy = std::rand() & 255;
                if (vy > 228 && vx > 108 && vx <= 147)
                    break;
                const float x = 32.0f * vx, y = 16.0f * vy;
                if (!robot_spot_is_free(x, y))
                    continue;
                const int h = std::rand() % 360;
                const Actor &a = Actors[slot];
                ASSERT_TRUE(a.alive) << "slot " << slot;
                ASSERT_EQ(a.x, x) << "slot " << slot;
                ASSERT_EQ(a.y, y) << "slot " << slot;
                ASSERT_EQ(a.heading, static_cast<float>(h * M_PI * 2 / 360)) << "slot " << slot;
                ASSERT_EQ(a.level, 6 - static_cast<int>(distance_of(vy, vx)) / 20) << "slot " << slot;
                ++slot;
                break;
            }
        }
        for (int i = slot; i < ACTOR_SLOTS; ++i)
            EXPECT_FALSE(Actors[i].alive) << "slot " << i;
        EXPECT_GT(slot, 900) << "about a thousand robots";
        std::memcpy(OccupancyGrid, saved_grid, sizeof saved_grid);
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
            EXPECT_FALSE(a.x >= 3488 && a.x <= 4704 && a.y >= 3664 && a.y <= 4080) << "robot in the start area, slot " << i;
            EXPECT_TRUE(robot_spot_is_free(a.x, a.y)) << "slot " << i;
            const int k = static_cast<int>(distance_of(vy, vx));
            EXPECT_EQ(a.level, 6 - k / 20) << "slot " << i;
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
        {1, 0x1fee5b803f8b1e88ull},
        {2, 0xd0d197a3afd335e2ull},
        {3, 0xfd820b542ec5611dull},
        {7, 0x06afa8b1083f8e53ull},
        {42, 0xe829b7e086768073ull},
        {99, 0xc9f9d1cba6883117ull},
        {255, 0x805779d1297c8ed0ull},
        {1000, 0x9563a4412eb10695ull},
        {2024, 0x84bc067863f1eda3ull},
        {4711, 0xaa084bd28607b9c9ull},
        {65535, 0xcd55d36e9636e8ebull},
        {65536, 0x98934901e6ccad6dull},
        {123456, 0xf811e32782f4cd50ull},
        {987654321, 0xcf176379d565d35dull},
        {2147483647, 0xcc577e9fe9907e2full},
        {4294967295u, 0xf68bbfbb7779ad6cull},
    };
    for (const Case &c : cases) {
        const std::uint64_t digest = first_world_digest(c.seed);
        EXPECT_EQ(digest, c.hash) << "seed " << c.seed << ": 0x" << std::hex << digest;
    }
}

}  // namespace
