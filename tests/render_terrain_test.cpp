// The terrain renderer: the order and positions of the cell walk, full
// coverage of the BackBuffer at any angle, the wrap at the world's edges, the
// tile and texture of every triangle, the items drawn over the terrain, and
// the still view that does not turn with the robot.
//
// The two textures here encode their own coordinates: red is the texel's u,
// green is 8 * v, and blue tells soil from floor, so a sampled pixel says
// exactly which texel of which texture was drawn there.
#include "render/render.h"
#include "render/render_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "support/headless.h"
#include "world/terrain_tiles.h"
#include "world/world.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int SOIL_BLUE = 0x40;
constexpr int VOID_BLUE = 0xC0;
constexpr double PI = 3.14159265358979323846;

struct CellCall {
    float sx, sy, ax, ay;
    int col, row;
};
std::vector<CellCall> Calls;

void record_cell(float sx, float sy, float ax, float ay, int col, int row)
{
    Calls.push_back({sx, sy, ax, ay, col, row});
}

BITMAP *make_coded_texture(int blue)
{
    BITMAP *t = create_bitmap(128, 32);
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 128; ++u)
            putpixel(t, u, v, makecol(u, v * 8, blue));
    return t;
}

BITMAP *make_solid(int w, int h, int color)
{
    BITMAP *b = create_bitmap(w, h);
    clear_to_color(b, color);
    return b;
}

void fill_map(std::uint32_t word)
{
    for (int r = 0; r < LATTICE_SIZE; ++r)
        for (int c = 0; c < LATTICE_SIZE; ++c)
            set_map_word(r, c, word);
}

struct Texel {
    int u, v, blue;
};

Texel texel_at(int x, int y)
{
    int p = getpixel(BackBuffer, x, y);
    return {getr(p), getg(p) / 8, getb(p)};
}

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_headless_renderer();
        std::memcpy(saved_images, ImageTable, sizeof saved_images);
        soil = make_coded_texture(SOIL_BLUE);
        floor = make_coded_texture(VOID_BLUE);
        life = make_solid(32, 32, makecol(0, 255, 0));
        crystal = make_solid(32, 32, makecol(255, 255, 0));
        ImageTable[IMAGE_SOIL] = soil;
        ImageTable[IMAGE_VOID] = floor;
        ImageTable[IMAGE_LIFE] = life;
        ImageTable[IMAGE_CRYSTAL] = crystal;
        fill_map(TERRAIN_VOID);
        Camera = {0.0f, 1000.0f, 1000.0f};
        Calls.clear();
        Calls.reserve(512);
        sentinel = makecol(255, 0, 255);
        clear_to_color(BackBuffer, sentinel);
    }

    void TearDown() override
    {
        set_view_options({});
        DrawTerrainCell = draw_cell;
        std::memcpy(ImageTable, saved_images, sizeof saved_images);
        destroy_bitmap(soil);
        destroy_bitmap(floor);
        destroy_bitmap(life);
        destroy_bitmap(crystal);
        fill_map(0);
    }

    int count_sentinel_pixels() const
    {
        int n = 0;
        for (int y = 0; y < BackBuffer->h; ++y)
            for (int x = 0; x < BackBuffer->w; ++x)
                n += getpixel(BackBuffer, x, y) == sentinel;
        return n;
    }

    BITMAP *saved_images[IMAGE_COUNT];
    BITMAP *soil = nullptr, *floor = nullptr, *life = nullptr, *crystal = nullptr;
    int sentinel = 0;
};

// ---------------------------------------------------------------------------
// The walk
// ---------------------------------------------------------------------------

TEST_F(TerrainTest, WalkAtAngleZeroVisitsTwelveRowsOfSixteenCellsInOrder)
{
    DrawTerrainCell = record_cell;
    Camera = {0.0f, 1000.0f, 1000.0f};
    draw_terrain();

    ASSERT_EQ(Calls.size(), 192u);
    for (size_t i = 0; i < Calls.size(); ++i) {
        const CellCall &c = Calls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.col, 29 + static_cast<int>(i % 16));
        EXPECT_EQ(c.row, 30 + static_cast<int>(i / 16));
        const int column = static_cast<int>(i % 16), row = static_cast<int>(i / 16);
        EXPECT_EQ(c.sx, -72.0f + 32.0f * static_cast<float>(column));
        EXPECT_EQ(c.sy, -40.0f + 32.0f * static_cast<float>(row));
        EXPECT_EQ(c.ax, 16.0f);
        EXPECT_EQ(c.ay, 0.0f);
    }
}

