// Drawing primitives, the block font and the file writers of the generator.
#include "canvas.h"

#include "bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

// Shapes reach a Canvas through put, which drops out-of-range writes, so they need no clipping of
// their own, and MASK stands for a pixel that is not drawn. Text is built from fill_rect blocks.
// The noise functions work on integer arithmetic from a given seed, so equal seeds repeat equal
// values. A finished canvas goes to one of the encoders, which return the complete file as a
// string, and write_bytes puts that string on disk. The PNG path is the longest: raw rows, then
// deflate_fixed through BitWriter, then checksummed chunks.
Rgb mix(Rgb a, Rgb b, double t)
{
    // Without the clamp a t outside 0..1 could push a channel past 0..255, and rgb() would wrap
    // it.
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return rgb(lerp(red_of(a), red_of(b)), lerp(green_of(a), green_of(b)), lerp(blue_of(a), blue_of(b)));
}

Rgb scale(Rgb c, double f)
{
    // The clamp must come before rgb(), which keeps only the low 8 bits: 200 * 1.5 = 300 would
    // otherwise turn into 44 instead of 255.
    auto s = [f](int v) { return std::clamp(static_cast<int>(std::lround(v * f)), 0, 255); };
    return rgb(s(red_of(c)), s(green_of(c)), s(blue_of(c)));
}

// Only green changes, from 0..15 up to 24, so MASK itself becomes 0xff18ff. Cut to five bits, 24
// is still 3 and not 0.
Rgb not_mask(Rgb c)
{
    // Anything near magenta could be read back as the mask at 15/16-bit depth.
    if (red_of(c) > 240 && green_of(c) < 16 && blue_of(c) > 240)
        return rgb(red_of(c), 24, blue_of(c));
    return c;
}

Canvas make_canvas(int w, int h, Rgb fill)
{
    Canvas c;
    c.w = w;
    c.h = h;
    // Rows are stored one after another, top row first. The cast comes before the multiplication
    // so that the product is computed as size_t, not int.
    c.px.assign(static_cast<std::size_t>(w) * h, fill);
    return c;
}

Rgb get(const Canvas &c, int x, int y)
{
    // Each axis is checked by itself: x == w with a valid y would still give an index inside px,
    // but that of the next row's first pixel. outline relies on the MASK result when it looks past
    // the edge.
    if (x < 0 || y < 0 || x >= c.w || y >= c.h)
        return MASK;
    return c.px[static_cast<std::size_t>(y) * c.w + x];
}

void put(Canvas &c, int x, int y, Rgb colour)
{
    if (x < 0 || y < 0 || x >= c.w || y >= c.h)
        return;
    c.px[static_cast<std::size_t>(y) * c.w + x] = colour;
}

void fill_rect(Canvas &c, int x0, int y0, int x1, int y1, Rgb colour)
{
    // min and max let the two corners come in any order. Equal corners fill one pixel.
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            put(c, x, y, colour);
}

void fill_ellipse(Canvas &c, double cx, double cy, double rx, double ry, Rgb colour)
{
    // Also keeps the divisions by rx and ry below from dividing by zero.
    if (rx <= 0 || ry <= 0)
        return;
    // The box is rounded outwards, so it may hold pixels outside the ellipse; the centre test
    // drops them.
    int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Pixel x has its centre at x + 0.5. With cx = 8 and rx = 8, pixels 0 and 15 both lie
            // 7.5 from the centre, so a whole-number centre gives an even, symmetric width of 16.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                put(c, x, y, colour);
        }
}

void fill_circle(Canvas &c, double cx, double cy, double r, Rgb colour)
{
    fill_ellipse(c, cx, cy, r, r, colour);
}

