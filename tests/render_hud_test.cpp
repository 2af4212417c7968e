// The status display: the energy bar's two halves, the minimap window with
// its border, marker, clipping and turn (or north up with its heading arrow,
// and in the safe colours), the banner and its precedence with its outlined
// note, outlined text, and the frame counter's alignment.
#include "actors/actors.h"
#include "render/render.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "shell/loop.h"
#include "support/headless.h"
#include "world/world.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double PI = 3.14159265358979323846;

// Gives a test a known BackBuffer and a living player, with the images the drawing code reads
// through globals swapped for bitmaps the fixture owns. SetUp keeps the old pointers and TearDown
// puts them back, so a test may repoint or null ImageTable entries and MinimapImage freely.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The renderer comes first because makecol and create_bitmap both work in the current
        // colour depth.
        start_headless_renderer();
        // Only the pointers are saved, not the pixels behind them.
        std::memcpy(saved_images, ImageTable, sizeof saved_images);
        saved_minimap = MinimapImage;
        saved_fps = FramesPerSecond;

        background = makecol(10, 20, 30);
        clear_to_color(BackBuffer, background);
        full = create_bitmap(64, 16);
        empty = create_bitmap(64, 16);
        // Texels encode their own coordinates, so a bar drawn one pixel off, or from the wrong
        // image, fails the comparison.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                putpixel(full, x, y, full_texel(x, y));
                putpixel(empty, x, y, empty_texel(x, y));
            }
        // Odd sizes make the halving in the centring round down: 101 / 2 is 50 and 41 / 2 is 20,
        // the offsets the banner test expects.
        congrats = create_bitmap(101, 41);
        clear_to_color(congrats, makecol(0, 200, 0));
        gameover = create_bitmap(80, 30);
        clear_to_color(gameover, makecol(200, 0, 0));
        minimap = create_bitmap(WORLD_CELLS_X, WORLD_CELLS_Y);
        // The minimap starts in the mask colour, which masked drawing skips, so a test sees only
        // the cells it paints itself.
        clear_to_color(minimap, bitmap_mask_color(minimap));

        ImageTable[IMAGE_JELLY] = full;
        ImageTable[IMAGE_GRAYJELLY] = empty;
        ImageTable[IMAGE_CONGRATS] = congrats;
        ImageTable[IMAGE_GAMEOVER] = gameover;
        MinimapImage = minimap;

        std::memset(&Actors[PLAYER_SLOT], 0, sizeof(Actor));
        Actors[PLAYER_SLOT].alive = 1;
        Actors[PLAYER_SLOT].energy = PLAYER_MAX_ENERGY;
        // With 32 world units to a cell this is cell (128, 123): 4096 / 32 and 3936 / 32.
        Actors[PLAYER_SLOT].x = 4096.0f;
        Actors[PLAYER_SLOT].y = 3936.0f;
        // The two positions are the player's x less 160 and its y less 200.
        Camera = {0.0f, 3936.0f, 3736.0f};
        set_view_options({});
    }

    void TearDown() override
    {
        set_view_options({});
        // The globals are put back before the bitmaps are destroyed, so none is left pointing at
        // freed memory.
        std::memcpy(ImageTable, saved_images, sizeof saved_images);
        MinimapImage = saved_minimap;
        FramesPerSecond = saved_fps;
        // The list uses the fixture's own pointers, so a bitmap is freed even when a test has
        // nulled the global that referred to it.
        for (BITMAP *b : {full, empty, congrats, gameover, minimap})
            destroy_bitmap(b);
        std::memset(&Actors[PLAYER_SLOT], 0, sizeof(Actor));
    }

    // Over a 64x16 image red reaches 4 * 63 = 252 and green 8 * 15 = 120, so neither leaves the 0
    // to 255 range. Blue, 60 here and 160 in empty_texel, tells the two images apart.
    static int full_texel(int x, int y) { return makecol(4 * x, 8 * y, 60); }
    static int empty_texel(int x, int y) { return makecol(4 * x, 8 * y, 160); }
    int pixel(int x, int y) const { return getpixel(BackBuffer, x, y); }

    BITMAP *saved_images[IMAGE_COUNT];
    BITMAP *saved_minimap = nullptr;
    int saved_fps = 0;
    BITMAP *full = nullptr, *empty = nullptr, *congrats = nullptr, *gameover = nullptr, *minimap = nullptr;
    int background = 0;
};