// A run goes right and up on the view; which world direction that is follows
// the signs of the float ax = 16 cos(angle) and ay = 16 sin(angle). At the
// float quarter turns those are tiny non-zero values, and their signs decide.
TEST_F(TerrainTest, RunsStepInTheWorldDirectionThatGoesRightAndUpOnTheView)
{
    struct Case {
        float angle;
        int d1, d2;  // cell step from one cell of a run to the next
    };
    const Case cases[] = {
        {0.0f, 1, 0},
        {0.3f, 0, -1},
        {2.0f, -1, 0},
        {4.0f, 0, 1},
        {5.5f, 1, 0},
        {-0.3f, 1, 0},
        // The float of each quarter turn lies a hair past the true one.
        {static_cast<float>(PI / 2), -1, 0},     // ax -7e-7 < 0, ay 16 > 0
        {static_cast<float>(PI), 0, 1},          // ax -16, ay -1.4e-6 <= 0
        {static_cast<float>(3 * PI / 2), 1, 0},  // ax 1.9e-7 >= 0, ay -16 <= 0
        {static_cast<float>(2 * PI), 0, -1},     // ax 16, ay 2.8e-6 > 0
        {static_cast<float>(-PI / 2), 0, 1},     // ax -7e-7 < 0, ay -16 <= 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        Camera = {c.angle, 0.0f, 0.0f};
        place_camera(3000.0f, 1000.0f);
        Calls.clear();
        DrawTerrainCell = record_cell;
        draw_terrain();
        ASSERT_GE(Calls.size(), 2u);
        const CellCall &a = Calls[0], &b = Calls[1];
        EXPECT_EQ(b.col - a.col, c.d1);
        EXPECT_EQ(b.row - a.row, c.d2);
        EXPECT_GE(b.sx, a.sx);
        EXPECT_LE(b.sy, a.sy);
        EXPECT_NEAR(std::hypot(b.sx - a.sx, b.sy - a.sy), 32.0, 0.01);
    }
}

// The walk written out plainly from its float values, as a reference for the
// renderer's two cursors: the cells it visits, in order.
std::vector<std::pair<int, int>> reference_walk(const CameraRecord &cam)
{
    const double left = -90, top = -90, right = 320 - 1 + 90, bottom = 240 - 1 + 90;
    const double cs = std::cos(static_cast<double>(cam.angle)), sn = std::sin(static_cast<double>(cam.angle));
    const int ocx = static_cast<int>(cam.origin_x) >> 5, ocy = static_cast<int>(cam.origin_y) >> 5;
    const double dx = 32.0 * ocx - cam.origin_x, dy = 32.0 * ocy - cam.origin_y;
    const float s0x = static_cast<float>(cs * dx - sn * dy), s0y = static_cast<float>(sn * dx + cs * dy);
    const float ax = static_cast<float>(16 * cs), ay = static_cast<float>(16 * sn);
    int d1, d2;
    float sa, sb;
    if (ax >= 0 && ay <= 0)
        d1 = 1, d2 = 0, sa = 2 * ax, sb = 2 * ay;
    else if (ax >= 0)
        d1 = 0, d2 = -1, sa = 2 * ay, sb = -2 * ax;
    else if (ay <= 0)
        d1 = 0, d2 = 1, sa = -2 * ay, sb = 2 * ax;
    else
        d1 = -1, d2 = 0, sa = -2 * ax, sb = -2 * ay;
    int col = ocx + d2, row = ocy - d1;
    double X = static_cast<double>(s0x) + sb, Y = static_cast<double>(s0y) - sa;
    std::vector<std::pair<int, int>> cells;
    for (;;) {
        while (X >= left && Y <= bottom)
            X -= sa, Y -= sb, col -= d1, row -= d2;
        do {
            X += sa, Y += sb, col += d1, row += d2;
            if (X > right || Y < top)
                return cells;
        } while (X < left || Y > bottom);
        const float fx = static_cast<float>(X), fy = static_cast<float>(Y);
        const int c0 = col, r0 = row;
        do {
            cells.emplace_back(col & 255, row & 127);
            X += sa, Y += sb, col += d1, row += d2;
        } while (!(X > right || Y < top));
        X = static_cast<double>(fx) - sb, Y = static_cast<double>(fy) + sa;
        col = c0 - d2, row = r0 + d1;
    }
}

