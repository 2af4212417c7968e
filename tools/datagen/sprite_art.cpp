// Robots, laser shots, the impact splash, the pick-ups, the energy bar and the
// icon. Sprites face up (the game turns them) and leave the mask colour around
// them; every drawn shape gets a dark outline so it reads on soil and floor.
#include "datagen.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr Rgb INK = rgb(14, 10, 18);     // outlines
constexpr Rgb METAL = rgb(86, 90, 104);  // barrels, feet
constexpr Rgb WHITE = rgb(255, 255, 255);

// Levels from the rim inwards heat up from green through yellow, orange and
// red to pink and violet; the player is silver with a blue canopy, a blue no
// enemy wears.
constexpr Rgb LevelColours[ROBOT_LEVELS] = {
    rgb(206, 214, 228), rgb(92, 196, 70),  rgb(226, 208, 52), rgb(242, 140, 36),
    rgb(214, 50, 48),   rgb(226, 76, 176), rgb(150, 72, 214),
};
// The same order for eyes that tell fewer hues apart: each pair of levels
// stays far apart in lightness or along the blue-yellow and red-cyan axes
// that every common colour blindness keeps, so it reads for all of them.
// Teal, yellow, orange, brick, lavender, violet; the player keeps its silver.
constexpr Rgb SafeLevelColours[ROBOT_LEVELS] = {
    rgb(206, 214, 228), rgb(52, 189, 141),  rgb(255, 237, 38), rgb(232, 108, 10),
    rgb(166, 47, 15),   rgb(200, 133, 255), rgb(137, 56, 195),
};
// The player's shots: blue in the standard colours, a bright cyan in the safe
// ones (a deeper blue there would meet the lavender and violet levels).
constexpr Rgb PLAYER_SHOT = rgb(90, 200, 255);
constexpr Rgb SAFE_PLAYER_SHOT = rgb(100, 250, 250);
constexpr Rgb PIP = rgb(250, 244, 210);
constexpr Rgb DOME = rgb(40, 36, 52);

// A disc lit from the upper left: dark rim, body, highlight.
void shaded_disc(Canvas &c, double cx, double cy, double r, Rgb base)
{
    fill_circle(c, cx, cy, r, scale(base, 0.55));
    fill_circle(c, cx - 0.5, cy - 0.6, r - 1.0, base);
    fill_circle(c, cx - r * 0.35, cy - r * 0.4, r * 0.38, mix(base, WHITE, 0.45));
}

// A rounded box lit from the upper left, corners included.
void shaded_box(Canvas &c, int x0, int y0, int x1, int y1, Rgb base)
{
    fill_rect(c, x0 + 1, y0, x1 - 1, y1, scale(base, 0.55));
    fill_rect(c, x0, y0 + 1, x1, y1 - 1, scale(base, 0.55));
    fill_rect(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, base);
    draw_line(c, x0 + 1, y0 + 1, x0 + 1, y1 - 2, mix(base, WHITE, 0.45));
    draw_line(c, x0 + 1, y0 + 1, x1 - 2, y0 + 1, mix(base, WHITE, 0.45));
}

// An octagon of "radius" r about (cx, cy).
void octagon(Canvas &c, double cx, double cy, double r, Rgb colour)
{
    double xs[8], ys[8];
    for (int i = 0; i < 8; ++i) {
        double a = (i + 0.5) * 3.14159265358979 / 4;
        xs[i] = cx + r * std::cos(a);
        ys[i] = cy + r * std::sin(a);
    }
    fill_polygon(c, xs, ys, 8, colour);
}

// A burst of light: white core, coloured ring and four short rays.
void burst(Canvas &c, double cx, double cy, double r, Rgb colour)
{
    fill_circle(c, cx, cy, r, scale(colour, 0.8));
    fill_circle(c, cx, cy, r * 0.7, colour);
    fill_circle(c, cx, cy, r * 0.4, WHITE);
    int ix = static_cast<int>(std::floor(cx)), iy = static_cast<int>(std::floor(cy));
    int ray = static_cast<int>(r + 2);
    draw_line(c, ix, iy - ray, ix, iy + ray, mix(colour, WHITE, 0.5));
    draw_line(c, ix - ray, iy, ix + ray, iy, mix(colour, WHITE, 0.5));
    put(c, ix, iy, WHITE);
}