// ---------------------------------------------------------------------------
// Energy bar
// ---------------------------------------------------------------------------

TEST_F(HudTest, EnergyBarJoinsTheFullAndEmptyImagesAtTheEnergy)
{
    struct Case {
        int energy, split;  // columns left of `split` come from the full image
    };
    // One unit of energy is one column, held to 0 to 64. The values just outside, -1 and 65, check
    // the limits, and INT_MIN and INT_MAX catch arithmetic that overflows before it is limited, as
    // 64 - INT_MIN would.
    const Case cases[] = {
        {64, 64}, {32, 32}, {1, 1}, {0, 0}, {-1, 0}, {-40, 0}, {INT_MIN, 0}, {65, 64}, {INT_MAX, 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.energy);
        // Without a fresh background, columns left from the previous energy could pass for drawn
        // ones.
        clear_to_color(BackBuffer, background);
        Actors[PLAYER_SLOT].energy = c.energy;
        draw_energy_bar();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(pixel(x, 68 + y), x < c.split ? full_texel(x, y) : empty_texel(x, y)) << x << "," << y;
        // The bar covers rows 68 to 83, so rows 67 and 84 are its nearest neighbours. They are
        // checked a little past its width, to column 69.
        for (int x = 0; x < 70; ++x) {
            EXPECT_EQ(pixel(x, 67), background);
            EXPECT_EQ(pixel(x, 84), background);
        }
        // Column 64 is the first one right of the bar.
        EXPECT_EQ(pixel(64, 75), background);
    }
}

TEST_F(HudTest, EnergyBarLeavesMaskColouredPixelsTransparent)
{
    // At energy 32 column 5 falls in the full half and column 50 in the empty half, so both images
    // are checked for masking. Row 5 of an image lands on screen row 68 + 5 = 73.
    putpixel(full, 5, 5, bitmap_mask_color(full));
    putpixel(empty, 50, 5, bitmap_mask_color(empty));
    Actors[PLAYER_SLOT].energy = 32;
    draw_energy_bar();
    EXPECT_EQ(pixel(5, 73), background);
    EXPECT_EQ(pixel(50, 73), background);
    // A neighbour of the masked texel must still be drawn, or an empty bar would pass the two
    // checks above.
    EXPECT_EQ(pixel(6, 73), full_texel(6, 5));
}

// ---------------------------------------------------------------------------
// Minimap
// ---------------------------------------------------------------------------