// Drawing on the 1/4096 px grid must not change which cells the walk visits
// or their order, least of all at the quarter turns, where the grid rounds a
// tiny ax or ay to a zero and a position onto a bound.
TEST_F(TerrainTest, WalkVisitsTheCellsOfThePlainFloatWalkInItsOrder)
{
    const double h = PI / 2;
    const float angles[] = {static_cast<float>(h),
                            static_cast<float>(2 * h),
                            static_cast<float>(3 * h),
                            static_cast<float>(4 * h),
                            static_cast<float>(-h),
                            0.0f,
                            0.3f,
                            2.0f,
                            4.4f,
                            -2.9f,
                            640.25f};
    const float origins[][2] = {{-40.0f, -25.0f}, {1000.0f, 1000.0f}, {3936.0f, 3736.0f}, {17.5f, 4090.25f}};
    for (float angle : angles)
        for (const auto &o : origins) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " origin " << o[0] << "," << o[1]);
            Camera = {angle, o[0], o[1]};
            Calls.clear();
            DrawTerrainCell = record_cell;
            draw_terrain();
            const std::vector<std::pair<int, int>> expected = reference_walk(Camera);
            ASSERT_EQ(Calls.size(), expected.size());
            for (size_t i = 0; i < Calls.size(); ++i) {
                ASSERT_EQ(Calls[i].col, expected[i].first) << "cell " << i;
                ASSERT_EQ(Calls[i].row, expected[i].second) << "cell " << i;
            }
        }
}

// Every cell the walk passes must sit where the view transform puts its TL
// corner, and no cell may be visited twice, whatever the angle.
TEST_F(TerrainTest, WalkPositionsMatchTheViewTransformAndNeverRepeatACell)
{
    const float angles[] = {0.3f, 1.2f, 2.0f, 2.9f, 3.6f, 4.4f, 5.5f, -0.8f, 640.25f};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        Camera = {angle, 0.0f, 0.0f};
        place_camera(2000.0f, 1500.0f);
        Calls.clear();
        DrawTerrainCell = record_cell;
        draw_terrain();

        ASSERT_GT(Calls.size(), 150u);
        ASSERT_LT(Calls.size(), 230u);
        std::vector<char> seen(256 * 128, 0);
        for (const CellCall &c : Calls) {
            ASSERT_GE(c.col, 0);
            ASSERT_LT(c.col, 256);
            ASSERT_GE(c.row, 0);
            ASSERT_LT(c.row, 128);
            EXPECT_EQ(seen[c.row * 256 + c.col], 0) << "cell " << c.col << "," << c.row;
            seen[c.row * 256 + c.col] = 1;
            float vx, vy;
            world_to_view(32.0f * c.col, 32.0f * c.row, &vx, &vy);
            EXPECT_NEAR(c.sx, vx, 0.01);
            EXPECT_NEAR(c.sy, vy, 0.01);
        }
    }
}

