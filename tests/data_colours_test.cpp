// The colours that tell the robots' levels, their shots and the minimap's
// pick-ups apart, measured as eyes with each common colour blindness see them:
// every pair is simulated (Machado, Oliveira and Fernandes 2009, at full
// severity) for protanopes, deuteranopes and tritanopes, and told apart by the
// CIEDE2000 difference. The safe colours must keep every pair that must be
// told apart 12 apart for every eye, and a pick-up 20 from the soil around it;
// the standard colours are measured and reported, never held to it.
//
// What is measured is what the game shows: the colours are read from the
// generated sheets and from minimaps drawn by the renderer.
//
// - A level's colour is the paint of its robot's body: the most frequent
//   colour of its standing frame among those no other level's standing frame
//   has. The outline, the metal of feet and guns, the dome and the marks on
//   the back are shared by several levels and so left out; what is left and
//   most frequent is the body's (and the gun stripes') flat paint, not its rim,
//   highlight or shoulders, which are darker or lighter shades of it.
// - A shot's colour is, the same way, the most frequent colour of its frame
//   among those no other frame of its sheet has (the white core and the dark
//   outline are shared).
// - The minimap's colours are the pixels drawn for a pick-up's cell, a soil
//   cell and the crystal's cross.
#include "actors/actors.h"
#include "render/render.h"
#include "shell/display.h"
#include "support/headless.h"
#include "world/world.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double PAIR_BOUND = 12.0;
constexpr double PICK_UP_ON_SOIL_BOUND = 20.0;