TEST_F(HudTest, MinimapFillsOnlyItsWindowAndDrawsBorderAndMarker)
{
    const int land = makecol(120, 80, 0);
    const int black = makecol(0, 0, 0);
    clear_to_color(minimap, land);    // nothing transparent: every covered pixel shows
    Actors[PLAYER_SLOT].x = 4096.0f;  // the middle of the world, so the image fills the window
    Actors[PLAYER_SLOT].y = 2048.0f;
    draw_minimap();

    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) {
            const int p = pixel(x, y);
            if (x < 64 && y < 64) {
                // Distance from the marker's centre. A circle of radius 3 may touch pixels a
                // little inside or outside it, so between 2.0 and 4.5 either colour is accepted
                // and the exact outline is left to the four points checked below.
                const double r = std::hypot(x - 32, y - 32);
                if (r < 2.0 || r > 4.5)
                    ASSERT_EQ(p, land) << x << "," << y;
                else
                    ASSERT_TRUE(p == land || p == black) << x << "," << y;
            } else if ((x == 64 && y <= 64) || (y == 64 && x <= 64)) {
                // The border lies just outside the 64x64 window: column 64 and row 64, meeting at
                // the corner (64, 64).
                ASSERT_EQ(p, black) << x << "," << y;
            } else {
                ASSERT_EQ(p, background) << x << "," << y;
            }
        }
    // The marker is an outline of radius 3 about (32, 32).
    for (auto [x, y] : {std::pair{35, 32}, {29, 32}, {32, 35}, {32, 29}})
        EXPECT_EQ(pixel(x, y), black) << x << "," << y;

    // Clipping is back to the whole BackBuffer.
    EXPECT_TRUE(BackBuffer->clip);
    // Allegro's cr and cb are exclusive, so an unrestricted clip has them equal to the width and
    // height. A clip left on the minimap window would cut off whatever is drawn next.
    EXPECT_EQ(BackBuffer->cl, 0);
    EXPECT_EQ(BackBuffer->ct, 0);
    EXPECT_EQ(BackBuffer->cr, BackBuffer->w);
    EXPECT_EQ(BackBuffer->cb, BackBuffer->h);
}

// The player's cell lands under the marker, and a cell 20 to its right shows
// in the direction in which the view shows the world's +x.
TEST_F(HudTest, MinimapCentresOnThePlayersCellAndTurnsWithTheView)
{
    const int here = makecol(255, 255, 255);
    const int east = makecol(255, 255, 0);
    // Patches of 3x3 cells leave one cell of slack for rounding when the image is turned; a single
    // cell could miss the pixel that is read.
    rectfill(minimap, 127, 122, 129, 124, here);  // around cell (128, 123)
    rectfill(minimap, 147, 122, 149, 124, east);  // around cell (148, 123)

    // Besides the unturned view and quarter and half turns, these cover oblique, negative and
    // many-times-round angles.
    const float angles[] = {
        0.0f, static_cast<float>(PI / 2), static_cast<float>(PI), 1.0f, -2.2f, 1000.5f, -5000.25f, 98765.0f};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        clear_to_color(BackBuffer, background);
        // place_camera is given only a position, so the angle has to be in place before the call.
        Camera.angle = angle;
        place_camera(Actors[PLAYER_SLOT].x, Actors[PLAYER_SLOT].y);
        draw_minimap();

        // The expected direction comes from world_to_view, which ties the minimap to the main view
        // instead of to a second copy of the trigonometry. Subtracting two mapped points cancels
        // the camera's offset, and dividing by 32 turns world units into minimap pixels. In an
        // unturned view 640 / 32 = 20, so the yellow patch is expected at (52, 32).
        float x0, y0, x1, y1;
        world_to_view(4096.0f, 3936.0f, &x0, &y0);
        world_to_view(4096.0f + 20 * 32, 3936.0f, &x1, &y1);
        const int ex = 32 + static_cast<int>(std::lround((x1 - x0) / 32));
        const int ey = 32 + static_cast<int>(std::lround((y1 - y0) / 32));
        EXPECT_EQ(pixel(32, 32), here);
        EXPECT_EQ(pixel(ex, ey), east) << "expected at " << ex << "," << ey;
    }
}

TEST_F(HudTest, MinimapUsesTheTruncatedCellOfThePlayer)
{
    const int here = makecol(255, 255, 255);
    // Only cell (0, 0) is visible, so white under the marker proves that cell was chosen. Rounding
    // down instead would turn -16 / 32 = -0.5 into cell -1 and push the white pixel to (33, 33).
    putpixel(minimap, 0, 0, here);
    // Positions just below a cell's edge still belong to the cell before it,
    // and -0.5 cells truncates to cell 0 as well.
    const float positions[][2] = {{31.9f, 31.9f}, {0.0f, 0.0f}, {-16.0f, -16.0f}};
    for (const auto &p : positions) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        clear_to_color(BackBuffer, background);
        Actors[PLAYER_SLOT].x = p[0];
        Actors[PLAYER_SLOT].y = p[1];
        draw_minimap();
        EXPECT_EQ(pixel(32, 32), here);
    }
}