// The terrain is the only thing that clears the frame: any pixel still in the
// sentinel colour is a crack between triangles or a missed row or cell.
TEST_F(TerrainTest, TerrainCoversEveryPixelAtEveryAngle)
{
    const double h = PI / 2;
    const double tiny = 1e-6;
    const double angles[] = {0,
                             h,
                             2 * h,
                             3 * h,
                             4 * h,
                             -h,
                             -2 * h,
                             8 * h,  // exact quarter turns
                             tiny,
                             -tiny,
                             h - tiny,
                             h + tiny,
                             2 * h - tiny,  // either side of the
                             2 * h + tiny,
                             3 * h - tiny,
                             3 * h + tiny,
                             -h + tiny,  // sign changes of ax, ay
                             0.1,
                             0.5,
                             0.7853981633974483,
                             1.0,
                             1.9,
                             2.5,
                             3.3,
                             4.0,
                             4.9,
                             5.9,
                             -2.2,
                             123.456,
                             1000.3,
                             -777.7};
    const float origins[][2] = {{1000, 1000}, {4000.5f, 2048.25f}, {-37.3f, 15.9f}};
    for (const auto &o : origins)
        for (double angle : angles) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " origin " << o[0] << "," << o[1]);
            clear_to_color(BackBuffer, sentinel);
            Camera = {static_cast<float>(angle), o[0], o[1]};
            draw_terrain();
            EXPECT_EQ(count_sentinel_pixels(), 0);
        }

    // Ordinary angles and origins at which two cells that each rounded their
    // corners on their own would disagree in the last bit of a shared point.
    const CameraRecord generic[] = {
        {5.9046253f, 3492.0f, 2.0f},
        {7.0482233f, 2643.66797f, 3051.25024f},
        {3.3341419f, 2716.88843f, 2762.27026f},
        {17.2787616f, 3247.0f, 3924.0f},
    };
    for (const CameraRecord &cam : generic) {
        SCOPED_TRACE(testing::Message() << "angle " << cam.angle << " origin " << cam.origin_x << "," << cam.origin_y);
        clear_to_color(BackBuffer, sentinel);
        Camera = cam;
        draw_terrain();
        EXPECT_EQ(count_sentinel_pixels(), 0);
    }
}

TEST_F(TerrainTest, WalkBeyondTheWorldsEdgesDrawsTheOppositeSide)
{
    // Only world cell (255, 127), the last of the world, is drawn from soil.bmp.
    fill_map(TERRAIN_VOID | 0x010100);
    MapCell &tl = map_at(2 * 127, 255);
    MapCell &l = map_at(2 * 127 + 1, 255);
    MapCell &c = map_at(2 * 127 + 1, 0);
    tl.down_texture = tl.up_texture = 0;
    l.down_texture = 0;
    c.up_texture = 0;

    // The view origin lies above and left of the world's corner: the cell just
    // outside it, (-1, -1), must be drawn as cell (255, 127).
    Camera = {0.0f, -100.0f, -100.0f};
    DrawTerrainCell = record_cell;
    draw_terrain();
    bool saw_last_cell = false;
    for (const CellCall &cc : Calls) {
        EXPECT_TRUE(cc.col >= 0 && cc.col < 256 && cc.row >= 0 && cc.row < 128);
        if (cc.col == 255 && cc.row == 127) {
            saw_last_cell = true;
            EXPECT_EQ(cc.sx, 100.0f - 32.0f);
            EXPECT_EQ(cc.sy, 100.0f - 32.0f);
        }
    }
    EXPECT_TRUE(saw_last_cell);

    DrawTerrainCell = draw_cell;
    clear_to_color(BackBuffer, sentinel);
    draw_terrain();
    // Centre of cell (-1, -1) is world (-16, -16), view (84, 84); its
    // neighbours (0, 0) and (-1, 0) wrap to floor cells.
    EXPECT_EQ(texel_at(84, 80).blue, SOIL_BLUE);
    EXPECT_EQ(texel_at(84, 88).blue, SOIL_BLUE);
    EXPECT_EQ(texel_at(116, 116).blue, VOID_BLUE);
    EXPECT_EQ(texel_at(84, 116).blue, VOID_BLUE);

    // Far beyond the bottom-right corner the world repeats as well.
    Camera = {0.0f, 8192.0f * 3 - 100.0f, 4096.0f * 5 - 100.0f};
    clear_to_color(BackBuffer, sentinel);
    draw_terrain();
    EXPECT_EQ(texel_at(84, 80).blue, SOIL_BLUE);
    EXPECT_EQ(count_sentinel_pixels(), 0);
}

