// The two terrain strips, drawn by the renderer's tile table
// (world/terrain_tiles.h): tile k's down triangle at (TILE_U[k],
// TILE_V_DOWN[k]) and its up triangle at (TILE_U[k], TILE_V_UP[k]); the strip
// wraps at u = 128 and v = 32. Those tables put a lattice of corners on
// the strip (v = 0: u = 16, 48, 80, 112; v = 16: u = 0, 32, 64, 96), and every
// corner gets the same soil/open value from every tile that touches it. Each
// texel is shaded from the three corners of the strip triangle holding it, so
// along any edge only that edge's two corners matter: triangles that meet in
// the game join seamlessly whichever tiles they use.
#include "datagen.h"

#include "world/terrain_tiles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int STRIP_W = TERRAIN_STRIP_W;
constexpr int STRIP_H = TERRAIN_STRIP_H;
constexpr int TILE_COUNT = TERRAIN_TILE_COUNT;

// Corners in the order of the tile index bits: left end of the horizontal
// edge (4), right end (2), apex (1).
struct StripTriangle {
    double x[3];
    double y[3];
    int open[3];
};

struct StripLayout {
    StripTriangle tris[2 * TILE_COUNT];
    int corner_open[2][8];  // [v / 16][u / 16] on the strip's corner grid
};

// Every game texel maps to the strip by a whole multiple of 16 in u and v, so
// detail that repeats every 16 texels continues across every join.
constexpr int DETAIL_PERIOD = 16;

// Fills `out` from the tile tables. Returns -1 when two tiles disagree about a
// corner, or a corner falls off the 16-texel grid.
int derive_layout(StripLayout &out)
{
    for (auto &row : out.corner_open)
        std::fill(row, row + 8, -1);
    auto claim = [&out](int u, int v, int open) {
        if (u % 16 != 0 || v % 16 != 0)
            return -1;
        int &slot = out.corner_open[(v / 16) % 2][(u / 16) % 8];
        if (slot != -1 && slot != open)
            return -1;
        slot = open;
        return 0;
    };
    for (int k = 0; k < TILE_COUNT; ++k) {
        int bits[3] = {(k >> 2) & 1, (k >> 1) & 1, k & 1};
        int u = TILE_U[k], vd = TILE_V_DOWN[k], vu = TILE_V_UP[k];
        StripTriangle down = {{double(u), double(u + 32), double(u + 16)},
                              {double(vd), double(vd), double(vd + 16)},
                              {bits[0], bits[1], bits[2]}};
        StripTriangle up = {{double(u), double(u + 32), double(u + 16)},
                            {double(vu + 16), double(vu + 16), double(vu)},
                            {bits[0], bits[1], bits[2]}};
        out.tris[2 * k] = down;
        out.tris[2 * k + 1] = up;
        for (const StripTriangle *t : {&down, &up})
            for (int i = 0; i < 3; ++i)
                if (claim(static_cast<int>(t->x[i]), static_cast<int>(t->y[i]), t->open[i]) != 0)
                    return -1;
    }
    return 0;
}

// Soil-ness at strip position (x, y): 1 deep in soil, 0 in the open, 0.5 on
// the border. Within the holding triangle each corner weighs in with the
// square of its barycentric coordinate, which rounds the borders into arcs
// around the corners while leaving every edge to its own two corners.
double soilness(const StripLayout &layout, double x, double y)
{
    double best_min = -1e9;
    double best = 0;
    for (const StripTriangle &t : layout.tris)
        for (int wu = -1; wu <= 1; ++wu)
            for (int wv = -1; wv <= 1; ++wv) {
                double px = x + wu * STRIP_W, py = y + wv * STRIP_H;
                double x0 = t.x[0], y0 = t.y[0], x1 = t.x[1], y1 = t.y[1], x2 = t.x[2], y2 = t.y[2];
                double det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
                double l0 = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) / det;
                double l1 = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) / det;
                double l2 = 1 - l0 - l1;
                double lowest = std::min({l0, l1, l2});
                if (lowest <= best_min)
                    continue;
                best_min = lowest;
                double w[3] = {std::max(l0, 0.0), std::max(l1, 0.0), std::max(l2, 0.0)};
                double num = 0, den = 0;
                for (int i = 0; i < 3; ++i) {
                    double wi = w[i] * w[i];
                    num += wi * (1 - t.open[i]);
                    den += wi;
                }
                best = den > 0 ? num / den : 0;
            }
    return best;
}

struct TerrainPalette {
    Rgb soil_dark, soil_light;  // the soil's shades lie between these
    Rgb rim, rim_inner;         // its lit border, outermost first
    Rgb floor_dark, floor_light;
    Rgb shadow;  // the floor along the foot of the soil
    Rgb glow;    // floor lit by the soil near it (0 for none)
    double glow_strength;
};

