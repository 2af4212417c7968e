// The generated terrain strips against the renderer's tile tables: every tile
// shows soil at its soil corners and floor at its open ones, triangles that
// meet in the game agree along their shared edge, and the strip joins itself
// across its wrap.
#include "support/headless.h"
#include "world/terrain_tiles.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The renderer's tile table (world/terrain_tiles.h).
constexpr const int *U = TILE_U;
constexpr const int *Vd = TILE_V_DOWN;
constexpr int STRIP_W = TERRAIN_STRIP_W;
constexpr int STRIP_H = TERRAIN_STRIP_H;

int bit_left(int k)
{
    return (k >> 2) & 1;
}
int bit_right(int k)
{
    return (k >> 1) & 1;
}
int bit_apex(int k)
{
    return k & 1;
}

// One corner of one triangle of one tile, with the value its tile bit gives.
struct TileCorner {
    int k;
    bool down;
    const char *which;
    int u, v;  // unwrapped
    int open;
};

std::vector<TileCorner> tile_corners()
{
    std::vector<TileCorner> out;
    for (int k = 0; k < 8; ++k) {
        int vd = Vd[k], vu = 16 - Vd[k];
        out.push_back({k, true, "left", U[k], vd, bit_left(k)});
        out.push_back({k, true, "right", U[k] + 32, vd, bit_right(k)});
        out.push_back({k, true, "apex", U[k] + 16, vd + 16, bit_apex(k)});
        out.push_back({k, false, "left", U[k], vu + 16, bit_left(k)});
        out.push_back({k, false, "right", U[k] + 32, vu + 16, bit_right(k)});
        out.push_back({k, false, "apex", U[k] + 16, vu, bit_apex(k)});
    }
    return out;
}

// Texel colours of a strip, with a soil/floor test calibrated on the strip
// itself: tile 0 is soil at every corner and tile 7 open at every corner, so
// the middles of their down triangles give the two reference colours.
struct Strip {
    std::string name;
    int w = 0, h = 0;
    std::vector<int> r, g, b;
    double soil_ref[3] = {0, 0, 0};
    double floor_ref[3] = {0, 0, 0};

    int index(int u, int v) const
    {
        u = ((u % w) + w) % w;
        v = ((v % h) + h) % h;
        return v * w + u;
    }
    double distance(int u, int v, const double *ref) const
    {
        int i = index(u, v);
        double dr = r[i] - ref[0], dg = g[i] - ref[1], db = b[i] - ref[2];
        return std::sqrt(dr * dr + dg * dg + db * db);
    }
    bool soil(int u, int v) const { return distance(u, v, soil_ref) < distance(u, v, floor_ref); }
};

void mean_of_down_middle(const Strip &s, int k, double *out)
{
    // Texels well inside the down triangle: rows 2..9 between the slanted edges.
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = 2; y < 10; ++y)
        for (int x = y + 3; x < 32 - y - 3; ++x) {
            int i = s.index(U[k] + x, Vd[k] + y);
            sum[0] += s.r[i];
            sum[1] += s.g[i];
            sum[2] += s.b[i];
            ++n;
        }
    for (int c = 0; c < 3; ++c)
        out[c] = sum[c] / n;
}

Strip load_strip(const char *name)
{
    start_headless_allegro(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    Strip s;
    s.name = name;
    BITMAP *bmp = load_bitmap((std::string(RUN_DIR) + "/" + name).c_str(), nullptr);
    if (!bmp)
        return s;
    s.w = bmp->w;
    s.h = bmp->h;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) {
            int p = getpixel(bmp, x, y);
            s.r.push_back(getr32(p));
            s.g.push_back(getg32(p));
            s.b.push_back(getb32(p));
        }
    destroy_bitmap(bmp);
    mean_of_down_middle(s, 0, s.soil_ref);
    mean_of_down_middle(s, 7, s.floor_ref);
    return s;
}

class TerrainStrip : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        strip = load_strip(GetParam());
        ASSERT_EQ(strip.w, STRIP_W) << GetParam() << " did not load as a 128-wide strip";
        ASSERT_EQ(strip.h, STRIP_H);
    }
    Strip strip;
};

TEST_P(TerrainStrip, ReferenceMaterialsDiffer)
{
    double d = 0;
    for (int c = 0; c < 3; ++c)
        d += (strip.soil_ref[c] - strip.floor_ref[c]) * (strip.soil_ref[c] - strip.floor_ref[c]);
    EXPECT_GT(std::sqrt(d), 60.0) << "soil and floor must be told apart at a glance";
}

// Every texel whose centre lies within 3 px of a tile corner, on the side of
// that corner's own triangle, shows the material the tile bit says. Corners on
// the strip's edges reach across the wrap.
TEST_P(TerrainStrip, TextureNearEachCornerMatchesTheTileBits)
{
    constexpr double RADIUS = 3.0;
    for (const TileCorner &c : tile_corners()) {
        int wrong = 0, looked = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                int u = c.u + dx, v = c.v + dy;
                double ex = u + 0.5 - c.u, ey = v + 0.5 - c.v;
                if (ex * ex + ey * ey > RADIUS * RADIUS)
                    continue;
                ++looked;
                if (strip.soil(u, v) != (c.open == 0))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << GetParam() << ": tile " << c.k << (c.down ? " down " : " up ") << c.which
                            << " corner at (" << c.u << ", " << c.v << ") should be " << (c.open ? "floor" : "soil")
                            << "; " << wrong << " of " << looked << " texels are not";
    }
}