// ---------------------------------------------------------------------------
// One cell: which tile of which texture each triangle takes
// ---------------------------------------------------------------------------

// The tile strip's table is world/terrain_tiles.h: top-left u of tile k, and
// the row where a down triangle has its top edge (an up triangle has its apex
// on the other row).
constexpr const int *TILE_VD = TILE_V_DOWN;

enum Point { TL, TR, L, C, BL, BR, POINTS };
struct LatticeOffset {
    int row, col;
};
constexpr LatticeOffset POINT_AT[POINTS] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};

// For each triangle: its owner and texture field, the points making k, whether
// it points down, and the pixel sampled inside it when the cell's TL corner is
// at (100.5, 80.5), where the texel there is (U + 15, V + dv).
struct TriangleCase {
    const char *name;
    Point owner;
    bool down;
    Point left, right, apex;
    int px, py, dv;
};
constexpr TriangleCase TRIANGLES[4] = {
    {"down of TL", TL, true, TL, TR, C, 116, 85, 4},
    {"up of TL", TL, false, L, C, TL, 100, 91, 10},
    {"down of L", L, true, L, C, BL, 100, 101, 4},
    {"up of C", C, false, BL, BR, C, 116, 107, 10},
};

TEST_F(TerrainTest, EachTriangleTakesTheTileOfItsThreePointsTerrain)
{
    const int col = 40, row = 20;
    // All 64 soil/floor patterns of the six points, so every triangle meets
    // every k, with the texture flags varied alongside.
    for (int pattern = 0; pattern < 64; ++pattern) {
        int terrain[POINTS];
        for (int p = 0; p < POINTS; ++p) {
            terrain[p] = (pattern >> p) & 1;
            MapCell &m = map_at(2 * row + POINT_AT[p].row, col + POINT_AT[p].col);
            m.terrain = static_cast<std::uint8_t>(terrain[p]);
            m.down_texture = static_cast<std::uint8_t>((pattern >> 1) & 1);
            m.up_texture = static_cast<std::uint8_t>(((pattern >> 2) & 1) ^ 1);
        }
        clear_to_color(BackBuffer, sentinel);
        draw_cell(100.5f, 80.5f, 16.0f, 0.0f, col, row);

        for (const TriangleCase &t : TRIANGLES) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << ", " << t.name);
            const int k = 4 * terrain[t.left] + 2 * terrain[t.right] + terrain[t.apex];
            const int v = t.down ? TILE_VD[k] : 16 - TILE_VD[k];
            const MapCell &owner = map_at(2 * row + POINT_AT[t.owner].row, col + POINT_AT[t.owner].col);
            const int flag = t.down ? owner.down_texture : owner.up_texture;
            const Texel got = texel_at(t.px, t.py);
            EXPECT_EQ(got.u, (TILE_U[k] + 15) % 128);
            EXPECT_EQ(got.v, v + t.dv);
            EXPECT_EQ(got.blue, flag ? VOID_BLUE : SOIL_BLUE);
        }
    }
}

TEST_F(TerrainTest, TheFourTrianglesFillTheCellAndNothingOutsideIt)
{
    draw_cell(100.0f, 80.0f, 16.0f, 0.0f, 3, 3);
    // The cell's own square, plus the left half-cell of its L triangles and
    // minus the right half-cell taken by the next cell's.
    for (int y = 70; y < 125; ++y)
        for (int x = 70; x < 145; ++x) {
            const int dy = y - 80;
            bool inside = false;
            if (dy >= 0 && dy < 32) {
                const int half = dy < 16 ? dy : 32 - dy;  // how far L and C stick out
                inside = x >= 100 - half && x < 132 - half;
            }
            EXPECT_EQ(getpixel(BackBuffer, x, y) != sentinel, inside) << x << "," << y;
        }
}