void draw_line(Canvas &c, int x0, int y0, int x1, int y1, Rgb colour)
{
    // Bresenham's method with dy held negative, so one error term serves all directions. From
    // (0,0) to (3,1), err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        put(c, x0, y0, colour);
        // Tested after the put, so the end point is drawn and a line of zero length gives one
        // pixel.
        if (x0 == x1 && y0 == y1)
            break;
        // Saved before either update so that both tests see the same error; when both pass, the
        // step is diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void fill_polygon(Canvas &c, const double *xs, const double *ys, int n, Rgb colour)
{
    if (n < 3)
        return;
    double ymin = ys[0], ymax = ys[0];
    for (int i = 1; i < n; ++i) {
        ymin = std::min(ymin, ys[i]);
        ymax = std::max(ymax, ys[i]);
    }
    std::vector<double> cuts;
    for (int y = static_cast<int>(std::floor(ymin)); y <= static_cast<int>(std::ceil(ymax)); ++y) {
        double sy = y + 0.5;
        cuts.clear();
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            double ya = ys[i], yb = ys[j];
            // Each edge includes its upper end and excludes its lower one. A vertex exactly on the
            // sample row is thus not counted twice where the outline passes through it, the cuts
            // come out even in number, and a horizontal edge never reaches the division by yb -
            // ya.
            if ((ya <= sy && yb > sy) || (yb <= sy && ya > sy))
                cuts.push_back(xs[i] + (sy - ya) / (yb - ya) * (xs[j] - xs[i]));
        }
        std::sort(cuts.begin(), cuts.end());
        // Sorted cuts pair up as enter and leave. A centre on the left cut is drawn and one on the
        // right cut is not, so shapes sharing an edge do not overlap: cuts 2.0 and 5.0 fill x = 2,
        // 3, 4.
        for (std::size_t k = 0; k + 1 < cuts.size(); k += 2)
            for (int x = static_cast<int>(std::ceil(cuts[k] - 0.5)); x + 0.5 < cuts[k + 1]; ++x)
                put(c, x, y, colour);
    }
}

void paste(Canvas &dst, const Canvas &src, int x, int y)
{
    for (int sy = 0; sy < src.h; ++sy)
        for (int sx = 0; sx < src.w; ++sx) {
            Rgb p = get(src, sx, sy);
            if (p != MASK)
                put(dst, x + sx, y + sy, p);
        }
}

void outline(Canvas &c, Rgb colour)
{
    // Every test reads this untouched copy, so the result does not depend on the order in which
    // pixels are visited.
    Canvas before = c;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (get(before, x, y) != MASK)
                continue;
            bool touches = false;
            static const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto &s : step) {
                // Neighbours already in `colour` do not count, so a second call with the same
                // colour adds nothing; a shape drawn in that colour gets no outline either.
                Rgb n = get(before, x + s[0], y + s[1]);
                if (n != MASK && n != colour)
                    touches = true;
            }
            if (touches)
                put(c, x, y, colour);
        }
}

Canvas enlarge(const Canvas &src, int factor)
{
    Canvas out = make_canvas(src.w * factor, src.h * factor, MASK);
    // Integer division maps each factor x factor block to one source pixel: at factor 2, (5, 3)
    // reads (2, 1).
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            put(out, x, y, get(src, x / factor, y / factor));
    return out;
}

// ---------------------------------------------------------------------------
// Block font: 5 columns x 7 rows per glyph, '#' set.
// ---------------------------------------------------------------------------

struct Glyph {
    char ch;
    // Each row needs five characters, because draw_text reads columns 0 to 4 without checking the
    // length.
    const char *rows[7];
};

static const Glyph FontGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "    #", "    #", "    #", "    #", "#   #", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {':', {"     ", "  #  ", "     ", "     ", "     ", "  #  ", "     "}},
    {'\'', {"  #  ", "  #  ", "     ", "     ", "     ", "     ", "     "}},
};

static const Glyph *find_glyph(char ch)
{
    for (const Glyph &g : FontGlyphs)
        if (g.ch == ch)
            return &g;
    return nullptr;  // blank
}

int text_width(const char *text, int scale)
{
    int n = 0;
    for (const char *p = text; *p; ++p)
        ++n;
    // A glyph takes 5 columns plus a gap of 1, with no gap after the last: two characters at scale
    // 2 give (12 - 1) * 2 = 22. Empty text is 0, not -scale.
    return n > 0 ? (n * 6 - 1) * scale : 0;
}

