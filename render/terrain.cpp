// The terrain renderer: paints the part of the lattice that the drawn Camera
// sees as affine-textured triangles, four per world cell, turned with the view
// (or not, in the still view), then the items lying on the visited cells.
//
// The rest of the game needs to know only draw_terrain. Inside, a walk visits
// every cell whose triangles can reach the BackBuffer, in runs that go right and
// up on the view and rows that follow each other right and down, so that each
// cell costs one addition for its position and no re-projection.
//
//   - walk:      draw_terrain
//   - one cell:  draw_cell and its texture tables
//   - items:     the queue filled by draw_cell, drawn after the last triangle
#include "render/render.h"

#include "render/render_internal.h"

#include "shell/assets.h"
#include "shell/display.h"
#include "world/terrain_tiles.h"
#include "world/world.h"

#include <allegro.h>

#include <cmath>
#include <initializer_list>

// An item byte on the map is the ImageTable index of the picture drawn for it.
static_assert(ITEM_ENERGY == IMAGE_LIFE, "the energy pick-up is drawn with life.bmp");
static_assert(ITEM_CRYSTAL == IMAGE_CRYSTAL, "the crystal is drawn with crystal.bmp");

ItemSpriteQueueRecord ItemSpriteQueue;
DrawCellFn DrawTerrainCell = draw_cell;

// How far beyond the BackBuffer a cell's TL corner may lie and still have a
// triangle inside it: a cell reaches at most 64 * sqrt(2) from that corner.
static constexpr int WALK_MARGIN = 90;

// View positions in the walk lie on a grid of 1/4096 pixel. On it every sum
// the walk and draw_cell form is exact in float, so a lattice point shared by
// neighbouring cells gets the very same coordinates from each of them and the
// rasteriser's fill rule leaves no crack between their triangles. (Rounded to
// float precision instead, two cells can disagree in the last bit, and where an
// edge runs through pixel centres, as it does near every quarter turn, whole
// diagonals of pixels fall between them.) The grid is exact for coordinates up
// to 4096 px, far beyond the walk's bounds.
static constexpr double VIEW_GRID = 4096.0;

static float on_view_grid(double v)
{
    return static_cast<float>(std::round(v * VIEW_GRID) / VIEW_GRID);
}

// Past this a float origin has no sub-cell precision left and its cell number
// no longer fits an int; such a Camera is refused rather than walked.
static constexpr float ORIGIN_LIMIT = 1.0e8f;

// Texture flag of a triangle: 0 soil, 1 floor.
static constexpr int TEXTURE_IMAGE[2] = {IMAGE_SOIL, IMAGE_VOID};

static int tile_index(const MapCell &left, const MapCell &right, const MapCell &apex)
{
    // Only 0 and 1 are ever stored; the mask keeps a damaged word inside the tables.
    return 4 * (left.terrain & 1) + 2 * (right.terrain & 1) + (apex.terrain & 1);
}

static BITMAP *texture_of(std::uint8_t flag)
{
    return ImageTable[TEXTURE_IMAGE[flag & 1]];
}

// Position only: u and v depend on the triangle the point is used in.
static void set_vertex(V3D_f &v, float x, float y)
{
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    v.u = 0.0f;
    v.v = 0.0f;
    v.c = 0;
}

// Whether the triangles spanned by `points` can put a pixel into `bmp`. The
// rasteriser fills only pixels whose centre lies inside a triangle, so every
// pixel it draws lies within the points' box widened by its fixed-point
// rounding, far less than the one pixel allowed here.
static bool reaches(const BITMAP *bmp, std::initializer_list<const V3D_f *> points)
{
    float min_x = (*points.begin())->x, max_x = min_x;
    float min_y = (*points.begin())->y, max_y = min_y;
    for (const V3D_f *v : points) {
        min_x = v->x < min_x ? v->x : min_x;
        max_x = v->x > max_x ? v->x : max_x;
        min_y = v->y < min_y ? v->y : min_y;
        max_y = v->y > max_y ? v->y : max_y;
    }
    return max_x >= -1.0f && min_x <= bmp->w && max_y >= -1.0f && min_y <= bmp->h;
}

// Horizontal edge on top, from `left` to `right`; apex below.
static void draw_down_triangle(const V3D_f &left, const V3D_f &apex, const V3D_f &right, int k, BITMAP *texture)
{
    if (!texture || !reaches(BackBuffer, {&left, &apex, &right}))
        return;
    V3D_f a = left, b = apex, c = right;
    a.u = TILE_U[k];
    a.v = TILE_V_DOWN[k];
    b.u = TILE_U[k] + 16;
    b.v = TILE_V_DOWN[k] + 16;
    c.u = TILE_U[k] + 32;
    c.v = TILE_V_DOWN[k];
    triangle3d_f(BackBuffer, POLYTYPE_ATEX, texture, &a, &b, &c);
}

