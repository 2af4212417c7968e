// Full pictures: the title (behind the intro and the menu) and the two banners
// shown over the frozen game.
#include "datagen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int TITLE_W = 320;
constexpr int TITLE_H = 240;
constexpr int HORIZON_Y = 150;

// Text with a dark two-pixel outline and a drop shadow, ready to paste.
Canvas outlined_text(const char *text, int scale_factor, Rgb top, Rgb bottom, Rgb edge)
{
    int w = text_width(text, scale_factor), h = 7 * scale_factor;
    Canvas c = make_canvas(w + 6, h + 6, MASK);
    draw_text(c, 2, 2, text, scale_factor, top, bottom);
    outline(c, edge);
    Canvas shadowed = make_canvas(c.w, c.h, MASK);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (get(c, x - 1, y - 1) != MASK)
                put(shadowed, x, y, scale(edge, 0.5));
    paste(shadowed, c, 0, 0);
    return shadowed;
}

// A ridge line across the picture: height in pixels above `base` at column x.
double ridge(std::uint32_t seed, int x, double base, double amplitude)
{
    double h = 0, a = amplitude, cell = 64;
    for (int octave = 0; octave < 4; ++octave) {
        h += a * tiled_noise(seed + octave, x, 0.0, static_cast<int>(cell), 64);
        a *= 0.5;
        cell /= 2;
    }
    return base - h;
}

void draw_sky(Canvas &c)
{
    const Rgb top = rgb(8, 6, 22), middle = rgb(52, 20, 44), low = rgb(156, 66, 42);
    for (int y = 0; y < HORIZON_Y; ++y) {
        double t = y / double(HORIZON_Y);
        Rgb row = t < 0.7 ? mix(top, middle, t / 0.7) : mix(middle, low, (t - 0.7) / 0.3);
        fill_rect(c, 0, y, TITLE_W - 1, y, row);
    }
    Noise n = make_noise(0x5eedu);
    for (int i = 0; i < 150; ++i) {
        int x = static_cast<int>(next_unit(n) * TITLE_W);
        int y = static_cast<int>(next_unit(n) * next_unit(n) * 120);
        double b = next_unit(n);
        Rgb star = mix(get(c, x, y), rgb(255, 244, 230), 0.35 + 0.65 * b);
        put(c, x, y, star);
        if (b > 0.93) {
            Rgb ray = mix(get(c, x, y), star, 0.5);
            put(c, x - 1, y, ray);
            put(c, x + 1, y, ray);
            put(c, x, y - 1, ray);
            put(c, x, y + 1, ray);
        }
    }
}

void draw_moon(Canvas &c)
{
    const double cx = 268, cy = 46, r = 26;
    for (int y = static_cast<int>(cy - r); y <= cy + r; ++y)
        for (int x = static_cast<int>(cx - r); x <= cx + r; ++x) {
            double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
            double d2 = dx * dx + dy * dy;
            if (d2 > 1)
                continue;
            // Lit from the lower left, towards the planet's sun behind the hills.
            double nz = std::sqrt(1 - d2);
            double light = std::max(0.0, -0.55 * dx + 0.25 * dy + 0.8 * nz);
            double spots = tiled_noise(0xc4a7u, x, y, 5, 64);
            Rgb surface = mix(rgb(150, 120, 110), rgb(220, 190, 168), spots);
            Rgb shade = mix(rgb(30, 18, 34), surface, std::pow(light, 1.2));
            put(c, x, y, shade);
        }
    const double craters[3][3] = {{258, 38, 4.5}, {272, 58, 3.2}, {252, 54, 2.4}};
    for (const auto &cr : craters) {
        fill_circle(c, cr[0], cr[1], cr[2], scale(get(c, int(cr[0]), int(cr[1])), 0.78));
        fill_circle(c, cr[0] + 0.8, cr[1] + 0.8, cr[2] * 0.6, scale(get(c, int(cr[0]), int(cr[1])), 1.0));
    }
}