void draw_text(Canvas &c, int x, int y, const char *text, int scale, Rgb top, Rgb bottom)
{
    for (int i = 0; text[i]; ++i) {
        // A character without a glyph, such as a space or a lower-case letter, draws nothing but
        // still takes its 6 columns, since positions come from i.
        const Glyph *g = find_glyph(text[i]);
        if (!g)
            continue;
        for (int row = 0; row < 7; ++row) {
            // Rows run 0 to 6, so dividing by 6.0 gives exactly `top` on the first and `bottom` on
            // the last.
            Rgb colour = mix(top, bottom, row / 6.0);
            for (int col = 0; col < 5; ++col)
                if (g->rows[row][col] == '#')
                    fill_rect(c, x + (i * 6 + col) * scale, y + row * scale, x + (i * 6 + col) * scale + scale - 1,
                              y + row * scale + scale - 1, colour);
        }
    }
}

// ---------------------------------------------------------------------------
// Fixed-seed noise
// ---------------------------------------------------------------------------

Noise make_noise(std::uint32_t seed)
{
    // Zero must be replaced: shifts and xors of zero stay zero, so the generator would return 0
    // for ever.
    return Noise{seed ? seed : 0x9e3779b9u};
}

std::uint32_t next_u32(Noise &n)
{
    // Each call moves the shared state on, so adding or dropping a call changes every later number
    // drawn from the same Noise.
    std::uint32_t x = n.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    n.state = x;
    return x;
}

double next_unit(Noise &n)
{
    // The upper 24 bits over 2^24 fit a double exactly, and the largest result, 16777215 /
    // 16777216, stays below 1.
    return (next_u32(n) >> 8) / 16777216.0;
}

// A hash instead of a running generator: a grid corner's value depends only on seed, x and y, so
// neighbouring cells agree on the corners they share, whatever the order of calls.
static double lattice_value(std::uint32_t seed, int x, int y)
{
    std::uint32_t h =
        seed ^ (static_cast<std::uint32_t>(x) * 0x27d4eb2du) ^ (static_cast<std::uint32_t>(y) * 0x165667b1u);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (h >> 8) / 16777216.0;
}

