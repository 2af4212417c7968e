// The generated pictures load with the library's loader at 32- and 16-bit
// colour, have the sizes and layouts the game cuts and draws them by, and are
// transparent where the game draws them masked.
#include "support/headless.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::string run_path(const char *name)
{
    return std::string(RUN_DIR) + "/" + name;
}

struct Colour {
    int r, g, b;
};

Colour colour_at(BITMAP *bmp, int x, int y)
{
    int depth = bitmap_color_depth(bmp);
    int p = getpixel(bmp, x, y);
    return {getr_depth(depth, p), getg_depth(depth, p), getb_depth(depth, p)};
}

bool is_mask(BITMAP *bmp, int x, int y)
{
    return getpixel(bmp, x, y) == bitmap_mask_color(bmp);
}

double distance(const Colour &a, const Colour &b)
{
    double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// Mean colour of the strongly coloured pixels of a w x h area: its paint,
// without the grey metal and dark outlines around it.
Colour paint_of(BITMAP *bmp, int x0, int y0, int w, int h)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (is_mask(bmp, x, y))
                continue;
            Colour c = colour_at(bmp, x, y);
            int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            if (hi - lo < 60)
                continue;
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    if (n == 0)
        return {0, 0, 0};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// Loads `name` from the run directory the way the game does, at `depth`.
BITMAP *load_game_image(const char *name, int depth)
{
    start_headless_allegro(depth);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    return load_bitmap(run_path(name).c_str(), nullptr);
}

// How each picture is drawn decides where it must be transparent.
enum Transparency {
    OPAQUE,   // blitted whole: no mask pixel anywhere
    CORNERS,  // drawn masked: its four corner pixels are transparent
};

struct ImageFile {
    const char *name;
    int w, h;  // 0: any size up to the screen
    Transparency transparency;
};

const ImageFile Images[] = {
    {"icon.bmp", 32, 32, CORNERS},   {"robo.bmp", 480, 336, CORNERS},      {"soil.bmp", 128, 32, OPAQUE},
    {"laser.bmp", 112, 16, CORNERS}, {"void.bmp", 128, 32, OPAQUE},        {"title.bmp", 320, 240, OPAQUE},
    {"splash.bmp", 16, 16, CORNERS}, {"jelly.bmp", 64, 16, CORNERS},       {"grayjelly.bmp", 64, 16, CORNERS},
    {"gameover.bmp", 0, 0, CORNERS}, {"life.bmp", 32, 32, CORNERS},        {"crystal.bmp", 32, 32, CORNERS},
    {"congrats.bmp", 0, 0, CORNERS}, {"robo_safe.bmp", 480, 336, CORNERS}, {"laser_safe.bmp", 112, 16, CORNERS},
};

class ImageAtDepth : public ::testing::TestWithParam<int> {};

TEST_P(ImageAtDepth, EveryPictureLoadsWithItsSizeAndTransparency)
{
    int depth = GetParam();
    for (const ImageFile &expected : Images) {
        BITMAP *bmp = load_game_image(expected.name, depth);
        ASSERT_NE(bmp, nullptr) << expected.name << " does not load at " << depth << " bits";
        EXPECT_EQ(bitmap_color_depth(bmp), depth) << expected.name;
        if (expected.w) {
            EXPECT_EQ(bmp->w, expected.w) << expected.name;
            EXPECT_EQ(bmp->h, expected.h) << expected.name;
        } else {
            // Banners are centred on the 320x240 view and must fit it.
            EXPECT_GE(bmp->w, 64) << expected.name;
            EXPECT_LE(bmp->w, 320) << expected.name;
            EXPECT_GE(bmp->h, 16) << expected.name;
            EXPECT_LE(bmp->h, 240) << expected.name;
        }
        int masked = 0, drawn = 0;
        for (int y = 0; y < bmp->h; ++y)
            for (int x = 0; x < bmp->w; ++x)
                (is_mask(bmp, x, y) ? masked : drawn) += 1;
        if (expected.transparency == OPAQUE) {
            EXPECT_EQ(masked, 0) << expected.name << " is blitted whole and must not hold the mask colour";
        } else {
            EXPECT_TRUE(is_mask(bmp, 0, 0) && is_mask(bmp, bmp->w - 1, 0) && is_mask(bmp, 0, bmp->h - 1) &&
                        is_mask(bmp, bmp->w - 1, bmp->h - 1))
                << expected.name << " is drawn masked: its corners must be transparent";
            EXPECT_GT(drawn, bmp->w * bmp->h / 5) << expected.name << " is nearly empty";
        }
        destroy_bitmap(bmp);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ImageAtDepth, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int> &info) { return "bits" + std::to_string(info.param); });

// ---------------------------------------------------------------------------
// The robot sheets, standard and safe colours, at 32 bits: 7 rows of 10
// frames of 48x48.
// ---------------------------------------------------------------------------

class RobotSheet : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        sheet = load_game_image(GetParam(), 32);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->w, 480);
        ASSERT_EQ(sheet->h, 336);
    }
    void TearDown() override
    {
        if (sheet)
            destroy_bitmap(sheet);
    }
    // Pixel of frame `frame` of row `row`, frame coordinates.
    bool masked(int row, int frame, int x, int y) const { return is_mask(sheet, frame * 48 + x, row * 48 + y); }
    Colour at(int row, int frame, int x, int y) const { return colour_at(sheet, frame * 48 + x, row * 48 + y); }
    // Bright flash pixels (near white or yellow) within 3 px of (x, y).
    int flash_pixels(int row, int frame, int x, int y) const
    {
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                if (masked(row, frame, x + dx, y + dy))
                    continue;
                Colour c = at(row, frame, x + dx, y + dy);
                if (c.r > 220 && c.g > 180)
                    ++n;
            }
        return n;
    }
    Colour paint(int row, int frame) const { return paint_of(sheet, frame * 48, row * 48, 48, 48); }
    BITMAP *sheet = nullptr;
};