// Apex on top; horizontal base below, from `left` to `right`.
static void draw_up_triangle(const V3D_f &apex, const V3D_f &left, const V3D_f &right, int k, BITMAP *texture)
{
    if (!texture || !reaches(BackBuffer, {&apex, &left, &right}))
        return;
    V3D_f a = apex, b = left, c = right;
    a.u = TILE_U[k] + 16;
    a.v = TILE_V_UP[k];
    b.u = TILE_U[k];
    b.v = TILE_V_UP[k] + 16;
    c.u = TILE_U[k] + 32;
    c.v = TILE_V_UP[k] + 16;
    triangle3d_f(BackBuffer, POLYTYPE_ATEX, texture, &a, &b, &c);
}

void draw_cell(float sx, float sy, float ax, float ay, int col, int row)
{
    const MapCell &tl = map_at(2 * row, col);
    const MapCell &tr = map_at(2 * row, col + 1);
    const MapCell &l = map_at(2 * row + 1, col);
    const MapCell &c = map_at(2 * row + 1, col + 1);
    const MapCell &bl = map_at(2 * row + 2, col);
    const MapCell &br = map_at(2 * row + 2, col + 1);

    // a = (ax, ay) is half a cell along world x on the view, b = (-ay, ax)
    // half a cell along world y. Each coordinate is summed in double from the
    // float arguments and rounded once, so every vertex is reproducible.
    const double x = sx, y = sy, dax = ax, day = ay;
    V3D_f vtl, vtr, vc, vl, vbl, vbr;
    set_vertex(vtl, sx, sy);
    set_vertex(vtr, static_cast<float>(x + 2 * dax), static_cast<float>(y + 2 * day));
    set_vertex(vc, static_cast<float>(x + dax - day), static_cast<float>(y + day + dax));
    set_vertex(vl, static_cast<float>(x - dax - day), static_cast<float>(y - day + dax));
    set_vertex(vbl, static_cast<float>(x - 2 * day), static_cast<float>(y + 2 * dax));
    set_vertex(vbr, static_cast<float>(x + 2 * dax - 2 * day), static_cast<float>(y + 2 * day + 2 * dax));

    // The walk's bounds let through about 90 of its 200 cells that lie wholly
    // outside the BackBuffer; their triangles would draw nothing, but their
    // items can still show, so only the triangles are skipped.
    if (BackBuffer && reaches(BackBuffer, {&vtl, &vtr, &vl, &vbl, &vbr})) {
        draw_down_triangle(vtl, vc, vtr, tile_index(tl, tr, c), texture_of(tl.down_texture));
        draw_up_triangle(vtl, vl, vc, tile_index(l, c, tl), texture_of(tl.up_texture));
        draw_down_triangle(vl, vbl, vc, tile_index(l, c, bl), texture_of(l.down_texture));
        draw_up_triangle(vc, vbl, vbr, tile_index(bl, br, c), texture_of(c.up_texture));
    }

    // A larger BackBuffer than the game's could visit more cells than the
    // queue holds; the surplus items are simply not drawn.
    if (tl.item != 0 && ItemSpriteQueue.count < ITEM_QUEUE_SIZE) {
        ItemSprite &e = ItemSpriteQueue.entries[ItemSpriteQueue.count++];
        e.x = static_cast<std::int32_t>(vc.x);
        e.y = static_cast<std::int32_t>(vc.y);
        e.image = tl.item;
    }
}

static void draw_queued_items()
{
    for (int i = 0; i < ItemSpriteQueue.count; ++i) {
        const ItemSprite &e = ItemSpriteQueue.entries[i];
        BITMAP *image = (e.image > 0 && e.image < IMAGE_COUNT) ? ImageTable[e.image] : nullptr;
        if (image)
            draw_sprite(BackBuffer, image, e.x - 16, e.y - 16);
    }
    ItemSpriteQueue.count = 0;
}

static bool camera_is_drawable(const CameraRecord &camera)
{
    return std::isfinite(camera.angle) && std::fabs(camera.origin_x) < ORIGIN_LIMIT &&
           std::fabs(camera.origin_y) < ORIGIN_LIMIT;
}