void draw_hills(Canvas &c)
{
    // Far range, then near range, each a shade lighter at its crest.
    for (int x = 0; x < TITLE_W; ++x) {
        int far_top = static_cast<int>(ridge(0x41u, x, HORIZON_Y + 14, 56));
        int near_top = static_cast<int>(ridge(0x77u, x + 300, HORIZON_Y + 34, 36));
        for (int y = far_top; y < TITLE_H; ++y)
            put(c, x, y, y < far_top + 2 ? rgb(150, 70, 52) : rgb(96, 40, 36));
        for (int y = near_top; y < TITLE_H; ++y) {
            double soil = tiled_noise(0x9a1u, x, y, 4, 128);
            Rgb base = mix(rgb(124, 56, 34), rgb(158, 76, 44), soil);
            // The ground darkens towards the bottom edge, under the name.
            double fade = std::clamp((y - 186) / 40.0, 0.0, 1.0);
            base = mix(base, rgb(34, 18, 20), fade * 0.85);
            put(c, x, y, y < near_top + 2 ? rgb(196, 112, 70) : base);
        }
    }
}

void draw_crystal_glow(Canvas &c)
{
    const double cx = 160, cy = 178;
    // A halo that lights the hills and the sky around the crystal.
    for (int y = 100; y < 235; ++y)
        for (int x = 70; x < 250; ++x) {
            double dx = (x + 0.5 - cx) / 64, dy = (y + 0.5 - cy) / 40;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d >= 1)
                continue;
            double g = (1 - d) * (1 - d);
            // Added light, so the soil under it turns bright rather than grey.
            Rgb p = get(c, x, y);
            put(c, x, y,
                rgb(std::min(255, red_of(p) + static_cast<int>(10 * g)),
                    std::min(255, green_of(p) + static_cast<int>(120 * g)),
                    std::min(255, blue_of(p) + static_cast<int>(200 * g))));
        }
    // The crater the crystal stands in.
    fill_ellipse(c, cx, cy + 16, 46, 9, rgb(60, 26, 26));
    fill_ellipse(c, cx, cy + 17, 42, 7, rgb(26, 14, 20));
    // The crystal itself, twice the size of the pick-up.
    Canvas gem = enlarge(make_crystal(), 2);
    paste(c, gem, static_cast<int>(cx) - 32, static_cast<int>(cy) - 40);
}

// A banner plate with rounded corners, a border and two lines of text.
Canvas banner(int w, int h, Rgb plate, Rgb border, const char *title, int title_scale, Rgb top, Rgb bottom,
              const char *subtitle, Rgb sub_colour)
{
    Canvas c = make_canvas(w, h, MASK);
    fill_rect(c, 2, 0, w - 3, h - 1, border);
    fill_rect(c, 0, 2, w - 1, h - 3, border);
    fill_rect(c, 1, 1, w - 2, h - 2, border);
    fill_rect(c, 2, 2, w - 3, h - 3, plate);
    fill_rect(c, 3, 3, w - 4, 3, mix(plate, border, 0.5));
    Canvas t = outlined_text(title, title_scale, top, bottom, rgb(10, 6, 10));
    paste(c, t, (w - t.w) / 2 + 1, 6);
    int sub_w = text_width(subtitle, 1);
    draw_text(c, (w - sub_w) / 2, h - 13, subtitle, 1, sub_colour, scale(sub_colour, 0.8));
    return c;
}

}  // namespace

Canvas make_title()
{
    Canvas c = make_canvas(TITLE_W, TITLE_H, 0);
    draw_sky(c);
    draw_moon(c);
    draw_hills(c);
    draw_crystal_glow(c);
    // The name along the bottom, where the menu leaves it visible.
    Canvas name = outlined_text("CRYSTALCORE", 3, rgb(230, 250, 255), rgb(90, 130, 255), rgb(8, 6, 20));
    paste(c, name, (TITLE_W - name.w) / 2, 211);
    for (Rgb &p : c.px)
        p = not_mask(p == MASK ? rgb(0, 0, 0) : p);
    return c;
}

Canvas make_gameover()
{
    return banner(200, 48, rgb(30, 12, 16), rgb(190, 40, 36), "GAME OVER", 3, rgb(255, 170, 110), rgb(220, 30, 24),
                  "YOUR ROBOT IS OUT OF ENERGY", rgb(220, 200, 200));
}

Canvas make_congrats()
{
    return banner(216, 44, rgb(10, 24, 44), rgb(70, 200, 240), "CONGRATULATIONS", 2, rgb(255, 250, 190),
                  rgb(240, 170, 30), "THE CRYSTAL CORE IS YOURS", rgb(200, 236, 255));
}