// Sprites turn about the frame centre: a frame must not spill into its
// neighbours, and the robot must stand over the centre.
TEST_P(RobotSheet, EveryFrameIsARobotCentredInItsCell)
{
    for (int row = 0; row < 7; ++row)
        for (int frame = 0; frame < 10; ++frame) {
            int border_drawn = 0;
            for (int i = 0; i < 48; ++i)
                border_drawn += !masked(row, frame, i, 0) + !masked(row, frame, i, 47) + !masked(row, frame, 0, i) +
                                !masked(row, frame, 47, i);
            EXPECT_EQ(border_drawn, 0) << "row " << row << " frame " << frame << " touches its cell's edge";
            EXPECT_FALSE(masked(row, frame, 24, 24)) << "row " << row << " frame " << frame;
            // Body about 32 px across, like the 16 px collision radius.
            int left = 48, right = -1;
            for (int x = 0; x < 48; ++x)
                if (!masked(row, frame, x, 24)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            EXPECT_GE(right - left + 1, 26) << "row " << row << " frame " << frame;
            EXPECT_LE(std::abs((left + right) - 47), 3) << "row " << row << " frame " << frame;
        }
}

// Shots leave 12 px left and right of the centre and 12 px ahead: the hot-gun
// frames flash exactly there, the cold frames do not.
TEST_P(RobotSheet, HotGunFramesFlashAtBothGunPoints)
{
    const int muzzles[2][2] = {{12, 12}, {36, 12}};
    for (int row = 0; row < 7; ++row)
        for (int frame = 0; frame < 10; ++frame)
            for (const auto &m : muzzles) {
                int flash = flash_pixels(row, frame, m[0], m[1]);
                if (frame >= 5)
                    EXPECT_GE(flash, 5) << "row " << row << " frame " << frame << " muzzle x " << m[0];
                else
                    EXPECT_EQ(flash, 0) << "row " << row << " frame " << frame << " muzzle x " << m[0];
            }
}

// Frames 1..4 (and 6..9) are a walk: each differs from standing and from the
// previous step, and the hot-gun walk moves the same way as the cold one.
TEST_P(RobotSheet, WalkingFramesAnimate)
{
    auto differing = [this](int row, int fa, int fb) {
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                Colour a = at(row, fa, x, y), b = at(row, fb, x, y);
                n += masked(row, fa, x, y) != masked(row, fb, x, y) || distance(a, b) > 30;
            }
        return n;
    };
    for (int row = 0; row < 7; ++row)
        for (int hot = 0; hot <= 5; hot += 5) {
            for (int step = 1; step <= 4; ++step) {
                EXPECT_GT(differing(row, hot, hot + step), 10) << "row " << row << " frame " << hot + step;
                int previous = step == 1 ? hot + 4 : hot + step - 1;
                EXPECT_GT(differing(row, previous, hot + step), 10) << "row " << row << " frame " << hot + step;
            }
        }
}