// Gun points in a frame: 12 px left and right of the centre (24, 24); the
// muzzle 12 px ahead of them, where the shots appear.
constexpr int GUN_LEFT_X = 12;
constexpr int GUN_RIGHT_X = 36;
constexpr int MUZZLE_Y = 12;

// Foot offsets along the walk: frame 0 standing, 1..4 a step cycle.
constexpr int FootShift[5][2] = {{0, 0}, {-7, 6}, {-2, 1}, {6, -7}, {1, -2}};

void draw_feet(Canvas &c, int walk)
{
    for (int side = 0; side < 2; ++side) {
        int fx = side ? 30 : 18;
        int fy = 24 + FootShift[walk][side];
        shaded_box(c, fx - 3, fy - 8, fx + 3, fy + 8, METAL);
        // Lit toe cap ahead, so the step reads even when the foot is mostly hidden.
        fill_rect(c, fx - 2, fy - 7, fx + 2, fy - 6, mix(METAL, WHITE, 0.5));
        fill_rect(c, fx - 2, fy + 6, fx + 2, fy + 7, scale(METAL, 0.6));
    }
}

void draw_gun(Canvas &c, int gun_x, Rgb body, bool hot)
{
    shaded_box(c, gun_x - 3, 16, gun_x + 3, 31, rgb(70, 74, 90));
    // A stripe of the robot's colour down the housing.
    fill_rect(c, gun_x - 1, 21, gun_x + 1, 29, body);
    // The barrel reaches up to the muzzle.
    fill_rect(c, gun_x - 1, MUZZLE_Y, gun_x + 1, 16, scale(METAL, 0.7));
    draw_line(c, gun_x - 1, MUZZLE_Y, gun_x - 1, 15, mix(METAL, WHITE, 0.35));
    if (hot) {
        fill_rect(c, gun_x - 1, MUZZLE_Y, gun_x + 1, MUZZLE_Y + 3, rgb(255, 120, 40));
        burst(c, gun_x + 0.5, MUZZLE_Y + 0.5, 3.2, rgb(255, 214, 70));
    }
}

// The yoke that carries both guns across the shoulders.
void draw_shoulders(Canvas &c, Rgb body, double sway)
{
    int x0 = 13 + static_cast<int>(sway), x1 = 35 + static_cast<int>(sway);
    shaded_box(c, x0, 21, x1, 29, scale(body, 0.7));
}

void draw_enemy_body(Canvas &c, int level, double sway)
{
    Rgb body = LevelColours[level];
    double cx = 24.5 + sway, cy = 25;
    octagon(c, cx, cy, 10.0, scale(body, 0.5));
    octagon(c, cx - 0.4, cy - 0.5, 8.8, body);
    octagon(c, cx - 2.0, cy - 2.4, 4.2, mix(body, WHITE, 0.4));
    // Dark dome with a red eye slit looking ahead.
    fill_circle(c, cx, cy - 1.5, 5.2, DOME);
    fill_circle(c, cx - 1.2, cy - 2.8, 1.7, rgb(84, 80, 104));
    int ex = static_cast<int>(std::floor(cx));
    int ey = static_cast<int>(cy);
    fill_rect(c, ex - 4, ey - 6, ex + 3, ey - 5, rgb(255, 60, 40));
    fill_rect(c, ex - 2, ey - 6, ex + 1, ey - 6, rgb(255, 200, 150));
    // Rank pips on the back: one per level.
    int width = level * 3 - 1;
    int px0 = ex - width / 2;
    for (int i = 0; i < level; ++i)
        fill_rect(c, px0 + 3 * i, ey + 5, px0 + 3 * i + 1, ey + 6, PIP);
}

// Where the pips of a die's face 1..6 sit on its 3x3 grid, one bit a cell
// from the top-left, row by row.
constexpr int DieFaces[7] = {0, 0x010, 0x104, 0x111, 0x145, 0x155, 0x1c7};