// North up, the minimap stays unturned whatever the view's angle, the
// player's cell under the marker, and an arrow from the marker points the
// way the robot walks: white inside, black around.
TEST_F(HudTest, NorthUpMinimapStaysUnturnedAndPointsTheHeading)
{
    const int land = makecol(120, 80, 0);
    const int here = makecol(60, 60, 255);
    const int east = makecol(255, 255, 0);
    const int south = makecol(0, 255, 255);
    clear_to_color(minimap, land);
    // Three single-cell landmarks: the player's cell, one 20 cells east and one 20 cells south.
    // Unturned, they must land exactly on (32, 32), (52, 32) and (32, 52), with no slack for
    // rounding.
    putpixel(minimap, 128, 64, here);
    putpixel(minimap, 148, 64, east);
    putpixel(minimap, 128, 84, south);
    // The offsets stay inside the cell: 4101 / 32 is 128.2 and 2078 / 32 is 64.9, which truncate
    // to 128 and 64. Rounding to nearest would pick row 65.
    Actors[PLAYER_SLOT].x = 4096.0f + 5.0f;  // cell (128, 64)
    Actors[PLAYER_SLOT].y = 2048.0f + 30.0f;
    // The second option is north up and the third is the safe colours.
    set_view_options({false, true, false});

    const float headings[] = {0.0f, static_cast<float>(PI / 2), static_cast<float>(PI), 1.0f, -2.2f, 1000.5f};
    for (float heading : headings) {
        SCOPED_TRACE(heading);
        clear_to_color(BackBuffer, background);
        Actors[PLAYER_SLOT].heading = heading;
        Camera.angle = heading;  // the rules' view turns with the robot; this minimap does not
        draw_minimap();
        EXPECT_EQ(pixel(32, 32), here);
        EXPECT_EQ(pixel(52, 32), east);
        EXPECT_EQ(pixel(32, 52), south);

        // Forward is (-sin, -cos) of the heading: the arrow's middle lies
        // 7 px that way, its dark rim around it, and nothing behind the marker.
        const double fx = -std::sin(static_cast<double>(heading)), fy = -std::cos(static_cast<double>(heading));
        // Gives the pixel d pixels ahead of the marker's centre, or behind it when d is negative.
        // For heading 0 forward is (0, -1), so 7 gives (32, 25), 11 gives (32, 21) and -8 gives
        // (32, 40).
        auto at = [&](double d, int *x, int *y) {
            *x = 32 + static_cast<int>(std::lround(d * fx));
            *y = 32 + static_cast<int>(std::lround(d * fy));
        };
        int x, y;
        at(7.0, &x, &y);
        EXPECT_EQ(pixel(x, y), makecol(255, 255, 255)) << "arrow at " << x << "," << y;
        at(11.0, &x, &y);
        EXPECT_EQ(pixel(x, y), makecol(0, 0, 0)) << "arrow tip at " << x << "," << y;
        // Eight pixels back is well clear of the marker's radius of 3, so only an arrow drawn the
        // wrong way round, or through the centre, could cover the land here.
        at(-8.0, &x, &y);
        EXPECT_EQ(pixel(x, y), land) << "behind the marker at " << x << "," << y;
    }

    // A heading that is no angle draws no arrow, and nothing goes wrong.
    Actors[PLAYER_SLOT].heading = NAN;
    clear_to_color(BackBuffer, background);
    draw_minimap();
    // The box reaches 13 pixels from the centre on each side, past the arrow tip tested at 11.
    // Neither the land nor the player's cell is white in this test, so a white pixel could only
    // belong to an arrow.
    for (int y = 19; y < 46; ++y)
        for (int x = 19; x < 46; ++x)
            ASSERT_NE(pixel(x, y), makecol(255, 255, 255)) << x << "," << y;
}