void draw_terrain()
{
    BITMAP *bmp = BackBuffer;
    ItemSpriteQueue.count = 0;
    if (!bmp)
        return;
    const CameraRecord camera = drawn_camera();
    if (!camera_is_drawable(camera)) {
        // Nothing sensible to show, but never a stale or unbounded walk.
        clear_to_color(bmp, makecol(0, 0, 0));
        return;
    }

    const double left = -WALK_MARGIN, top = -WALK_MARGIN;
    const double right = bmp->w - 1 + WALK_MARGIN, bottom = bmp->h - 1 + WALK_MARGIN;

    const double cs = std::cos(static_cast<double>(camera.angle));
    const double sn = std::sin(static_cast<double>(camera.angle));

    // The cell holding the view origin, and where its TL corner shows.
    int ocx, ocy;
    world_to_cell(camera.origin_x, camera.origin_y, &ocx, &ocy);
    const double dx = 32.0 * ocx - camera.origin_x;
    const double dy = 32.0 * ocy - camera.origin_y;

    // Two cursors move in step. The walk's own decides which way the runs go
    // and where they start and stop, from values rounded to float; the drawing
    // one holds the same positions on the 1/4096 px grid, so the triangles of
    // neighbouring cells share their corners exactly. Deciding on the grid
    // instead would change the visiting order at the exact quarter turns, where
    // the grid rounds a tiny ax or ay to a zero of the other sign.
    const float s0x = static_cast<float>(cs * dx - sn * dy);
    const float s0y = static_cast<float>(sn * dx + cs * dy);
    const float ax = static_cast<float>(16.0 * cs);
    const float ay = static_cast<float>(16.0 * sn);
    const float gs0x = on_view_grid(cs * dx - sn * dy);
    const float gs0y = on_view_grid(sn * dx + cs * dy);
    const float gax = on_view_grid(16.0 * cs);
    const float gay = on_view_grid(16.0 * sn);

    // Pick the world direction whose view step goes right and up (sa >= 0,
    // sb <= 0) for the runs; the rows then advance right and down.
    int d1, d2;
    float sa, sb, gsa, gsb;
    if (ax >= 0) {
        if (ay <= 0) {
            d1 = 1, d2 = 0, sa = 2 * ax, sb = 2 * ay, gsa = 2 * gax, gsb = 2 * gay;
        } else {
            d1 = 0, d2 = -1, sa = 2 * ay, sb = -2 * ax, gsa = 2 * gay, gsb = -2 * gax;
        }
    } else {
        if (ay <= 0) {
            d1 = 0, d2 = 1, sa = -2 * ay, sb = 2 * ax, gsa = -2 * gay, gsb = 2 * gax;
        } else {
            d1 = -1, d2 = 0, sa = -2 * ax, sb = -2 * ay, gsa = -2 * gax, gsb = -2 * gay;
        }
    }

    // The cursor starts one row before the origin's cell.
    int col = ocx + d2, row = ocy - d1;
    double X = static_cast<double>(s0x) + sb, Y = static_cast<double>(s0y) - sa;
    double GX = static_cast<double>(gs0x) + gsb, GY = static_cast<double>(gs0y) - gsa;

    for (;;) {
        // Back along the row until the cursor is outside the left or bottom bound...
        while (X >= left && Y <= bottom) {
            X -= sa, Y -= sb, GX -= gsa, GY -= gsb, col -= d1, row -= d2;
        }
        // ...then forward to the first cell that can reach the BackBuffer. A row
        // that passes beyond the right or top bound first lies wholly past the
        // bottom-right corner: the walk is complete.
        bool finished = false;
        while (X < left || Y > bottom) {
            X += sa, Y += sb, GX += gsa, GY += gsb, col += d1, row += d2;
            if (X > right || Y < top) {
                finished = true;
                break;
            }
        }
        if (finished)
            break;

        const float start_x = static_cast<float>(X), start_y = static_cast<float>(Y);
        const float start_gx = static_cast<float>(GX), start_gy = static_cast<float>(GY);
        const int start_col = col, start_row = row;
        do {
            DrawTerrainCell(static_cast<float>(GX), static_cast<float>(GY), gax, gay, col & 255, row & 127);
            X += sa, Y += sb, GX += gsa, GY += gsb, col += d1, row += d2;
        } while (!(X > right || Y < top));

        X = static_cast<double>(start_x) - sb;
        Y = static_cast<double>(start_y) + sa;
        GX = static_cast<double>(start_gx) - gsb;
        GY = static_cast<double>(start_gy) + gsa;
        col = start_col - d2;
        row = start_row + d1;
    }

    draw_queued_items();
}