TEST_F(TerrainTest, AQuarterTurnedCellMapsItsTexelsTurnedToo)
{
    // At a quarter turn world x runs down the view: the down triangle of TL
    // now hangs to the left of the TL-TR edge.
    for (int p = 0; p < POINTS; ++p)
        map_at(2 * 5 + POINT_AT[p].row, 5 + POINT_AT[p].col).terrain = TERRAIN_SOIL;
    draw_cell(100.5f, 80.5f, 0.0f, 16.0f, 5, 5);
    const Texel t = texel_at(96, 96);  // 4.5 px left of the TL-TR edge, 15.5 down it
    EXPECT_EQ(t.u, TILE_U[0] + 15);
    EXPECT_EQ(t.v, TILE_VD[0] + 4);
    EXPECT_EQ(t.blue, SOIL_BLUE);
}

// A cell that straddles an edge or a corner of the BackBuffer, or misses it by
// a hair, draws there exactly what it draws well inside a larger bitmap: the
// triangles skipped as lying outside never held a pixel of the BackBuffer.
TEST_F(TerrainTest, CellsAtTheEdgesDrawWhatTheyDrawWellInside)
{
    // Soil and floor mixed, so that every triangle shows a tile of its own.
    for (int r = 0; r < LATTICE_SIZE; ++r)
        for (int c = 0; c < LATTICE_SIZE; ++c)
            set_map_word(r, c, static_cast<std::uint32_t>(((r * 7 + c * 3) % 5 < 2) | ((r + c) % 3 == 0) << 8));

    constexpr int PAD = 100;  // the larger bitmap's margin on every side
    BITMAP *view = BackBuffer;
    BITMAP *large = create_bitmap(view->w + 2 * PAD, view->h + 2 * PAD);
    clear_to_color(large, sentinel);
    const int row_bytes = view->w * static_cast<int>(sizeof(std::uint32_t));
    const double w = view->w, h = view->h;
    const double angles[] = {0.0, 0.4, PI / 4, 1.2, PI / 2, 2.3, PI, 3.9, 4.7124, 5.5, -0.05};
    int cells = 0;
    for (double angle : angles) {
        // Half-cell steps on the walk's 1/4096 px grid, as draw_terrain hands them over.
        const float ax = static_cast<float>(std::round(16 * std::cos(angle) * 4096) / 4096);
        const float ay = static_cast<float>(std::round(16 * std::sin(angle) * 4096) / 4096);
        // TL corners from 50 px outside each edge to 6 px inside it, in
        // steps of 0.75 px, along the edge and past both of its corners.
        for (int step = 0; step <= 74; ++step) {
            const double out = 50.0 - 0.75 * step;
            for (double along : {-40.0, -8.5, 77.25, w - 30.0, w + 10.5}) {
                const double spots[4][2] = {
                    {-out, along * h / w}, {w + out, along * h / w}, {along, -out}, {along, h + out}};
                for (const auto &spot : spots) {
                    const float sx = static_cast<float>(spot[0]), sy = static_cast<float>(spot[1]);
                    const int col = (cells * 5) & 255, row = (cells * 3) & 127;
                    ++cells;
                    BackBuffer = large;
                    draw_cell(sx + PAD, sy + PAD, ax, ay, col, row);
                    BackBuffer = view;
                    draw_cell(sx, sy, ax, ay, col, row);
                    ItemSpriteQueue.count = 0;
                    // A cell reaches 46 px from its TL corner: compare the rows it
                    // may touch, then wipe them for the next one.
                    const int top = std::max(0, static_cast<int>(sy) - 48);
                    const int bottom = std::min(view->h - 1, static_cast<int>(sy) + 48);
                    for (int y = top; y <= bottom; ++y) {
                        const unsigned char *got = view->line[y];
                        const unsigned char *want = large->line[y + PAD] + PAD * sizeof(std::uint32_t);
                        ASSERT_EQ(std::memcmp(got, want, row_bytes), 0)
                            << "angle " << angle << ", TL corner " << sx << "," << sy << ", row " << y;
                    }
                    rectfill(view, 0, top, view->w - 1, bottom, sentinel);
                    rectfill(large, 0, top + PAD - 48, large->w - 1, bottom + PAD + 48, sentinel);
                }
            }
        }
    }
    BackBuffer = view;
    destroy_bitmap(large);
}

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