// Red-brown soil over a dark dug-out floor.
const TerrainPalette SoilPalette = {
    rgb(112, 48, 30),
    rgb(176, 92, 54),
    rgb(220, 142, 92),
    rgb(190, 110, 66),
    rgb(28, 22, 24),
    rgb(52, 42, 42),
    rgb(16, 12, 14),
    0,
    0.0,
};

// Around pick-ups and the crystal: violet stone with a cyan rim that lights
// the floor; far from the stone the floor is the plain one, so the six
// triangles drawn with this strip blend into their neighbours.
const TerrainPalette VoidPalette = {
    rgb(52, 40, 104),   rgb(104, 88, 184), rgb(190, 250, 255),
    rgb(120, 200, 240), rgb(28, 22, 24),   rgb(52, 42, 42),
    rgb(30, 70, 96),    rgb(70, 190, 230), 0.8,
};

// Small stones on a 16x16 tile, placed by hand so the repeat reads as
// scattered gravel rather than a grid: {x, y, radius}.
struct Pebble {
    double x, y, r;
};
const Pebble SoilPebbles[] = {
    {3.5, 4.0, 1.6}, {11.0, 2.5, 1.2}, {9.5, 10.5, 1.9}, {1.5, 12.5, 1.1}, {14.5, 8.0, 1.0},
};
const Pebble FloorPebbles[] = {{5.0, 6.5, 1.1}, {12.5, 13.0, 1.3}};

// How a texel of the repeating tile lies on a pebble: 0 off it, 1 on its lit
// upper-left part, 2 on its shaded lower-right part.
int pebble_at(const Pebble *pebbles, int count, int dx, int dy)
{
    for (int i = 0; i < count; ++i) {
        const Pebble &p = pebbles[i];
        for (int wx = -1; wx <= 1; ++wx)
            for (int wy = -1; wy <= 1; ++wy) {
                double ex = dx + 0.5 - (p.x + wx * DETAIL_PERIOD);
                double ey = dy + 0.5 - (p.y + wy * DETAIL_PERIOD);
                if (ex * ex + ey * ey <= p.r * p.r)
                    return ex + ey < 0 ? 1 : 2;
            }
    }
    return 0;
}

// Shade of one texel from its soil-ness and the repeating detail at (x, y).
Rgb shade_texel(const TerrainPalette &pal, double s, int x, int y)
{
    int dx = ((x % DETAIL_PERIOD) + DETAIL_PERIOD) % DETAIL_PERIOD;
    int dy = ((y % DETAIL_PERIOD) + DETAIL_PERIOD) % DETAIL_PERIOD;
    double lump = tiled_noise(0x51a7u, dx, dy, 8, DETAIL_PERIOD / 8);
    double grain = tiled_noise(0x0b5eu, dx, dy, 2, DETAIL_PERIOD / 2);
    if (s >= 0.5) {
        double depth = s - 0.5;  // 0 at the border, 0.5 deep inside
        if (depth < 0.045)
            return pal.rim;
        if (depth < 0.09)
            return pal.rim_inner;
        Rgb base = mix(pal.soil_dark, pal.soil_light, 0.25 + 0.5 * lump);
        if (grain > 0.78)
            base = mix(base, pal.soil_light, 0.5);
        else if (grain < 0.2)
            base = mix(base, pal.soil_dark, 0.6);
        int pebble = pebble_at(SoilPebbles, 5, dx, dy);
        if (pebble == 1)
            base = pal.soil_light;
        else if (pebble == 2)
            base = pal.soil_dark;
        // Edges of the soil sit a shade lower than its middle.
        return scale(base, 0.84 + 0.24 * std::min(1.0, depth / 0.3));
    }
    double gap = 0.5 - s;  // 0 at the border, 0.5 in the open
    double patch = tiled_noise(0x7f1cu, dx, dy, 4, DETAIL_PERIOD / 4);
    Rgb base = mix(pal.floor_dark, pal.floor_light, 0.25 + 0.45 * patch);
    if (grain > 0.82)
        base = mix(base, pal.floor_light, 0.7);
    int pebble = pebble_at(FloorPebbles, 2, dx, dy);
    if (pebble == 1)
        base = pal.floor_light;
    else if (pebble == 2)
        base = pal.floor_dark;
    if (pal.glow != 0) {
        double g = std::pow(std::clamp(s / 0.5, 0.0, 1.0), 0.55);
        base = mix(base, pal.glow, pal.glow_strength * g);
    }
    if (gap < 0.05)
        return pal.shadow;
    return base;
}

