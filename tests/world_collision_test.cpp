// The cell conversion, the grid marks and the collision query on hand-made terrain.
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Open floor everywhere, an empty grid, and a PushVector that shows whether it was written.
class CollisionTest : public ::testing::Test {
protected:
    // Exact comparison with this value is enough to tell a write: a push in these tests is never
    // longer than 16 px, so no query can produce it.
    static constexpr float UNTOUCHED = 12345.0f;

    void SetUp() override { fill(TERRAIN_VOID); }

    // WorldMap, OccupancyGrid and PushVector are globals that outlive a test, so all three are
    // reset together; a leftover mark would answer a query before the terrain is looked at.
    void fill(std::uint8_t terrain)
    {
        for (int i = 0; i < LATTICE_SIZE * LATTICE_SIZE; ++i) {
            WorldMap[i] = MapCell{terrain, 0, 0, 0};
            OccupancyGrid[i] = 0;
        }
        PushVector = {UNTOUCHED, UNTOUCHED};
    }

    // Takes row before column, the reverse of the x, y order of the queries. Rows lie 16 px apart
    // and columns 32 px.
    static void make_solid(int row, int column) { map_at(row, column).terrain = TERRAIN_SOIL; }
};

// The expected cell is the one before any wrapping: x 8192 gives column 256, not 0.
struct CellCase {
    float x, y;
    int cx, cy;
};

TEST(WorldToCell, TruncatesTowardsZeroThenShiftsArithmetically)
{
    // Negative inputs tell the two steps apart: -0.5 truncates to 0 and stays in cell 0, while -20
    // shifted right by 5 gives -1, and -33 gives -2.
    const CellCase cases[] = {
        {0.0f, 0.0f, 0, 0},           {31.99f, 32.0f, 0, 1},        {32.0f, 31.999f, 1, 0},   {-0.5f, -0.5f, 0, 0},
        {-0.99f, -31.9f, 0, -1},      {-20.0f, 5.0f, -1, 0},        {-32.0f, -33.0f, -1, -2}, {-64.5f, -65.0f, -2, -3},
        {8192.0f, 4096.0f, 256, 128}, {8191.9f, 4095.9f, 255, 127},
    };
    for (const CellCase &c : cases) {
        // No case expects 99, so an output that is never written fails the comparison.
        int cx = 99, cy = 99;
        world_to_cell(c.x, c.y, &cx, &cy);
        EXPECT_EQ(cx, c.cx) << "x " << c.x;
        EXPECT_EQ(cy, c.cy) << "y " << c.y;
    }
}

TEST(WorldToCell, WildPositionsGiveSomeCellWithoutFault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The last two values are the first floats outside the range of a 32-bit int on either side:
    // 2^31, and -(2^31 + 256), since floats of that size are 256 apart.
    const float wild[] = {nan, inf, -inf, 1e30f, -1e30f, 2147483648.0f, -2147483904.0f};
    for (float v : wild) {
        int cx, cy;
        world_to_cell(v, v, &cx, &cy);
        // Which cell comes out is left open; the same input on both axes must only give the same
        // index twice, and the mark must be found again under it.
        EXPECT_EQ(cx, cy);
        mark_cell(v, v, 3);  // must stay inside the grid
        EXPECT_EQ(occupancy_at(cx, cy), 3);
        // There is no fixture here to empty the grid, so each mark is taken off by hand.
        mark_cell(v, v, 0);
    }
}

TEST_F(CollisionTest, MarksAreWrappedIntoTheWorld)
{
    struct MarkCase {
        float x, y;
        int cx, cy;  // the wrapped cell that must hold the mark
    } cases[] = {
        {100.0f, 100.0f, 3, 3},   {-20.0f, 5.0f, 255, 0}, {8200.0f, 4100.0f, 0, 0},
        {-0.5f, 4095.0f, 0, 127}, {5.0f, -1.0f, 0, 127},  {5.0f, -33.0f, 0, 126},
    };
    for (const MarkCase &c : cases) {
        mark_cell(c.x, c.y, 42);
        EXPECT_EQ(occupancy_at(c.cx, c.cy), 42) << c.x << "," << c.y;
        // A cell is two lattice rows high, so its entry is in row 2 * cy: cell (3, 3) has entry 2
        // * 3 * 256 + 3 = 1539.
        EXPECT_EQ(OccupancyGrid[2 * c.cy * LATTICE_SIZE + c.cx], 42) << "entry sits on the cell's corner row";
        // Every expected entry goes back to 0, so whatever the loop below still finds was written
        // somewhere else.
        mark_cell(c.x, c.y, 0);
    }
    for (int i = 0; i < LATTICE_SIZE * LATTICE_SIZE; ++i)
        ASSERT_EQ(OccupancyGrid[i], 0) << "a mark leaked into entry " << i;
}