struct Colour {
    int r, g, b;
    bool operator<(const Colour &o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
    bool operator==(const Colour &o) const { return r == o.r && g == o.g && b == o.b; }
};

enum Vision { NORMAL, PROTAN, DEUTAN, TRITAN, VISIONS };
const char *const VisionNames[VISIONS] = {"normal", "protan", "deutan", "tritan"};

// The simulation's matrices at severity 1.0, applied to linear RGB.
constexpr double Machado[VISIONS][3][3] = {
    {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
};

struct Lab {
    double L, a, b;
};

double linear(int v)
{
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// CIELAB (D65) of `c` as `vision` sees it.
Lab lab_of(const Colour &c, Vision vision)
{
    const double in[3] = {linear(c.r), linear(c.g), linear(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int j = 0; j < 3; ++j)
            v += Machado[vision][i][j] * in[j];
        rgb[i] = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
    }
    const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double degrees(double radians)
{
    return radians * 180.0 / PI;
}
double radians(double degrees)
{
    return degrees * PI / 180.0;
}

// CIEDE2000, as Sharma, Wu and Dalal (2005) set it out.
double ciede2000(const Lab &one, const Lab &two)
{
    const double c1 = std::hypot(one.a, one.b), c2 = std::hypot(two.a, two.b);
    const double c_mean7 = std::pow((c1 + c2) / 2.0, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(c_mean7 / (c_mean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * one.a, a2 = (1.0 + g) * two.a;
    const double cp1 = std::hypot(a1, one.b), cp2 = std::hypot(a2, two.b);
    auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0)
            return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);

    const double dl = two.L - one.L, dc = cp2 - cp1;
    double dh = 0.0;
    if (cp1 * cp2 != 0.0) {
        dh = h2 - h1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dhh = 2.0 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2.0));

    const double l_mean = (one.L + two.L) / 2.0, cp_mean = (cp1 + cp2) / 2.0;
    double h_mean = h1 + h2;
    if (cp1 * cp2 != 0.0) {
        if (std::fabs(h1 - h2) <= 180.0)
            h_mean = (h1 + h2) / 2.0;
        else
            h_mean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(radians(h_mean - 30.0)) + 0.24 * std::cos(radians(2.0 * h_mean)) +
                     0.32 * std::cos(radians(3.0 * h_mean + 6.0)) - 0.20 * std::cos(radians(4.0 * h_mean - 63.0));
    const double d_theta = 30.0 * std::exp(-std::pow((h_mean - 275.0) / 25.0, 2.0));
    const double cp_mean7 = std::pow(cp_mean, 7.0);
    const double rc = 2.0 * std::sqrt(cp_mean7 / (cp_mean7 + std::pow(25.0, 7.0)));
    const double sl = 1.0 + 0.015 * std::pow(l_mean - 50.0, 2.0) / std::sqrt(20.0 + std::pow(l_mean - 50.0, 2.0));
    const double sc = 1.0 + 0.045 * cp_mean;
    const double sh = 1.0 + 0.015 * cp_mean * t;
    const double rt = -std::sin(radians(2.0 * d_theta)) * rc;
    const double tl = dl / sl, tc = dc / sc, th = dhh / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

double difference(const Colour &one, const Colour &two, Vision vision)
{
    return ciede2000(lab_of(one, vision), lab_of(two, vision));
}

// Published pairs with their CIEDE2000 differences (Sharma, Wu and Dalal,
// table 1), among them the hue wrap and the neutral cases that a careless
// implementation gets wrong.
TEST(ColourDifference, MatchesThePublishedTestPairs)
{
    struct Case {
        Lab one, two;
        double expected;
    };
    const Case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0011}, 7.2195},
        {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(ciede2000(c.one, c.two), c.expected, 5e-5) << c.one.L << " " << c.one.a << " " << c.one.b;
        EXPECT_NEAR(ciede2000(c.two, c.one), c.expected, 5e-5) << "the difference is symmetric";
    }
}

// ---------------------------------------------------------------------------
// The colours as the game shows them
// ---------------------------------------------------------------------------

Colour colour_at(BITMAP *bmp, int x, int y)
{
    const int p = getpixel(bmp, x, y);
    return {getr32(p), getg32(p), getb32(p)};
}

BITMAP *load_run_image(const char *name)
{
    start_headless_allegro(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    return load_bitmap((std::string(RUN_DIR) + "/" + name).c_str(), nullptr);
}

// For each of `count` square frames of `size`, frame f at (f * dx, f * dy),
// the most frequent colour among those no other of the frames holds.
std::vector<Colour> own_colours(BITMAP *sheet, int count, int dx, int dy, int size)
{
    std::vector<std::map<Colour, int>> counts(count);
    std::map<Colour, int> frames_holding;
    const int mask = bitmap_mask_color(sheet);
    for (int f = 0; f < count; ++f) {
        for (int y = f * dy; y < f * dy + size; ++y)
            for (int x = f * dx; x < f * dx + size; ++x)
                if (getpixel(sheet, x, y) != mask)
                    ++counts[f][colour_at(sheet, x, y)];
        for (const auto &entry : counts[f])
            ++frames_holding[entry.first];
    }
    std::vector<Colour> own(count, Colour{-1, -1, -1});
    for (int f = 0; f < count; ++f) {
        int best = 0;
        for (const auto &entry : counts[f])
            if (frames_holding[entry.first] == 1 && entry.second > best) {
                best = entry.second;
                own[f] = entry.first;
            }
    }
    return own;
}

struct Palette {
    std::vector<Colour> levels, shots;
    Colour soil, pick_up, crystal_yellow, crystal_white;
};

// The minimap's window pixel under the marker, with the player standing in
// world cell (cx, cy), unturned.
Colour minimap_cell(int cx, int cy)
{
    Actors[PLAYER_SLOT].x = static_cast<float>(CELL_SIZE * cx) + 16.0f;  // the cell's middle
    Actors[PLAYER_SLOT].y = static_cast<float>(CELL_SIZE * cy) + 16.0f;
    Camera.angle = 0.0f;
    clear_to_color(BackBuffer, makecol(0, 0, 0));
    draw_minimap();
    return colour_at(BackBuffer, 32, 32);
}

// The minimap's soil, pick-up and crystal colours, drawn from a world of a
// fixed seed.
void read_minimap(bool safe, Palette *p)
{
    start_headless_renderer();
    ASSERT_EQ(create_minimap_image(), 0);
    seed_simulation(7);
    new_world();
    int pick_up[2] = {-1, -1}, soil[2] = {-1, -1}, crystal[2] = {-1, -1};
    for (int cy = 0; cy < WORLD_CELLS_Y; ++cy)
        for (int cx = 0; cx < WORLD_CELLS_X; ++cx) {
            const MapCell &m = map_at(2 * cy, cx);
            int *found = m.item == ITEM_ENERGY ? pick_up : m.item == ITEM_CRYSTAL ? crystal : nullptr;
            if (m.item == 0 && m.terrain == TERRAIN_SOIL)
                found = soil;
            if (found && found[0] < 0)
                found[0] = cx, found[1] = cy;
        }
    ASSERT_GE(pick_up[0], 0);
    ASSERT_GE(soil[0], 0);
    ASSERT_GE(crystal[0], 0);
    set_view_options({false, false, safe});
    p->pick_up = minimap_cell(pick_up[0], pick_up[1]);
    p->soil = minimap_cell(soil[0], soil[1]);
    p->crystal_white = minimap_cell(crystal[0], crystal[1]);
    p->crystal_yellow = colour_at(BackBuffer, 33, 32);
    set_view_options({});
}

void read_palette(const char *robots, const char *lasers, bool safe, Palette *p)
{
    BITMAP *robot_sheet = load_run_image(robots);
    BITMAP *laser_sheet = load_run_image(lasers);
    ASSERT_NE(robot_sheet, nullptr) << robots;
    ASSERT_NE(laser_sheet, nullptr) << lasers;
    p->levels = own_colours(robot_sheet, ROBOT_LEVELS, 0, ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE);
    p->shots = own_colours(laser_sheet, ROBOT_LEVELS, LASER_FRAME_SIZE, 0, LASER_FRAME_SIZE);
    destroy_bitmap(robot_sheet);
    destroy_bitmap(laser_sheet);
    for (int level = 0; level < ROBOT_LEVELS; ++level) {
        ASSERT_GE(p->levels[level].r, 0) << robots << " level " << level << " has no colour of its own";
        ASSERT_GE(p->shots[level].r, 0) << lasers << " frame " << level << " has no colour of its own";
    }
    read_minimap(safe, p);
}

// One pair that must be told apart, and how far apart it must be.
struct Pair {
    std::string name;
    Colour one, two;
    double bound;
};

std::vector<Pair> pairs_of(const Palette &p)
{
    std::vector<Pair> pairs;
    for (int a = 0; a < ROBOT_LEVELS; ++a)
        for (int b = a + 1; b < ROBOT_LEVELS; ++b) {
            const std::string levels = std::to_string(a) + "-" + std::to_string(b);
            pairs.push_back({"robots " + levels, p.levels[a], p.levels[b], PAIR_BOUND});
            pairs.push_back({"shots " + levels, p.shots[a], p.shots[b], PAIR_BOUND});
        }
    pairs.push_back({"minimap pick-up-soil", p.pick_up, p.soil, PICK_UP_ON_SOIL_BOUND});
    pairs.push_back({"minimap pick-up-crystal", p.pick_up, p.crystal_yellow, PAIR_BOUND});
    pairs.push_back({"minimap soil-crystal", p.soil, p.crystal_yellow, PAIR_BOUND});
    return pairs;
}

// The smallest difference of a group of pairs (by the start of their names)
// for one vision, and the pair that has it.
struct Closest {
    double difference = 1e9;
    std::string pair;
};
Closest closest(const std::vector<Pair> &pairs, const std::string &group, Vision vision)
{
    Closest c;
    for (const Pair &p : pairs)
        if (p.name.compare(0, group.size(), group) == 0) {
            const double d = difference(p.one, p.two, vision);
            if (d < c.difference)
                c = {d, p.name};
        }
    return c;
}

void report(const char *palette, const std::vector<Pair> &pairs)
{
    for (const char *group :
         {"robots", "shots", "minimap pick-up-soil", "minimap pick-up-crystal", "minimap soil-crystal"}) {
        std::printf("%-8s %-24s", palette, group);
        for (int v = 0; v < VISIONS; ++v) {
            const Closest c = closest(pairs, group, static_cast<Vision>(v));
            const std::string which = c.pair.substr(std::string(group).size());
            std::printf("  %s %5.1f%s", VisionNames[v], c.difference,
                        which.empty() ? "" : (" (" + which.substr(1) + ")").c_str());
        }
        std::printf("\n");
    }
}

// The standard colours' closest pairs: measured, reported, and checked only
// against what was measured when they were judged (a check of the simulation
// and the difference, not a bound they must hold).
TEST(StandardColours, AreMeasuredAndReported)
{
    Palette p;
    read_palette("robo.bmp", "laser.bmp", false, &p);
    if (HasFatalFailure())
        return;
    const std::vector<Pair> pairs = pairs_of(p);
    report("standard", pairs);

    EXPECT_NEAR(closest(pairs, "robots", DEUTAN).difference, 5.5, 0.05);
    EXPECT_EQ(closest(pairs, "robots", DEUTAN).pair, "robots 1-3") << "green against orange";
    EXPECT_NEAR(closest(pairs, "robots", PROTAN).difference, 7.1, 0.05);
    EXPECT_NEAR(closest(pairs, "robots", TRITAN).difference, 11.1, 0.05);
    EXPECT_NEAR(difference(p.pick_up, p.soil, DEUTAN), 2.3, 0.05);
}

// Every pair that must be told apart holds its bound for every eye.
TEST(SafeColours, KeepEveryPairApartForEveryEye)
{
    Palette p;
    read_palette("robo_safe.bmp", "laser_safe.bmp", true, &p);
    if (HasFatalFailure())
        return;
    const std::vector<Pair> pairs = pairs_of(p);
    report("safe", pairs);
    for (const Pair &pair : pairs)
        for (int v = 0; v < VISIONS; ++v)
            EXPECT_GE(difference(pair.one, pair.two, static_cast<Vision>(v)), pair.bound)
                << pair.name << " for " << VisionNames[v] << " eyes";
}

// What the measurement reads is what the palettes are: the safe sheets' level
// colours differ from the standard ones, and the minimap's soil and crystal
// stay what the world draws while its pick-ups change.
TEST(SafeColours, AreTheirOwnWhereTheyMustBe)
{
    Palette standard, safe;
    read_palette("robo.bmp", "laser.bmp", false, &standard);
    read_palette("robo_safe.bmp", "laser_safe.bmp", true, &safe);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(standard.levels[0] == safe.levels[0]) << "the player keeps its silver";
    for (int level = 1; level < ROBOT_LEVELS; ++level)
        EXPECT_FALSE(standard.levels[level] == safe.levels[level]) << "level " << level;
    EXPECT_TRUE(standard.soil == safe.soil);
    EXPECT_TRUE(standard.crystal_yellow == safe.crystal_yellow);
    EXPECT_TRUE(standard.crystal_white == safe.crystal_white);
    EXPECT_FALSE(standard.pick_up == safe.pick_up);
}

}  // namespace