TEST_F(TerrainTest, ItemsAreDrawnCentredOnTheirCellAfterAllTriangles)
{
    // Origin (1000, 1000) at angle 0: cell (33, 33) has its TL corner at view
    // (56, 56) and its centre at (72, 72).
    map_at(2 * 33, 33).item = ITEM_CRYSTAL;
    map_at(2 * 33, 36).item = ITEM_ENERGY;
    draw_terrain();

    EXPECT_EQ(ItemSpriteQueue.count, 0);
    // The whole 32x32 sprite shows, although later cells overlap it.
    for (int y = 56; y < 88; ++y)
        for (int x = 56; x < 88; ++x)
            ASSERT_EQ(getpixel(BackBuffer, x, y), makecol(255, 255, 0)) << x << "," << y;
    EXPECT_NE(getpixel(BackBuffer, 55, 72), makecol(255, 255, 0));
    EXPECT_NE(getpixel(BackBuffer, 88, 72), makecol(255, 255, 0));
    EXPECT_EQ(getpixel(BackBuffer, 56 + 96, 56), makecol(0, 255, 0));
    EXPECT_EQ(getpixel(BackBuffer, 87 + 96, 87), makecol(0, 255, 0));
}

TEST_F(TerrainTest, DrawCellQueuesTheItemAtItsTruncatedCentre)
{
    struct Case {
        float sx, sy, ax, ay;
        std::uint8_t item;
        int count, x, y;
    };
    const Case cases[] = {
        {10.7f, 20.2f, 16.0f, 0.0f, ITEM_CRYSTAL, 1, 26, 36},
        {-20.7f, -20.2f, 16.0f, 0.0f, ITEM_ENERGY, 1, -4, -4},   // -4.7 and -4.2 towards zero
        {100.0f, 100.0f, 0.0f, 16.0f, ITEM_ENERGY, 1, 84, 116},  // quarter turn: C = TL + (-16, 16)
        {100.0f, 100.0f, 16.0f, 0.0f, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy);
        map_at(2 * 7, 9).item = c.item;
        ItemSpriteQueue.count = 0;
        draw_cell(c.sx, c.sy, c.ax, c.ay, 9, 7);
        ASSERT_EQ(ItemSpriteQueue.count, c.count);
        if (c.count) {
            EXPECT_EQ(ItemSpriteQueue.entries[0].x, c.x);
            EXPECT_EQ(ItemSpriteQueue.entries[0].y, c.y);
            EXPECT_EQ(ItemSpriteQueue.entries[0].image, c.item);
        }
    }
    ItemSpriteQueue.count = 0;
}

// ---------------------------------------------------------------------------
// The still view
// ---------------------------------------------------------------------------

