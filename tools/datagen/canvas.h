// The generator's drawing kit: an RGB canvas with the few primitives the art
// needs, a small block font, a fixed-seed noise source, and the writers that
// turn canvases into the files the game loads (24-bit BMP, XPM source) and
// into PNG for the desktop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0xRRGGBB. MASK is the library's transparent colour for masked drawing.
using Rgb = std::uint32_t;
constexpr Rgb MASK = 0xff00ff;

constexpr Rgb rgb(int r, int g, int b)
{
    return (static_cast<Rgb>(r & 255) << 16) | (static_cast<Rgb>(g & 255) << 8) | static_cast<Rgb>(b & 255);
}
constexpr int red_of(Rgb c)
{
    return (c >> 16) & 255;
}
constexpr int green_of(Rgb c)
{
    return (c >> 8) & 255;
}
constexpr int blue_of(Rgb c)
{
    return c & 255;
}

// a + (b - a) * t per channel, t clamped to 0..1.
Rgb mix(Rgb a, Rgb b, double t);
// Multiplies every channel by `f` (clamped to 0..255).
Rgb scale(Rgb c, double f);
// Nudges a colour so it can never be taken for the mask colour.
Rgb not_mask(Rgb c);

struct Canvas {
    int w = 0;
    int h = 0;
    std::vector<Rgb> px;
};

Canvas make_canvas(int w, int h, Rgb fill);
// Out-of-range reads give MASK; out-of-range writes are dropped.
Rgb get(const Canvas &c, int x, int y);
void put(Canvas &c, int x, int y, Rgb colour);
void fill_rect(Canvas &c, int x0, int y0, int x1, int y1, Rgb colour);  // corners included
// Every pixel whose centre lies within the ellipse about (cx, cy).
void fill_ellipse(Canvas &c, double cx, double cy, double rx, double ry, Rgb colour);
void fill_circle(Canvas &c, double cx, double cy, double r, Rgb colour);
void draw_line(Canvas &c, int x0, int y0, int x1, int y1, Rgb colour);
// Even-odd fill of the polygon through `n` points (xs[i], ys[i]), sampled at pixel centres.
void fill_polygon(Canvas &c, const double *xs, const double *ys, int n, Rgb colour);
// Copies every non-mask pixel of `src` with its top-left corner at (x, y).
void paste(Canvas &dst, const Canvas &src, int x, int y);
// Surrounds every drawn (non-mask) region with a one-pixel outline in `colour`,
// on the mask pixels that touch it (4-neighbourhood).
void outline(Canvas &c, Rgb colour);
// Nearest-neighbour enlargement by a whole factor.
Canvas enlarge(const Canvas &src, int factor);

// Text in the generator's own 5x7 capitals font (A-Z, 0-9, a little punctuation).
// Each font pixel becomes a `scale` x `scale` block; glyphs advance 6 * scale.
int text_width(const char *text, int scale);
// Draws `text` with its top-left at (x, y); `top` and `bottom` shade it from
// its first to its last row.
void draw_text(Canvas &c, int x, int y, const char *text, int scale, Rgb top, Rgb bottom);

// A small xorshift generator with a fixed seed: the same numbers on every build,
// independent of the C library's rand().
struct Noise {
    std::uint32_t state;
};
Noise make_noise(std::uint32_t seed);
std::uint32_t next_u32(Noise &n);
double next_unit(Noise &n);  // 0 <= value < 1

// Smooth value noise on a wrapping grid of `period` x `period` cells of
// `cell` pixels; returns 0..1. The same (seed, x, y) always gives the same value.
double tiled_noise(std::uint32_t seed, double x, double y, int cell, int period);

// Uncompressed 24-bit BMP bytes, rows bottom-up, as the library's loader reads them.
std::string bmp_bytes(const Canvas &c);
// C++ source defining `char *<name>[]`, the canvas as an XPM image in which the
// mask colour is transparent ("None").
std::string xpm_source(const Canvas &c, const char *name);

// PNG bytes, 8-bit RGBA, in which the mask colour is fully transparent: the
// icon for the desktop's icon theme.
std::string png_bytes(const Canvas &c);

// Writes `bytes` to `path`; returns 0, or -1 on failure.
int write_bytes(const std::string &path, const std::string &bytes);