Canvas make_strip(const TerrainPalette &pal)
{
    StripLayout layout;
    if (derive_layout(layout) != 0)
        return Canvas();
    Canvas c = make_canvas(STRIP_W, STRIP_H, 0);
    for (int y = 0; y < STRIP_H; ++y)
        for (int x = 0; x < STRIP_W; ++x)
            put(c, x, y, not_mask(shade_texel(pal, soilness(layout, x + 0.5, y + 0.5), x, y)));
    return c;
}

}  // namespace

Canvas make_soil_strip()
{
    return make_strip(SoilPalette);
}

Canvas make_void_strip()
{
    return make_strip(VoidPalette);
}

// ---------------------------------------------------------------------------
// Preview: the game's cell drawing without rotation. Lattice point (r, c) sits
// at x = 32c (even r) or 32c - 16 (odd r), y = 16r; each triangle copies its
// strip triangle by a pure translation.
// ---------------------------------------------------------------------------

Canvas make_terrain_preview(const Canvas &soil, const Canvas &voids, int cells_w, int cells_h, unsigned seed)
{
    int rows = 2 * cells_h + 3, cols = cells_w + 3;
    std::vector<int> open(static_cast<std::size_t>(rows) * cols);
    std::vector<int> glow(open.size(), 0);
    Noise n = make_noise(seed);
    for (int &o : open)
        o = next_unit(n) < 0.55 ? 1 : 0;
    auto at = [&](std::vector<int> &v, int r, int c) -> int & {
        r = std::clamp(r, 0, rows - 1);
        c = std::clamp(c, 0, cols - 1);
        return v[static_cast<std::size_t>(r) * cols + c];
    };
    // One pick-up pedestal: a soil centre point ringed by open points, its six
    // triangles drawn from the void strip.
    int pr = 2 * (cells_h / 2) + 1, pc = cells_w / 2 + 1;
    at(open, pr, pc) = 0;
    at(open, pr - 1, pc - 1) = at(open, pr - 1, pc) = at(open, pr, pc - 1) = 1;
    at(open, pr, pc + 1) = at(open, pr + 1, pc - 1) = at(open, pr + 1, pc) = 1;
    at(glow, pr, pc) = 3;          // down and up of the centre
    at(glow, pr - 1, pc - 1) = 3;  // down and up of above-left
    at(glow, pr - 1, pc) = 2;      // up of above-right
    at(glow, pr, pc - 1) |= 1;     // down of left

    Canvas out = make_canvas(cells_w * 32, cells_h * 32, 0);
    auto tex = [&](int flag) -> const Canvas & { return flag ? voids : soil; };
    auto sample = [&](const Canvas &t, double u, double v) {
        int iu = ((static_cast<int>(std::floor(u)) % t.w) + t.w) % t.w;
        int iv = ((static_cast<int>(std::floor(v)) % t.h) + t.h) % t.h;
        return get(t, iu, iv);
    };
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            int band = static_cast<int>(std::floor(py / 16));  // triangles between rows band, band+1
            double fy = py - 16 * band;
            int top = band, bottom = band + 1;
            // Horizontal offsets of the two rows: even rows at 32c, odd at 32c - 16.
            double top_off = (top % 2) ? -16 : 0, bottom_off = (bottom % 2) ? -16 : 0;
            // The down triangle of top point c covers x in [top_off + 32c + fy, top_off + 32c + 32 - fy].
            double rel = px - top_off;
            int c = static_cast<int>(std::floor(rel / 32));
            double fx = rel - 32 * c;
            int tri_open[3];
            int k, flag;
            double u, v;
            if (fx >= fy && fx <= 32 - fy) {
                // Down triangle of (top, c): left (top, c), right (top, c + 1), apex below.
                int apex_c = (top % 2) ? c : c + 1;
                tri_open[0] = at(open, top, c + 1);
                tri_open[1] = at(open, top, c + 2);
                tri_open[2] = at(open, bottom, apex_c + 1);
                k = 4 * tri_open[0] + 2 * tri_open[1] + tri_open[2];
                flag = at(glow, top, c + 1) & 1;
                u = TILE_U[k] + fx;
                v = TILE_V_DOWN[k] + fy;
            } else {
                // Up triangle whose apex is on the top row, base on the bottom row.
                double rel_b = px - bottom_off;
                int cb = static_cast<int>(std::floor(rel_b / 32));
                double fxb = rel_b - 32 * cb;  // base from bottom point cb to cb + 1
                int apex_c = (top % 2) ? cb + 1 : cb;
                tri_open[0] = at(open, bottom, cb + 1);
                tri_open[1] = at(open, bottom, cb + 2);
                tri_open[2] = at(open, top, apex_c + 1);
                k = 4 * tri_open[0] + 2 * tri_open[1] + tri_open[2];
                flag = (at(glow, top, apex_c + 1) >> 1) & 1;
                u = TILE_U[k] + fxb;
                v = (TILE_V_UP[k]) + fy;
            }
            put(out, x, y, sample(tex(flag), u, v));
        }
    return out;
}