// The safe colours' enemy: the level also shows as a die's face on its back,
// 2x2 pips on a dark plate, which reads at the game's own scale and needs no
// colour at all. The dome moves forward to make room for it.
void draw_safe_enemy_body(Canvas &c, int level, double sway)
{
    Rgb body = SafeLevelColours[level];
    double cx = 24.5 + sway, cy = 25;
    octagon(c, cx, cy, 10.0, scale(body, 0.5));
    octagon(c, cx - 0.4, cy - 0.5, 8.8, body);
    octagon(c, cx - 5.2, cy - 3.0, 2.4, mix(body, WHITE, 0.4));
    fill_circle(c, cx, cy - 5.6, 4.0, DOME);
    fill_circle(c, cx - 1.0, cy - 6.6, 1.3, rgb(84, 80, 104));
    int ex = static_cast<int>(std::floor(cx));
    int ey = static_cast<int>(cy);
    fill_rect(c, ex - 3, ey - 8, ex + 2, ey - 7, rgb(255, 60, 40));
    fill_rect(c, ex - 1, ey - 8, ex, ey - 8, rgb(255, 200, 150));
    // The plate: 10x10, the pips at 1, 4 and 7 px in.
    int x0 = ex - 5, y0 = ey - 1;
    fill_rect(c, x0, y0, x0 + 9, y0 + 9, DOME);
    for (int cell = 0; cell < 9; ++cell)
        if (DieFaces[level] & (1 << cell)) {
            int px = x0 + 1 + 3 * (cell % 3), py = y0 + 1 + 3 * (cell / 3);
            fill_rect(c, px, py, px + 1, py + 1, PIP);
        }
}

void draw_player_body(Canvas &c, Rgb shell, double sway)
{
    double cx = 24.5 + sway, cy = 25;
    int ix = static_cast<int>(cx), iy = static_cast<int>(cy);
    // A power pack on the back and a whip antenna: the scout's own outline.
    shaded_box(c, ix - 5, iy + 6, ix + 4, iy + 13, rgb(60, 100, 200));
    fill_rect(c, ix - 3, iy + 11, ix + 2, iy + 11, rgb(255, 220, 60));
    draw_line(c, ix + 6, iy + 6, ix + 10, iy + 16, rgb(40, 40, 50));
    fill_rect(c, ix + 10, iy + 16, ix + 11, iy + 17, rgb(255, 80, 60));
    shaded_disc(c, cx, cy, 10.2, shell);
    // Blue stripe along the spine, then the glass canopy facing ahead.
    fill_rect(c, ix - 1, iy + 2, ix, iy + 9, rgb(50, 110, 230));
    fill_circle(c, cx, cy - 2.5, 5.8, rgb(20, 50, 120));
    fill_circle(c, cx - 0.4, cy - 3.0, 4.7, rgb(50, 164, 255));
    fill_circle(c, cx - 2.0, cy - 4.8, 1.8, rgb(200, 240, 255));
    // Yellow warning lights at the back corners.
    fill_rect(c, ix - 7, iy + 5, ix - 6, iy + 6, rgb(255, 220, 60));
    fill_rect(c, ix + 5, iy + 5, ix + 6, iy + 6, rgb(255, 220, 60));
}

// One 48x48 frame: 0 standing, 1..4 walking, 5..9 the same with a hot gun.
Canvas make_robot(int level, int frame, bool safe)
{
    Canvas c = make_canvas(48, 48, MASK);
    bool hot = frame >= 5;
    int walk = frame % 5;
    double sway = walk == 1 ? -0.5 : walk == 3 ? 0.5 : 0.0;
    draw_feet(c, walk);
    Rgb body = (safe ? SafeLevelColours : LevelColours)[level];
    draw_shoulders(c, body, sway);
    draw_gun(c, GUN_LEFT_X, body, hot);
    draw_gun(c, GUN_RIGHT_X, body, hot);
    if (level == 0)
        draw_player_body(c, body, sway);
    else if (safe)
        draw_safe_enemy_body(c, level, sway);
    else
        draw_enemy_body(c, level, sway);
    outline(c, INK);
    for (Rgb &p : c.px)
        if (p != MASK)
            p = not_mask(p);
    return c;
}