// In the safe colours the minimap's pick-ups take their own colour and every
// other pixel (soil, crystal, transparent floor) is what the standard drawing
// puts there, turned or not.
TEST_F(HudTest, SafeColoursRecolourOnlyTheMinimapsPickUps)
{
    // The standard pick-up colour and the one that replaces it. The list below also holds (154, 0,
    // 0), one step of red away, which must stay as it is: the match has to be exact.
    const int energy = makecol(155, 0, 0), safe_energy = makecol(85, 136, 255);
    const int colours[] = {makecol(120, 80, 0),        energy,
                           bitmap_mask_color(minimap), makecol(255, 255, 0),
                           makecol(255, 255, 255),     makecol(154, 0, 0)};
    // Scatters the six colours over the map. One column on moves one colour along, since 7 % 6 is
    // 1, with one more step at each fifth column, and one row on moves three.
    for (int y = 0; y < WORLD_CELLS_Y; ++y)
        for (int x = 0; x < WORLD_CELLS_X; ++x)
            putpixel(minimap, x, y, colours[(x * 7 + y * 3 + x / 5) % 6]);
    Actors[PLAYER_SLOT].x = 4100.0f;
    Actors[PLAYER_SLOT].y = 2000.0f;
    BITMAP *standard = create_bitmap(BackBuffer->w, BackBuffer->h);
    const struct {
        float angle;
        bool north;
    } cases[] = {{0.0f, false}, {1.0f, false}, {static_cast<float>(PI / 2), false}, {-2.2f, false}, {2.0f, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << (c.north ? " north up" : ""));
        Camera.angle = c.angle;
        set_view_options({false, c.north, false});
        clear_to_color(BackBuffer, background);
        draw_minimap();
        // The standard drawing is copied before the option changes and serves as the reference for
        // the second pass, which differs from it only in the safe colours flag.
        blit(BackBuffer, standard, 0, 0, 0, 0, BackBuffer->w, BackBuffer->h);
        set_view_options({false, c.north, true});
        clear_to_color(BackBuffer, background);
        draw_minimap();
        int recoloured = 0;
        for (int y = 0; y < BackBuffer->h; ++y)
            for (int x = 0; x < BackBuffer->w; ++x) {
                // The standard picture decides what is expected: a pixel in the pick-up colour
                // must have changed, and any other must be identical, including the border,
                // marker, arrow and the area outside the window.
                const int want = getpixel(standard, x, y);
                if (want == energy) {
                    ASSERT_EQ(pixel(x, y), safe_energy) << x << "," << y;
                    ++recoloured;
                } else {
                    ASSERT_EQ(pixel(x, y), want) << x << "," << y;
                }
            }
        // Guards against a pass with nothing to recolour. About a sixth of the 64x64 window, some
        // 680 pixels, should be pick-ups, so 300 leaves ample room.
        EXPECT_GT(recoloured, 300);
    }
    destroy_bitmap(standard);
}

// ---------------------------------------------------------------------------
// Banner, outlined text and frame counter
// ---------------------------------------------------------------------------