double tiled_noise(std::uint32_t seed, double x, double y, int cell, int period)
{
    double gx = x / cell, gy = y / cell;
    // floor, not truncation, keeps the fractions in 0..1 for negative input: x = -3 with cell 8
    // gives gx = -0.375, ix = -1 and fx = 0.625.
    int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
    double fx = gx - ix, fy = gy - iy;
    // % keeps the sign of v, hence the second step: with period 4, -1 becomes -1 + 4 = 3. `period`
    // must be positive.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    // The curve is flat at 0 and 1, so slopes meet at cell borders without a visible crease.
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    double a = lattice_value(seed, wrap(ix), wrap(iy));
    // ix + 1 is wrapped too, so the last cell blends into cell 0 and the pattern repeats
    // seamlessly every cell * period pixels.
    double b = lattice_value(seed, wrap(ix + 1), wrap(iy));
    double c = lattice_value(seed, wrap(ix), wrap(iy + 1));
    double d = lattice_value(seed, wrap(ix + 1), wrap(iy + 1));
    double sx = smooth(fx), sy = smooth(fy);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------

std::string bmp_bytes(const Canvas &c)
{
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels are 15 bytes, stored as 16.
    int stride = (c.w * 3 + 3) & ~3;
    std::uint32_t data_size = static_cast<std::uint32_t>(stride) * c.h;
    std::string s = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header.
    put_le(s, 54 + data_size, 4);
    put_le(s, 0, 4);
    put_le(s, 54, 4);  // pixel data offset
    put_le(s, 40, 4);  // BITMAPINFOHEADER
    put_le(s, c.w, 4);
    put_le(s, c.h, 4);  // positive: bottom-up rows
    put_le(s, 1, 2);    // planes
    put_le(s, 24, 2);   // bits per pixel
    put_le(s, 0, 4);    // BI_RGB
    put_le(s, data_size, 4);
    put_le(s, 2835, 4);  // 72 dpi
    put_le(s, 2835, 4);
    // Colours used and important colours: zero, as 24-bit pixels need no palette.
    put_le(s, 0, 4);
    put_le(s, 0, 4);
    for (int y = c.h - 1; y >= 0; --y) {
        for (int x = 0; x < c.w; ++x) {
            Rgb p = get(c, x, y);
            // BMP stores the channels as blue, green, red.
            s += static_cast<char>(blue_of(p));
            s += static_cast<char>(green_of(p));
            s += static_cast<char>(red_of(p));
        }
        for (int pad = c.w * 3; pad < stride; ++pad)
            s += '\0';
    }
    return s;
}

std::string xpm_source(const Canvas &c, const char *name)
{
    // Two characters per pixel from this alphabet cover any colour count we draw.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";
    // sizeof counts the closing zero byte, hence the - 1. The 64 characters give 64 * 64 = 4096
    // distinct codes; beyond that, codes would repeat.
    const int base = sizeof alphabet - 1;
    std::map<Rgb, std::string> codes;
    for (Rgb p : c.px)
        if (!codes.count(p)) {
            // Read before the insertion below changes the size. Colour number 70 gets alphabet[1]
            // and alphabet[6], "bg".
            int n = static_cast<int>(codes.size());
            codes[p] = std::string(1, alphabet[(n / base) % base]) + alphabet[n % base];
        }
    // Only lines of bounded length are formatted here; the name and the pixel rows are appended
    // straight to `s`.
    char line[128];
    std::string s = "// Generated by tools/datagen: the window icon, drawn from icon.bmp's art.\n";
    s += std::string("char *") + name + "[] = {\n";
    // XPM's first string: width, height, number of colours, characters per pixel.
    std::snprintf(line, sizeof line, "    (char *)\"%d %d %d 2\",\n", c.w, c.h, static_cast<int>(codes.size()));
    s += line;
    for (const auto &entry : codes) {
        if (entry.first == MASK)
            std::snprintf(line, sizeof line, "    (char *)\"%s c None\",\n", entry.second.c_str());
        else
            std::snprintf(line, sizeof line, "    (char *)\"%s c #%06X\",\n", entry.second.c_str(),
                          static_cast<unsigned>(entry.first));
        s += line;
    }
    for (int y = 0; y < c.h; ++y) {
        s += "    (char *)\"";
        for (int x = 0; x < c.w; ++x)
            s += codes[get(c, x, y)];
        s += "\",\n";
    }
    s += "    nullptr};\n";
    return s;
}

// PNG: 8-bit RGBA in one zlib stream of fixed-Huffman deflate. The only copies
// looked for are of the pixel to the left and of the same place one row up,
// which is what flat and enlarged pixel art repeats; no compression library needed.
namespace {

std::uint32_t crc32_of(const std::string &bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (char ch : bytes) {
        // The cast stops a negative char from being sign-extended into the upper bits of crc.
        crc ^= static_cast<unsigned char>(ch);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, which applies
        // the polynomial without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

std::uint32_t adler32_of(const std::string &bytes)
{
    // Both sums are kept below 65521, so b fits the upper 16 bits of the result and a the lower.
    std::uint32_t a = 1, b = 0;
    for (char ch : bytes) {
        a = (a + static_cast<unsigned char>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Deflate packs values from the least significant bit up, but Huffman codes
// from their most significant bit.
struct BitWriter {
    std::string out;
    // Bits waiting for a full byte, filled from the lowest up; `used` counts them and is 0..7
    // between calls.
    unsigned acc = 0;
    int used = 0;

    void bits(unsigned value, int n)
    {
        // After bits(1, 1) and bits(1, 2), acc holds binary 011 and used is 3.
        for (int i = 0; i < n; ++i) {
            acc |= ((value >> i) & 1u) << used;
            if (++used == 8) {
                out += static_cast<char>(acc);
                acc = 0;
                used = 0;
            }
        }
    }
    void code(unsigned value, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bits((value >> i) & 1u, 1);
    }
    void flush()
    {
        // The last byte's unused high bits stay zero. With nothing pending no byte is added.
        if (used > 0)
            out += static_cast<char>(acc);
        acc = 0;
        used = 0;
    }
};

// A literal/length symbol (0..285) in the fixed code of RFC 1951, 3.2.6.
void put_symbol(BitWriter &w, int symbol)
{
    // Codes are 7 to 9 bits long: 65 is sent as 0x71 in 8 bits, 200 as 0x1c8 in 9, and 256 as
    // seven zero bits.
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xc0 + symbol - 280, 8);
}

// Entry l is the shortest length of symbol 257 + l; LengthExtra gives how many raw bits follow to
// add to it.
const int LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                              193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Copy `length` (3..258) bytes from `distance` (1..32768) bytes back.
void put_copy(BitWriter &w, int length, int distance)
{
    // Searching down from the end finds the largest base that fits: length 20 gives l = 12, symbol
    // 269, then 20 - 19 = 1 in 2 bits. Length 258 gets the last symbol and no extra bits. A length
    // below 3 would run off the table's start.
    int l = 28;
    while (LengthBase[l] > length)
        --l;
    put_symbol(w, 257 + l);
    w.bits(length - LengthBase[l], LengthExtra[l]);
    int d = 29;
    while (DistanceBase[d] > distance)
        --d;
    // Fixed distance codes are all 5 bits long. Distance 129, one row of a 32-pixel image, is code
    // 14 with six zero bits.
    w.code(d, 5);
    w.bits(distance - DistanceBase[d], DistanceExtra[d]);
}

std::string deflate_fixed(const std::string &data, int pixel_bytes, int row_bytes)
{
    BitWriter w;
    w.bits(1, 1);  // the last block
    w.bits(1, 2);  // fixed Huffman codes
    std::size_t i = 0;
    while (i < data.size()) {
        int best = 0, best_distance = 0;
        for (int distance : {pixel_bytes, row_bytes}) {
            // A copy cannot reach back before the start of the data, so the first row can only use
            // the pixel distance.
            if (i < static_cast<std::size_t>(distance))
                continue;
            int len = 0;
            // A match may run past its own distance: the decoder copies byte by byte, so a run of
            // equal pixels becomes one pixel in literals and copies from 4 bytes back.
            while (len < 258 && i + len < data.size() && data[i + len] == data[i + len - distance])
                ++len;
            // On a tie the pixel distance wins, being tried first.
            if (len > best) {
                best = len;
                best_distance = distance;
            }
        }
        // Deflate has no code for copies shorter than 3 bytes.
        if (best >= 3) {
            put_copy(w, best, best_distance);
            i += best;
        } else {
            put_symbol(w, static_cast<unsigned char>(data[i]));
            ++i;
        }
    }
    put_symbol(w, 256);  // end of block
    w.flush();
    return w.out;
}

void put_chunk(std::string &png, const char *type, const std::string &data)
{
    // The checksum covers type and data, while the length field counts the data alone.
    std::string body = std::string(type, 4) + data;
    put_be(png, static_cast<std::uint32_t>(data.size()), 4);
    png += body;
    put_be(png, crc32_of(body), 4);
}

}  // namespace

std::string png_bytes(const Canvas &c)
{
    // One filter byte plus four bytes per pixel. This is also a copy distance, so it must stay
    // within 32768, which allows widths up to 8191.
    const int row_bytes = 1 + 4 * c.w;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(row_bytes) * c.h);
    for (int y = 0; y < c.h; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < c.w; ++x) {
            Rgb p = get(c, x, y);
            // Mask pixels become four zero bytes, so their magenta does not reach the PNG.
            bool clear = p == MASK;
            raw += static_cast<char>(clear ? 0 : red_of(p));
            raw += static_cast<char>(clear ? 0 : green_of(p));
            raw += static_cast<char>(clear ? 0 : blue_of(p));
            raw += static_cast<char>(clear ? 0 : 255);
        }
    }
    std::string header;
    put_be(header, c.w, 4);
    put_be(header, c.h, 4);
    // The explicit length is needed because the literal holds zero bytes; without it the string
    // would end after two.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter choice, no interlace
    std::string zlib = "\x78\x01";                     // deflate, 32 KiB window, no dictionary
    zlib += deflate_fixed(raw, 4, row_bytes);
    // Adler-32 is taken over the uncompressed rows, unlike the chunk CRC, which covers the
    // compressed bytes.
    put_be(zlib, adler32_of(raw), 4);

    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib);
    put_chunk(png, "IEND", "");
    return png;
}

int write_bytes(const std::string &path, const std::string &bytes)
{
    // Binary mode, so that no newline translation alters the bytes; an existing file is replaced.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may only reach the disk here, so a failed close counts as a failed write. The
    // close also runs after a short write, to release the handle.
    if (std::fclose(f) != 0)
        ok = false;
    return ok ? 0 : -1;
}