// A safe-colours shot: an enemy's a star of as many points as its level plus
// two, the player's a round bolt, each in its colour with a dark outline, so
// that the shape tells the shooter's level as well as the colour does.
Canvas make_safe_shot(int level)
{
    Canvas f = make_canvas(LASER_FRAME_SIZE, LASER_FRAME_SIZE, MASK);
    if (level == 0) {
        fill_circle(f, 8, 8, 4.6, SAFE_PLAYER_SHOT);
    } else {
        Rgb colour = SafeLevelColours[level];
        const int points = level + 2;
        double xs[16], ys[16];
        for (int i = 0; i < 2 * points; ++i) {
            double a = i * 3.14159265358979 / points - 3.14159265358979 / 2;
            double r = (i % 2 == 0) ? 6.8 : 3.0;
            xs[i] = 8 + r * std::cos(a);
            ys[i] = 8 + r * std::sin(a);
        }
        fill_polygon(f, xs, ys, 2 * points, colour);
    }
    fill_circle(f, 8, 8, 1.6, WHITE);
    outline(f, INK);
    for (Rgb &p : f.px)
        if (p != MASK)
            p = not_mask(p);
    return f;
}

}  // namespace

Canvas make_robot_sheet(bool safe)
{
    Canvas sheet = make_canvas(ROBOT_FRAMES_PER_ROW * ROBOT_FRAME_SIZE, ROBOT_LEVELS * ROBOT_FRAME_SIZE, MASK);
    for (int level = 0; level < ROBOT_LEVELS; ++level)
        for (int frame = 0; frame < 10; ++frame)
            paste(sheet, make_robot(level, frame, safe), frame * ROBOT_FRAME_SIZE, level * ROBOT_FRAME_SIZE);
    return sheet;
}

Canvas make_laser_sheet(bool safe)
{
    Canvas sheet = make_canvas(ROBOT_LEVELS * LASER_FRAME_SIZE, LASER_FRAME_SIZE, MASK);
    for (int level = 0; level < ROBOT_LEVELS; ++level) {
        if (safe) {
            paste(sheet, make_safe_shot(level), level * LASER_FRAME_SIZE, 0);
            continue;
        }
        Canvas f = make_canvas(LASER_FRAME_SIZE, LASER_FRAME_SIZE, MASK);
        Rgb colour = level == 0 ? PLAYER_SHOT : LevelColours[level];
        // A four-pointed star: it spins in flight, so it reads from every side.
        double xs[8], ys[8];
        for (int i = 0; i < 8; ++i) {
            double a = i * 3.14159265358979 / 4 - 3.14159265358979 / 2;
            double r = (i % 2 == 0) ? 7.4 : 2.6;
            xs[i] = 8 + r * std::cos(a);
            ys[i] = 8 + r * std::sin(a);
        }
        fill_polygon(f, xs, ys, 8, scale(colour, 0.75));
        fill_circle(f, 8, 8, 3.6, colour);
        fill_circle(f, 8, 8, 2.2, mix(colour, WHITE, 0.35));
        fill_circle(f, 8, 8, 1.0, WHITE);
        for (Rgb &p : f.px)
            if (p != MASK)
                p = not_mask(p);
        paste(sheet, f, level * LASER_FRAME_SIZE, 0);
    }
    return sheet;
}

Canvas make_splash()
{
    Canvas c = make_canvas(16, 16, MASK);
    // Sparks thrown out in eight directions around a hot core.
    for (int i = 0; i < 8; ++i) {
        double a = i * 3.14159265358979 / 4 + 0.3;
        double len = (i % 2) ? 5.5 : 7.3;
        int x1 = static_cast<int>(std::lround(8 + len * std::cos(a)));
        int y1 = static_cast<int>(std::lround(8 + len * std::sin(a)));
        draw_line(c, 8, 8, x1, y1, rgb(255, 140, 40));
        put(c, x1, y1, rgb(255, 230, 120));
    }
    fill_circle(c, 8, 8, 4.0, rgb(255, 110, 30));
    fill_circle(c, 8, 8, 2.8, rgb(255, 210, 80));
    fill_circle(c, 8, 8, 1.5, WHITE);
    return c;
}