// Every level has its own paint, and the player's robot (row 0) stands apart
// from every enemy in colour and in outline.
TEST_P(RobotSheet, LevelsHaveDistinctColoursAndThePlayerStandsOut)
{
    Colour rows[7];
    for (int row = 0; row < 7; ++row)
        rows[row] = paint(row, 0);
    for (int a = 1; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            EXPECT_GT(distance(rows[a], rows[b]), 45) << "levels " << a << " and " << b << " look alike";
    for (int a = 1; a < 7; ++a)
        EXPECT_GT(distance(rows[0], rows[a]), 70) << "the player looks like level " << a;
    for (int a = 1; a < 7; ++a) {
        int shape_difference = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                shape_difference += masked(0, 0, x, y) != masked(a, 0, x, y);
        EXPECT_GT(shape_difference, 40) << "the player has the outline of level " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, RobotSheet, ::testing::Values("robo.bmp", "robo_safe.bmp"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "robo.bmp" ? "standard" : "safe";
                         });

// The safe colours' enemies carry their level as a die's face on the back:
// as many separate pips, in every frame, as the level says.
TEST(SafeRobotSheet, EveryEnemyShowsItsLevelAsADiesFace)
{
    BITMAP *sheet = load_game_image("robo_safe.bmp", 32);
    ASSERT_NE(sheet, nullptr);
    const Colour pip = {250, 244, 210};
    for (int row = 1; row < 7; ++row)
        for (int frame = 0; frame < 10; ++frame) {
            // Pip pixels of the frame, grouped into 4-connected pips.
            std::vector<int> group(48 * 48, -1);
            auto is_pip = [&](int x, int y) {
                const Colour c = colour_at(sheet, frame * 48 + x, row * 48 + y);
                return c.r == pip.r && c.g == pip.g && c.b == pip.b;
            };
            int pips = 0, pixels = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x) {
                    if (!is_pip(x, y) || group[y * 48 + x] >= 0)
                        continue;
                    std::vector<int> stack = {y * 48 + x};
                    group[y * 48 + x] = pips;
                    while (!stack.empty()) {
                        const int at = stack.back();
                        stack.pop_back();
                        ++pixels;
                        const int ax = at % 48, ay = at / 48;
                        const int next[4][2] = {{ax + 1, ay}, {ax - 1, ay}, {ax, ay + 1}, {ax, ay - 1}};
                        for (const auto &n : next)
                            if (n[0] >= 0 && n[0] < 48 && n[1] >= 0 && n[1] < 48 && group[n[1] * 48 + n[0]] < 0 &&
                                is_pip(n[0], n[1])) {
                                group[n[1] * 48 + n[0]] = pips;
                                stack.push_back(n[1] * 48 + n[0]);
                            }
                    }
                    ++pips;
                }
            EXPECT_EQ(pips, row) << "level " << row << " frame " << frame;
            EXPECT_EQ(pixels, 4 * row) << "level " << row << " frame " << frame << ": pips of 2x2";
        }
    destroy_bitmap(sheet);
}

// ---------------------------------------------------------------------------
// Other sheets and pictures
// ---------------------------------------------------------------------------

struct ShotSheets {
    const char *lasers, *robots;
};

class LaserSheet : public ::testing::TestWithParam<ShotSheets> {};

// A shot shows its shooter's level: each frame is centred, transparent around,
// and closest in colour to the robots of its own level.
TEST_P(LaserSheet, SevenCentredFramesInTheirLevelsColours)
{
    BITMAP *lasers = load_game_image(GetParam().lasers, 32);
    BITMAP *robots = load_game_image(GetParam().robots, 32);
    ASSERT_NE(lasers, nullptr);
    ASSERT_NE(robots, nullptr);
    for (int f = 0; f < 7; ++f) {
        EXPECT_FALSE(is_mask(lasers, f * 16 + 8, 8)) << "frame " << f << " has no centre";
        EXPECT_TRUE(is_mask(lasers, f * 16, 0)) << "frame " << f;
        EXPECT_TRUE(is_mask(lasers, f * 16 + 15, 15)) << "frame " << f;
        Colour shot = paint_of(lasers, f * 16, 0, 16, 16);
        int nearest = -1;
        double best = 1e9;
        for (int row = 0; row < 7; ++row) {
            double d = distance(shot, paint_of(robots, 0, row * 48, 48, 48));
            if (d < best) {
                best = d;
                nearest = row;
            }
        }
        EXPECT_EQ(nearest, f) << "laser frame " << f << " looks like level " << nearest << "'s robots";
    }
    destroy_bitmap(lasers);
    destroy_bitmap(robots);
}

INSTANTIATE_TEST_SUITE_P(Colours, LaserSheet,
                         ::testing::Values(ShotSheets{"laser.bmp", "robo.bmp"},
                                           ShotSheets{"laser_safe.bmp", "robo_safe.bmp"}),
                         [](const ::testing::TestParamInfo<ShotSheets> &info) {
                             return std::string(info.param.lasers) == "laser.bmp" ? "standard" : "safe";
                         });

// The energy bar is drawn as the first e columns of one image and the rest of
// the other, for any e: both must have the same outline, column by column.
TEST(EnergyBar, FullAndEmptyBarsShareTheirOutlineAndDiffer)
{
    BITMAP *full = load_game_image("jelly.bmp", 32);
    BITMAP *empty = load_game_image("grayjelly.bmp", 32);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(empty, nullptr);
    int outline_differs = 0, colour_differs = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            outline_differs += is_mask(full, x, y) != is_mask(empty, x, y);
            colour_differs += distance(colour_at(full, x, y), colour_at(empty, x, y)) > 40;
        }
    EXPECT_EQ(outline_differs, 0);
    EXPECT_GT(colour_differs, 64 * 16 / 3);
    // Every column carries some bar, so a single unit of energy shows.
    for (int x = 0; x < 64; ++x) {
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            drawn += !is_mask(full, x, y);
        EXPECT_GE(drawn, 10) << "column " << x;
    }
    destroy_bitmap(full);
    destroy_bitmap(empty);
}

// The menu covers about x 42..277, y 17..211 of the title: its name must be
// outside that, along the bottom, and readable (light on dark).
TEST(TitlePicture, NameShowsBelowTheMenu)
{
    BITMAP *title = load_game_image("title.bmp", 32);
    ASSERT_NE(title, nullptr);
    int bright = 0, dark = 0;
    for (int y = 212; y < 240; ++y)
        for (int x = 42; x < 278; ++x) {
            Colour c = colour_at(title, x, y);
            int lum = (c.r * 3 + c.g * 6 + c.b) / 10;
            bright += lum > 170;
            dark += lum < 50;
        }
    EXPECT_GT(bright, 400) << "no light lettering under the menu";
    EXPECT_GT(dark, 400) << "no dark ground behind the lettering";
    destroy_bitmap(title);
}

}  // namespace