// Cell (10, 5): its top-left corner is at world (320, 160).
// Lattice points: TL (10, 10), TR (10, 11), C (11, 11), BL (12, 10), BR (12, 11).
struct QueryCase {
    const char *name;
    // Each pair is row, column. The order of the pairs has no effect on the query, as both points
    // are made solid before it runs.
    int solid[2][2];  // lattice points to make solid; {-1, -1} for none
    float x, y;
    int result;
    // The solid point minus the queried position: a point at x 320 seen from 335.5 gives -15.5.
    // Compared only when the result is COLLIDE_TERRAIN.
    float pdx, pdy;
};

TEST_F(CollisionTest, FirstSolidPointInOrderWithinSixteenPixels)
{
    // In the "before" cases both solid points are equally far away, so only the order of the
    // search decides. From (328, 168), TL is at (-8, -8) and C, at world (336, 176), is at (8, 8);
    // the push shows which was taken.
    const QueryCase cases[] = {
        {"nothing solid", {{-1, -1}, {-1, -1}}, 328, 168, COLLIDE_FREE, 0, 0},
        {"exactly 16 px is free", {{10, 10}, {-1, -1}}, 336, 160, COLLIDE_FREE, 0, 0},
        {"just inside 16 px", {{10, 10}, {-1, -1}}, 335.5f, 160, COLLIDE_TERRAIN, -15.5f, 0},
        {"on the point itself", {{10, 10}, {-1, -1}}, 320, 160, COLLIDE_TERRAIN, 0, 0},
        {"TL before C", {{11, 11}, {10, 10}}, 328, 168, COLLIDE_TERRAIN, -8, -8},
        {"C alone", {{11, 11}, {-1, -1}}, 328, 168, COLLIDE_TERRAIN, 8, 8},
        {"TR before C", {{11, 11}, {10, 11}}, 344, 168, COLLIDE_TERRAIN, 8, -8},
        {"C before BL", {{12, 10}, {11, 11}}, 328, 184, COLLIDE_TERRAIN, 8, -8},
        {"C before BR", {{12, 11}, {11, 11}}, 344, 184, COLLIDE_TERRAIN, -8, -8},
        {"BL alone", {{12, 10}, {-1, -1}}, 328, 184, COLLIDE_TERRAIN, -8, 8},
        {"BR alone", {{12, 11}, {-1, -1}}, 344, 184, COLLIDE_TERRAIN, 8, 8},
        {"centre of the cell to the left is not looked at", {{11, 10}, {-1, -1}}, 321, 176, COLLIDE_FREE, 0, 0},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Solid points would otherwise pile up from case to case, and PushVector would still hold
        // the last hit.
        fill(TERRAIN_VOID);
        for (const auto &p : c.solid) {
            if (p[0] >= 0)
                make_solid(p[0], p[1]);
        }
        EXPECT_EQ(collision_query(c.x, c.y), c.result);
        if (c.result == COLLIDE_TERRAIN) {
            EXPECT_EQ(PushVector.pdx, c.pdx);
            EXPECT_EQ(PushVector.pdy, c.pdy);
        } else {
            EXPECT_EQ(PushVector.pdx, UNTOUCHED);
            EXPECT_EQ(PushVector.pdy, UNTOUCHED);
        }
    }
}

TEST_F(CollisionTest, GridMarkAnswersBeforeTerrainAndKeepsPushVector)
{
    make_solid(10, 10);
    EXPECT_EQ(collision_query(320, 160), COLLIDE_TERRAIN);
    const PushVectorRecord before = PushVector;
    const int markers[] = {1, 2, 255};
    for (int m : markers) {
        // (330, 170) and (320, 160) both fall in cell (10, 5), so the mark answers for the whole
        // cell, however far its owner is from the query.
        mark_cell(330, 170, m);
        EXPECT_EQ(collision_query(320, 160), m);
        EXPECT_EQ(PushVector.pdx, before.pdx);
        EXPECT_EQ(PushVector.pdy, before.pdy);
    }
    mark_cell(330, 170, 0);
    // Half a pixel off the point, so the push differs from the 0 stored earlier and proves that
    // PushVector is written again once the mark is gone.
    EXPECT_EQ(collision_query(320.5f, 160), COLLIDE_TERRAIN);
    EXPECT_EQ(PushVector.pdx, -0.5f);
}