// Two boolean runs along one edge agree except where one of them changes
// material right there (the border may sit one texel apart on the two sides).
int unexplained_mismatches(const std::vector<bool> &a, const std::vector<bool> &b)
{
    int n = static_cast<int>(a.size()), bad = 0;
    auto changes_near = [n](const std::vector<bool> &s, int i) {
        for (int j = std::max(0, i - 1); j < std::min(n - 1, i + 1); ++j)
            if (s[j] != s[j + 1])
                return true;
        return false;
    };
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i] && !changes_near(a, i) && !changes_near(b, i))
            ++bad;
    return bad;
}

// In the game a down triangle meets, across its top edge, the up triangle whose
// base has the same two corners; across its slanted edges, the up triangles
// whose apex and base ends match. Whatever tiles they use, the materials along
// both sides of the shared edge must continue into each other.
TEST_P(TerrainStrip, TrianglesThatMeetInTheGameAgreeAlongTheirEdge)
{
    for (int kd = 0; kd < 8; ++kd)
        for (int ku = 0; ku < 8; ++ku) {
            int vd = Vd[kd], vu = 16 - Vd[ku];
            if (bit_left(kd) == bit_left(ku) && bit_right(kd) == bit_right(ku)) {
                // Top row of the down triangle against the bottom row of the up one.
                std::vector<bool> a, b;
                for (int x = 0; x < 32; ++x) {
                    a.push_back(strip.soil(U[kd] + x, vd));
                    b.push_back(strip.soil(U[ku] + x, vu + 15));
                }
                EXPECT_EQ(unexplained_mismatches(a, b), 0)
                    << GetParam() << ": horizontal edge, down tile " << kd << " / up tile " << ku;
            }
            if (bit_left(kd) == bit_apex(ku) && bit_apex(kd) == bit_right(ku)) {
                // The down triangle's left edge is the up triangle's right edge.
                std::vector<bool> a, b;
                for (int j = 0; j < 16; ++j) {
                    a.push_back(strip.soil(U[kd] + j + 1, vd + j));
                    b.push_back(strip.soil(U[ku] + 16 + j - 1, vu + j));
                }
                EXPECT_EQ(unexplained_mismatches(a, b), 0)
                    << GetParam() << ": left slant, down tile " << kd << " / up tile " << ku;
            }
            if (bit_right(kd) == bit_apex(ku) && bit_apex(kd) == bit_left(ku)) {
                // The down triangle's right edge is the up triangle's left edge.
                std::vector<bool> a, b;
                for (int j = 0; j < 16; ++j) {
                    a.push_back(strip.soil(U[kd] + 32 - j - 2, vd + j));
                    b.push_back(strip.soil(U[ku] + 16 - j, vu + j));
                }
                EXPECT_EQ(unexplained_mismatches(a, b), 0)
                    << GetParam() << ": right slant, down tile " << kd << " / up tile " << ku;
            }
        }
}

// Across the wrap (column 127 to 0, row 31 to 0) the strip changes material no
// more often than across its busiest inner join, so the affine mapper's
// wrapping shows no seam.
TEST_P(TerrainStrip, JoinsItselfAcrossTheWrap)
{
    auto column_changes = [this](int x) {
        int n = 0;
        for (int y = 0; y < STRIP_H; ++y)
            n += strip.soil(x, y) != strip.soil(x + 1, y);
        return n;
    };
    auto row_changes = [this](int y) {
        int n = 0;
        for (int x = 0; x < STRIP_W; ++x)
            n += strip.soil(x, y) != strip.soil(x, y + 1);
        return n;
    };
    int busiest_column = 0, busiest_row = 0;
    for (int x = 0; x < STRIP_W - 1; ++x)
        busiest_column = std::max(busiest_column, column_changes(x));
    for (int y = 0; y < STRIP_H - 1; ++y)
        busiest_row = std::max(busiest_row, row_changes(y));
    EXPECT_LE(column_changes(STRIP_W - 1), busiest_column) << GetParam();
    EXPECT_LE(row_changes(STRIP_H - 1), busiest_row) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(BothStrips, TerrainStrip, ::testing::Values("soil.bmp", "void.bmp"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).substr(0, 4);
                         });

// The pick-up variant looks different from the plain soil, at the same layout.
TEST(TerrainStrips, VoidStripIsVisiblyDifferentFromSoil)
{
    Strip soil = load_strip("soil.bmp"), voids = load_strip("void.bmp");
    ASSERT_EQ(soil.w, STRIP_W);
    ASSERT_EQ(voids.w, STRIP_W);
    int differing = 0;
    for (int i = 0; i < STRIP_W * STRIP_H; ++i)
        differing +=
            std::abs(soil.r[i] - voids.r[i]) + std::abs(soil.g[i] - voids.g[i]) + std::abs(soil.b[i] - voids.b[i]) > 60;
    EXPECT_GT(differing, STRIP_W * STRIP_H / 4);
}

}  // namespace