// In the still view a turn in place changes nothing of the terrain or its
// items, wherever the robot stands (the world's corner and its wrap
// included): it is the walk at angle 0 with the player at the middle of the
// picture. The turning view, as a check of the check, changes with the turn.
TEST_F(TerrainTest, InTheStillViewATurnInPlaceLeavesTheTerrainAsItIs)
{
    for (int r = 0; r < LATTICE_SIZE; ++r)
        for (int c = 0; c < LATTICE_SIZE; ++c)
            set_map_word(r, c, static_cast<std::uint32_t>(((r * 7 + c * 3) % 5 < 2) | ((r + c) % 3 == 0) << 8));
    for (int c = 0; c < LATTICE_SIZE; c += 5)
        map_at(2 * (c % 128), c).item = c % 2 ? ITEM_ENERGY : ITEM_CRYSTAL;
    const Actor saved_player = Actors[PLAYER_SLOT];
    BITMAP *still = create_bitmap(BackBuffer->w, BackBuffer->h);
    const float places[][2] = {{2000.0f, 1500.0f}, {4100.37f, 3936.81f}, {20.5f, 10.25f}, {8190.0f, 4095.0f}};
    const float headings[] = {0.0f, 0.3f, static_cast<float>(PI / 2), 2.0f, -2.9f, 640.25f};
    for (const auto &place : places) {
        SCOPED_TRACE(testing::Message() << "at " << place[0] << "," << place[1]);
        Actor &player = Actors[PLAYER_SLOT];
        player.x = place[0];
        player.y = place[1];

        // What the still view must show: the walk at angle 0 about the player.
        set_view_options({});
        Camera = {0.0f, place[0] - 160.0f, place[1] - 120.0f};
        clear_to_color(BackBuffer, sentinel);
        draw_terrain();
        blit(BackBuffer, still, 0, 0, 0, 0, still->w, still->h);
        EXPECT_EQ(count_sentinel_pixels(), 0);

        int changed_in_turning_view = 0;
        for (float heading : headings) {
            SCOPED_TRACE(heading);
            player.heading = heading;
            Camera.angle = heading;
            place_camera(place[0], place[1]);
            set_view_options({true, false, false});
            clear_to_color(BackBuffer, sentinel);
            draw_terrain();
            for (int y = 0; y < BackBuffer->h; ++y)
                ASSERT_EQ(std::memcmp(BackBuffer->line[y], still->line[y], BackBuffer->w * sizeof(std::uint32_t)), 0)
                    << "row " << y;

            set_view_options({});
            draw_terrain();
            int differ = 0;
            for (int y = 0; y < BackBuffer->h; ++y)
                differ += std::memcmp(BackBuffer->line[y], still->line[y], BackBuffer->w * sizeof(std::uint32_t)) != 0;
            changed_in_turning_view += differ > 0;
        }
        EXPECT_GE(changed_in_turning_view, 5) << "the turning view did not turn";
    }
    Actors[PLAYER_SLOT] = saved_player;
    destroy_bitmap(still);
}

// ---------------------------------------------------------------------------
// Damaged input
// ---------------------------------------------------------------------------

TEST_F(TerrainTest, AnUnusableCameraClearsTheFrameInsteadOfWalking)
{
    // In the still view a player that stands nowhere is such a Camera too.
    const Actor saved_player = Actors[PLAYER_SLOT];
    set_view_options({true, false, false});
    for (const float at : {NAN, INFINITY, 3.0e9f}) {
        SCOPED_TRACE(at);
        Actors[PLAYER_SLOT].x = at;
        clear_to_color(BackBuffer, sentinel);
        draw_terrain();
        EXPECT_EQ(count_sentinel_pixels(), 0);
        EXPECT_EQ(ItemSpriteQueue.count, 0);
    }
    Actors[PLAYER_SLOT] = saved_player;
    set_view_options({});

    const CameraRecord cameras[] = {
        {NAN, 1000.0f, 1000.0f},    {INFINITY, 1000.0f, 1000.0f}, {0.5f, NAN, 1000.0f},
        {0.5f, 1000.0f, -INFINITY}, {0.5f, 3.0e9f, 1000.0f},      {0.5f, 1000.0f, -1.0e30f},
    };
    for (const CameraRecord &cam : cameras) {
        SCOPED_TRACE(testing::Message() << cam.angle << " " << cam.origin_x << " " << cam.origin_y);
        clear_to_color(BackBuffer, sentinel);
        Camera = cam;
        draw_terrain();
        EXPECT_EQ(count_sentinel_pixels(), 0);
        EXPECT_EQ(ItemSpriteQueue.count, 0);
    }
}

TEST_F(TerrainTest, DamagedMapWordsAndMissingImagesDrawWithoutFault)
{
    fill_map(0xC8030307u);  // terrain 7, texture flags 3, item 200
    draw_terrain();
    EXPECT_EQ(count_sentinel_pixels(), 0);

    // Item codes that name no loaded image are skipped, as are missing textures.
    fill_map(TERRAIN_VOID | 0x010100u | (static_cast<std::uint32_t>(ITEM_CRYSTAL) << 24));
    ImageTable[IMAGE_CRYSTAL] = nullptr;
    ImageTable[IMAGE_VOID] = nullptr;
    clear_to_color(BackBuffer, sentinel);
    draw_terrain();
    EXPECT_EQ(ItemSpriteQueue.count, 0);
}

}  // namespace