// Every pixel of the glyphs in the text's colour, every pixel touching one
// (diagonals too) black, and nothing else drawn, whichever edge it aligns by.
TEST_F(HudTest, OutlinedTextIsRingedInBlackAndAlignedByItsEdge)
{
    const int colour = makecol(255, 255, 255), black = makecol(0, 0, 0);
    const char *text = "3:25 best 2:58";
    const int w = text_length(font, text);
    // Holds the bare glyphs drawn by Allegro itself, from which the expected outline is worked out
    // pixel by pixel.
    BITMAP *glyphs = create_bitmap(BackBuffer->w, BackBuffer->h);
    // `left` is where the text must start once aligned. In a font 8 pixels wide the 14 characters
    // take 112, so centring on 160 starts at 104 and ending at 300 starts at 188. The case at -3
    // runs off the left edge and must be clipped.
    const struct {
        TextAlign align;
        int x, left;
    } cases[] = {{TEXT_LEFT, 20, 20}, {TEXT_CENTRE, 160, 160 - w / 2}, {TEXT_RIGHT, 300, 300 - w}, {TEXT_LEFT, -3, -3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        clear_to_color(glyphs, background);
        // A background of -1 makes Allegro draw only the glyph pixels, leaving the rest of the
        // bitmap untouched.
        textout_ex(glyphs, font, text, c.left, 100, colour, -1);
        clear_to_color(BackBuffer, background);
        draw_outlined_text(text, c.x, 100, colour, c.align);
        int lit = 0, ringed = 0;
        for (int y = 0; y < BackBuffer->h; ++y)
            for (int x = 0; x < BackBuffer->w; ++x) {
                // Looks at the pixel and its eight neighbours. Near the edges some lie outside the
                // bitmap, where getpixel returns -1, which counts as no glyph.
                bool touches = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        touches = touches || getpixel(glyphs, x + dx, y + dy) == colour;
                const bool glyph = getpixel(glyphs, x, y) == colour;
                // The glyph colour wins over the ring, so an outline drawn after the text, or over
                // a neighbouring letter, would fail.
                const int want = glyph ? colour : touches ? black : background;
                ASSERT_EQ(pixel(x, y), want) << x << "," << y;
                lit += glyph;
                ringed += !glyph && touches;
            }
        // These counts show that text really was drawn; on a blank screen the comparison alone
        // would pass.
        EXPECT_GT(lit, 60);
        EXPECT_GT(ringed, lit);
    }
    destroy_bitmap(glyphs);

    // No text, or no BackBuffer, draws nothing.
    clear_to_color(BackBuffer, background);
    draw_outlined_text(nullptr, 10, 10, colour);
    // BackBuffer is null just for this one call and is restored before pixel() reads through it.
    BITMAP *back = BackBuffer;
    BackBuffer = nullptr;
    draw_outlined_text(text, 10, 10, colour);
    BackBuffer = back;
    EXPECT_EQ(pixel(10, 10), background);
}

// The banner's note is outlined white text, centred 4 px under the banner.
TEST_F(HudTest, TheBannersNoteIsOutlinedTextUnderIt)
{
    Actors[PLAYER_SLOT].energy = 0;  // gameover, 80x30 at (120, 105)
    // The reference is built from parts tested on their own: the banner without a note, then the
    // outlined text at x 160 and y 105 + 30 + 4 = 139. The banner with a note must match it across
    // the whole screen.
    BITMAP *want = create_bitmap(BackBuffer->w, BackBuffer->h);
    clear_to_color(BackBuffer, background);
    draw_banner();
    draw_outlined_text("1:02 \xc2\xb7 3 robots destroyed", 160, 105 + 30 + 4, makecol(255, 255, 255), TEXT_CENTRE);
    blit(BackBuffer, want, 0, 0, 0, 0, BackBuffer->w, BackBuffer->h);
    clear_to_color(BackBuffer, background);
    draw_banner("1:02 \xc2\xb7 3 robots destroyed");
    for (int y = 0; y < BackBuffer->h; ++y)
        for (int x = 0; x < BackBuffer->w; ++x)
            ASSERT_EQ(pixel(x, y), getpixel(want, x, y)) << x << "," << y;
    destroy_bitmap(want);
}

TEST_F(HudTest, BannerShowsTheWinOverTheLossAndNothingWhilePlaying)
{
    struct Case {
        int won, energy;
        const char *banner;  // "congrats", "gameover" or none
    };
    // A win decides first, whatever the energy. Without one, energy of 0 or less is a loss, and 1
    // is still playing.
    const Case cases[] = {
        {0, 64, nullptr},    {0, 1, nullptr},    {0, 0, "gameover"},  {0, -9, "gameover"},
        {1, 64, "congrats"}, {1, 0, "congrats"}, {1, -3, "congrats"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "won " << c.won << " energy " << c.energy);
        clear_to_color(BackBuffer, background);
        Actors[PLAYER_SLOT].won = c.won;
        Actors[PLAYER_SLOT].energy = c.energy;
        draw_banner();
        // congrats 101x41 at (160 - 50, 120 - 20); gameover 80x30 at (160 - 40, 120 - 15).
        int left = 0, top = 0, w = 0, h = 0, colour = background;
        if (c.banner && std::string(c.banner) == "congrats")
            left = 110, top = 100, w = 101, h = 41, colour = makecol(0, 200, 0);
        if (c.banner && std::string(c.banner) == "gameover")
            left = 120, top = 105, w = 80, h = 30, colour = makecol(200, 0, 0);
        for (int y = 0; y < BackBuffer->h; ++y)
            for (int x = 0; x < BackBuffer->w; ++x) {
                const bool inside = x >= left && x < left + w && y >= top && y < top + h;
                ASSERT_EQ(pixel(x, y), inside ? colour : background) << x << "," << y;
            }
    }
}

TEST_F(HudTest, FrameCounterIsGreyTextRightAlignedOnTheTopRow)
{
    const int grey = makecol(100, 100, 100);
    BITMAP *want = create_bitmap(BackBuffer->w, BackBuffer->h);
    // Texts of different lengths show that the right edge stays fixed while the start moves. In a
    // font 8 pixels wide "60 fps" starts 48 pixels from the edge and "12345 fps" 72.
    for (int fps : {60, 5, 12345, 0}) {
        SCOPED_TRACE(fps);
        FramesPerSecond = fps;
        clear_to_color(BackBuffer, background);
        draw_fps_counter();

        const std::string text = std::to_string(fps) + " fps";
        clear_to_color(want, background);
        textout_ex(want, font, text.c_str(), BackBuffer->w - text_length(font, text.c_str()), 0, grey, -1);
        int grey_pixels = 0;
        for (int y = 0; y < BackBuffer->h; ++y)
            for (int x = 0; x < BackBuffer->w; ++x) {
                ASSERT_EQ(pixel(x, y), getpixel(want, x, y)) << x << "," << y;
                grey_pixels += pixel(x, y) == grey;
            }
        // Without this, a counter and a reference that were both blank would match.
        EXPECT_GT(grey_pixels, 20);
    }
    destroy_bitmap(want);
}

// ---------------------------------------------------------------------------
// Damaged input
// ---------------------------------------------------------------------------

TEST_F(HudTest, MissingImagesAndImpossiblePositionsDrawWithoutFault)
{
    // Neither value has a cell number that an int can hold, and in C++ converting them straight to
    // int is undefined. The border's corner must still be drawn.
    Actors[PLAYER_SLOT].x = NAN;
    Actors[PLAYER_SLOT].y = 1.0e30f;
    Camera.angle = NAN;
    draw_minimap();
    EXPECT_EQ(pixel(64, 64), makecol(0, 0, 0));

    MinimapImage = nullptr;
    // The energy is still 64 from SetUp, so the whole bar would come from the missing full image.
    // The empty image is still in the table and must not be drawn in its place.
    ImageTable[IMAGE_JELLY] = nullptr;
    ImageTable[IMAGE_CONGRATS] = nullptr;
    Actors[PLAYER_SLOT].won = 1;
    clear_to_color(BackBuffer, background);
    draw_minimap();
    draw_energy_bar();
    draw_banner();
    // The border and marker do not depend on the minimap image, so both still appear when it is
    // null.
    EXPECT_EQ(pixel(64, 0), makecol(0, 0, 0));
    EXPECT_EQ(pixel(35, 32), makecol(0, 0, 0));
    // A point inside the energy bar, then one inside the win banner: with their images missing,
    // both keep the background.
    EXPECT_EQ(pixel(10, 70), background);
    EXPECT_EQ(pixel(160, 120), background);
}

}  // namespace