Canvas make_life()
{
    Canvas c = make_canvas(32, 32, MASK);
    // A green energy cell with a white cross: what the player walks into to heal.
    fill_circle(c, 16, 16, 12.5, rgb(20, 90, 40));
    fill_circle(c, 15.6, 15.5, 11.2, rgb(60, 200, 90));
    fill_circle(c, 15.0, 14.8, 8.8, rgb(110, 236, 130));
    fill_circle(c, 11.5, 10.5, 3.4, rgb(210, 255, 214));
    fill_rect(c, 14, 8, 17, 23, rgb(20, 90, 40));
    fill_rect(c, 8, 14, 23, 17, rgb(20, 90, 40));
    fill_rect(c, 15, 9, 16, 22, WHITE);
    fill_rect(c, 9, 15, 22, 16, WHITE);
    outline(c, INK);
    return c;
}

// A tall cut gem about (16, 16) of a 32x32 picture, `size` times full size:
// left facets lit, right facets in shade, a bright table.
static void draw_gem(Canvas &c, double size)
{
    auto poly = [&c, size](std::initializer_list<double> xy, Rgb colour) {
        double xs[8], ys[8];
        int n = 0;
        for (auto it = xy.begin(); it != xy.end() && n < 8; it += 2, ++n) {
            xs[n] = 16 + (*it - 16) * size;
            ys[n] = 16 + (*(it + 1) - 16) * size;
        }
        fill_polygon(c, xs, ys, n, colour);
    };
    poly({16, 2, 25, 9, 27, 19, 16, 30, 5, 19, 7, 9}, rgb(40, 90, 200));
    poly({16, 2, 16, 30, 7, 19, 5, 19, 7, 9}, rgb(110, 200, 255));
    poly({16, 6, 21, 13, 16, 22, 11, 13}, rgb(190, 240, 255));
    poly({16, 22, 25, 13, 27, 19, 16, 30}, rgb(70, 60, 190));
    auto at = [size](double v) { return static_cast<int>(std::lround(16 + (v - 16) * size)); };
    draw_line(c, at(11), at(13), at(16), at(7), WHITE);
}

Canvas make_crystal()
{
    Canvas c = make_canvas(32, 32, MASK);
    draw_gem(c, 1.0);
    // Sparkle off the top-left.
    draw_line(c, 6, 2, 6, 6, WHITE);
    draw_line(c, 4, 4, 8, 4, WHITE);
    outline(c, INK);
    return c;
}

Canvas make_jelly(bool full)
{
    // Both bars share one outline, so the game can join them at any column.
    Canvas c = make_canvas(64, 16, MASK);
    Rgb dark = full ? rgb(20, 110, 60) : rgb(60, 62, 66);
    Rgb mid = full ? rgb(60, 210, 110) : rgb(116, 118, 124);
    Rgb light = full ? rgb(170, 255, 190) : rgb(184, 186, 192);
    for (int y = 1; y <= 14; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rounded ends: rows near the top and bottom start further in.
            int inset = (y == 1 || y == 14) ? 3 : (y == 2 || y == 13) ? 1 : 0;
            if (x < inset || x > 63 - inset)
                continue;
            Rgb p = mix(mid, dark, (y - 4) / 10.0);
            if (y <= 4)
                p = mix(light, mid, (y - 2) / 3.0);
            if (y == 1 || y == 14 || x == inset || x == 63 - inset)
                p = INK;
            put(c, x, y, p);
        }
    // A shine along the top and a notch every eight units of energy.
    for (int x = 4; x < 60; ++x)
        put(c, x, 3, mix(light, WHITE, 0.5));
    for (int x = 8; x < 64; x += 8)
        for (int y = 5; y <= 12; ++y)
            put(c, x, y, scale(get(c, x, y), 0.72));
    return c;
}

Canvas make_icon()
{
    Canvas c = make_canvas(32, 32, MASK);
    // The crystal on a round red-brown badge: the game's goal as its face.
    fill_circle(c, 16, 16, 15.6, rgb(60, 26, 18));
    fill_circle(c, 16, 16, 14.4, rgb(158, 74, 42));
    fill_circle(c, 16, 16, 12.2, rgb(34, 26, 30));
    draw_gem(c, 0.72);
    put(c, 8, 7, WHITE);
    put(c, 7, 8, WHITE);
    put(c, 9, 8, WHITE);
    put(c, 8, 9, WHITE);
    put(c, 8, 8, WHITE);
    return c;
}