// With every lattice point solid, only positions whose cell is really under
// them can touch terrain: a cell that wraps in from outside the world is
// measured at its own far-away position.
TEST_F(CollisionTest, OutsideTheWorldOnlyTheGridCanBlock)
{
    fill(TERRAIN_SOIL);
    // The empty solid lists are not read here, since fill has made every point soil. At (8190, 2)
    // the cell is (255, 0), whose top-right corner is at x 8192, hence the push (2, -2).
    const QueryCase cases[] = {
        {"-1 < x < 0 belongs to column 0", {}, -0.5f, -0.5f, COLLIDE_TERRAIN, 0.5f, 0.5f},
        {"column -1 wraps to 255, far away", {}, -20, 5, COLLIDE_FREE, 0, 0},
        {"row -1 wraps to 127, far away", {}, 5, -20, COLLIDE_FREE, 0, 0},
        {"past the right edge", {}, 8200, 100, COLLIDE_FREE, 0, 0},
        {"past the bottom edge", {}, 100, 4100, COLLIDE_FREE, 0, 0},
        {"last column inside", {}, 8190, 2, COLLIDE_TERRAIN, 2, -2},
        {"huge", {}, 1e30f, -1e30f, COLLIDE_FREE, 0, 0},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.name);
        PushVector = {UNTOUCHED, UNTOUCHED};
        EXPECT_EQ(collision_query(c.x, c.y), c.result);
        if (c.result == COLLIDE_TERRAIN) {
            EXPECT_EQ(PushVector.pdx, c.pdx);
            EXPECT_EQ(PushVector.pdy, c.pdy);
        }
    }
    EXPECT_EQ(collision_query(std::nanf(""), std::nanf("")), COLLIDE_FREE);

    // All terrain is still soil, so getting 9 back also shows the mark being found through the
    // wrapped cell: x -20 is column -1, which becomes 255, and 8170 / 32 is 255 as well.
    mark_cell(-20, 5, 9);
    EXPECT_EQ(collision_query(-20, 5), 9);
    EXPECT_EQ(collision_query(8170, 10), 9) << "column -1 and column 255 share one grid entry";
}

// The lattice closes on itself: lattice point (0, 0) is the top-left corner of
// cell (0, 0), the bottom-left corner of cell (0, 127) and the top-right corner
// of cell (255, 0), each time at that cell's own world position.
TEST_F(CollisionTest, LatticeIndicesWrapAtTheEdges)
{
    // The only solid point in the world, so each hit below must come from it. Seen from y 4088 it
    // counts as lying at 4096, which gives a pdy of 8.
    make_solid(0, 0);
    const QueryCase cases[] = {
        {"TL of cell (0, 0)", {}, 8, 8, COLLIDE_TERRAIN, -8, -8},
        {"BL of cell (0, 127)", {}, 8, 4088, COLLIDE_TERRAIN, -8, 8},
        {"TR of cell (255, 0)", {}, 8184, 8, COLLIDE_TERRAIN, 8, -8},
        {"BR of cell (255, 127)", {}, 8184, 4088, COLLIDE_TERRAIN, 8, 8},
        {"middle of the world", {}, 4096, 2048, COLLIDE_FREE, 0, 0},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collision_query(c.x, c.y), c.result);
        if (c.result == COLLIDE_TERRAIN) {
            EXPECT_EQ(PushVector.pdx, c.pdx);
            EXPECT_EQ(PushVector.pdy, c.pdy);
        }
    }
}

TEST(MapWord, BytesFromTheLeastSignificantUp)
{
    // Read from the low end, the bytes are 00, 01, 01 and 0C: terrain, down_texture, up_texture,
    // item.
    set_map_word(3, 4, 0x0C010100u);
    const MapCell &m = map_at(3, 4);
    EXPECT_EQ(m.terrain, 0);
    EXPECT_EQ(m.down_texture, 1);
    EXPECT_EQ(m.up_texture, 1);
    EXPECT_EQ(m.item, ITEM_CRYSTAL);
    EXPECT_EQ(map_word(3 + 256, 4 - 256), 0x0C010100u) << "indices wrap modulo 256";
    // Negative indices wrap too: -1 is 255 modulo 256.
    set_map_word(-1, -1, 0x0B000001u);
    EXPECT_EQ(map_word(255, 255), 0x0B000001u);
}

}  // namespace
