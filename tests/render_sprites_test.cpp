// Shots and robots as turned sprites: where they land, how they turn with the
// view after any number of turns, which image each uses, and what covers what.
//
// Every robot frame here is a body disc in a colour that names its row and
// frame, with a nose block at the top of the image, so that a pixel tells which
// frame was drawn and where the nose ended up.
#include "actors/actors.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "shell/assets.h"
#include "shell/display.h"
#include "support/headless.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int NOSE_DISTANCE = 20;  // from the frame's centre (24, 24) to the nose block's centre

int body_colour(int row, int frame)
{
    return makecol(40 + 30 * row, 20 * frame, 90);
}
int laser_colour(int row)
{
    return makecol(0, 60 + 25 * row, 255);
}
// The safe-colour sheets' frames: the same shapes in colours of their own.
int safe_body_colour(int row, int frame)
{
    return makecol(40 + 30 * row, 20 * frame, 200);
}
int safe_laser_colour(int row)
{
    return makecol(100, 60 + 25 * row, 255);
}

class SpritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_headless_renderer();
        std::memcpy(saved_robots, RobotFrames, sizeof saved_robots);
        std::memcpy(saved_lasers, LaserFrames, sizeof saved_lasers);
        std::memcpy(saved_safe_robots, SafeRobotFrames, sizeof saved_safe_robots);
        std::memcpy(saved_safe_lasers, SafeLaserFrames, sizeof saved_safe_lasers);
        set_view_options({});
        saved_splash = ImageTable[IMAGE_SPLASH];

        background = makecol(0, 0, 0);
        nose = makecol(255, 255, 255);
        splash_colour = makecol(255, 128, 0);
        const int mask = makecol(255, 0, 255);
        for (int row = 0; row < ROBOT_LEVELS; ++row)
            for (int frame = 0; frame < ROBOT_FRAMES_PER_ROW; ++frame) {
                BITMAP *b = create_bitmap(ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE);
                clear_to_color(b, mask);
                circlefill(b, 24, 24, 12, body_colour(row, frame));
                rectfill(b, 21, 1, 27, 7, nose);
                RobotFrames[row * ROBOT_FRAMES_PER_ROW + frame] = b;
                BITMAP *safe = create_bitmap(ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE);
                blit(b, safe, 0, 0, 0, 0, ROBOT_FRAME_SIZE, ROBOT_FRAME_SIZE);
                circlefill(safe, 24, 24, 12, safe_body_colour(row, frame));
                SafeRobotFrames[row * ROBOT_FRAMES_PER_ROW + frame] = safe;
            }
        // Laser frames: their own colour, with a marker column just right of
        // the pivot so that a one-pixel shift is seen.
        for (int row = 0; row < ROBOT_LEVELS; ++row) {
            BITMAP *b = create_bitmap(LASER_FRAME_SIZE, LASER_FRAME_SIZE);
            clear_to_color(b, laser_colour(row));
            vline(b, 9, 0, 15, makecol(1, 2, 3));
            LaserFrames[row] = b;
            BITMAP *safe = create_bitmap(LASER_FRAME_SIZE, LASER_FRAME_SIZE);
            clear_to_color(safe, safe_laser_colour(row));
            vline(safe, 9, 0, 15, makecol(1, 2, 3));
            SafeLaserFrames[row] = safe;
        }
        splash = create_bitmap(LASER_FRAME_SIZE, LASER_FRAME_SIZE);
        clear_to_color(splash, splash_colour);
        ImageTable[IMAGE_SPLASH] = splash;

        reset_simulation();
        Camera = {0.0f, 1000.0f, 1000.0f};
        clear_to_color(BackBuffer, background);
    }

    void TearDown() override
    {
        for (BITMAP *b : RobotFrames)
            destroy_bitmap(b);
        for (BITMAP *b : LaserFrames)
            destroy_bitmap(b);
        for (BITMAP *b : SafeRobotFrames)
            destroy_bitmap(b);
        for (BITMAP *b : SafeLaserFrames)
            destroy_bitmap(b);
        destroy_bitmap(splash);
        std::memcpy(RobotFrames, saved_robots, sizeof saved_robots);
        std::memcpy(LaserFrames, saved_lasers, sizeof saved_lasers);
        std::memcpy(SafeRobotFrames, saved_safe_robots, sizeof saved_safe_robots);
        std::memcpy(SafeLaserFrames, saved_safe_lasers, sizeof saved_safe_lasers);
        set_view_options({});
        ImageTable[IMAGE_SPLASH] = saved_splash;
        std::memset(Actors, 0, sizeof Actors);
        std::memset(Shots, 0, sizeof Shots);
        std::memset(AwakeList, 0, sizeof AwakeList);
    }

    // A live, awake robot in `slot`, listed in AwakeList entry `entry`.
    Actor &wake(int entry, int slot, float x, float y, float heading, int level = 0, int frame = 0)
    {
        Actor &a = Actors[slot];
        a.x = x;
        a.y = y;
        a.heading = heading;
        a.level = level;
        a.frame = frame;
        a.alive = 1;
        a.awake = 1;
        AwakeList[entry] = slot;
        return a;
    }

    Shot &fire(int slot, float x, float y, float spin, int level = 0, int impact = 0)
    {
        Shot &s = Shots[slot];
        s.x = x;
        s.y = y;
        s.spin = spin;
        s.heading = spin;
        s.level = level;
        s.impact = impact;
        s.state = 1;
        return s;
    }

    int pixel(int x, int y) const { return getpixel(BackBuffer, x, y); }

    BITMAP *saved_robots[ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW];
    BITMAP *saved_lasers[ROBOT_LEVELS];
    BITMAP *saved_safe_robots[ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW];
    BITMAP *saved_safe_lasers[ROBOT_LEVELS];
    BITMAP *saved_splash = nullptr;
    BITMAP *splash = nullptr;
    int background = 0, nose = 0, splash_colour = 0;
};

// ---------------------------------------------------------------------------
// Placement and rotation
// ---------------------------------------------------------------------------

TEST_F(SpritesTest, ThePlayerAtTheFocusIsDrawnUprightAtItsPlace)
{
    Camera.angle = 0.0f;
    wake(1, PLAYER_SLOT, 2000.0f, 1500.0f, 0.0f, 0, 3);
    place_camera(2000.0f, 1500.0f);
    draw_sprites();

    // Exactly the frame, unturned, with its centre (24, 24) on (160, 200).
    BITMAP *frame = RobotFrames[3];
    for (int y = 0; y < ROBOT_FRAME_SIZE; ++y)
        for (int x = 0; x < ROBOT_FRAME_SIZE; ++x) {
            const int src = getpixel(frame, x, y);
            const int want = src == bitmap_mask_color(frame) ? background : src;
            ASSERT_EQ(pixel(136 + x, 176 + y), want) << x << "," << y;
        }
    EXPECT_EQ(pixel(135, 200), background);
    EXPECT_EQ(pixel(184, 200), background);
}

TEST_F(SpritesTest, RotationIsTheViewAngleMinusTheHeadingAfterAnyNumberOfTurns)
{
    struct Case {
        float angle, heading;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.0f, static_cast<float>(PI / 2)},  // turned left in the world: nose to the left
        {static_cast<float>(PI / 2), 0.0f},  // view turned: nose to the right
        {1.0f, -2.0f},
        {-2.5f, 0.7f},
        {700.25f, 700.25f},  // the player after many turns: upright
        {1000.0f, 0.3f},     // beyond the library's range unless reduced
        {-950.0f, 2.0f},
        {123456.0f, -3.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " heading " << c.heading);
        clear_to_color(BackBuffer, background);
        std::memset(AwakeList, 0, sizeof AwakeList);
        Camera.angle = c.angle;
        wake(2, 7, 3000.0f, 2000.0f, c.heading, 2, 1);
        place_camera(3000.0f, 2000.0f);
        draw_sprites();

        float vx, vy;
        world_to_view(3000.0f, 2000.0f, &vx, &vy);
        const double turn = static_cast<double>(c.angle) - c.heading;
        const int nx = static_cast<int>(vx) + static_cast<int>(std::lround(NOSE_DISTANCE * std::sin(turn)));
        const int ny = static_cast<int>(vy) - static_cast<int>(std::lround(NOSE_DISTANCE * std::cos(turn)));
        EXPECT_EQ(pixel(nx, ny), nose) << "nose expected at " << nx << "," << ny;
        EXPECT_EQ(pixel(static_cast<int>(vx), static_cast<int>(vy)), body_colour(2, 1));
    }
}

TEST_F(SpritesTest, ShotsTurnWithTheirSpinAboutTheirCentre)
{
    // The marker column sits one pixel right of the pivot: turned by a
    // quarter turn clockwise it lies one pixel below it.
    Camera.angle = static_cast<float>(PI / 2);
    place_camera(1000.0f, 1000.0f);
    fire(1, 1000.0f, 1000.0f - 50.0f, 0.0f, 4);
    draw_sprites();
    float vx, vy;
    world_to_view(1000.0f, 950.0f, &vx, &vy);
    const int ix = static_cast<int>(vx), iy = static_cast<int>(vy);
    EXPECT_EQ(pixel(ix, iy), laser_colour(4));
    EXPECT_EQ(pixel(ix, iy + 1), makecol(1, 2, 3));
    EXPECT_EQ(pixel(ix + 1, iy), laser_colour(4));
}

TEST_F(SpritesTest, ViewPositionsAreTruncatedTowardsZero)
{
    // Angle 0, origin (1000, 1000): view x = world x - 1000.
    struct Case {
        float wx;
        int pivot_x;
    };
    const Case cases[] = {{999.3f, 0}, {1319.9f, 319}, {1100.99f, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wx);
        clear_to_color(BackBuffer, background);
        std::memset(Shots, 0, sizeof Shots);
        fire(3, c.wx, 1100.0f, 0.0f, 1);
        draw_sprites();
        EXPECT_EQ(pixel(c.pivot_x, 100), laser_colour(1));
        if (c.pivot_x < 319) {
            EXPECT_EQ(pixel(c.pivot_x + 1, 100), makecol(1, 2, 3));
        }
    }
}

// A sprite whose pivot lies left of and above the BackBuffer: its visible part
// is exactly the same turned sprite drawn whole elsewhere, shifted. (The
// sanitizer build also sees that the negative position takes no undefined
// shift on its way into the library.)
TEST_F(SpritesTest, ASpriteCutByTheTopLeftCornerShowsTheSamePixels)
{
    const int shift = 40;
    wake(1, PLAYER_SLOT, 1000.0f + shift - 3, 1000.0f + shift - 2, 0.9f, 3, 5);
    draw_sprites();
    BITMAP *whole = create_bitmap(BackBuffer->w, BackBuffer->h);
    blit(BackBuffer, whole, 0, 0, 0, 0, whole->w, whole->h);

    clear_to_color(BackBuffer, background);
    wake(1, PLAYER_SLOT, 1000.0f - 3, 1000.0f - 2, 0.9f, 3, 5);
    draw_sprites();
    int drawn = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(pixel(x, y), getpixel(whole, x + shift, y + shift)) << x << "," << y;
            drawn += pixel(x, y) != background;
        }
    EXPECT_GT(drawn, 60);
    destroy_bitmap(whole);
}

// ---------------------------------------------------------------------------
// Which image, and what covers what
// ---------------------------------------------------------------------------

TEST_F(SpritesTest, ImagesComeFromTheLevelRowFrameAndImpact)
{
    struct Case {
        int level, frame, impact;
        int robot_colour, shot_colour;
    };
    const Case cases[] = {
        {0, 0, 0, body_colour(0, 0), laser_colour(0)},
        {3, 7, 0, body_colour(3, 7), laser_colour(3)},
        {6, 9, 0, body_colour(6, 9), laser_colour(6)},
        {2, 4, 15, body_colour(2, 4), makecol(255, 128, 0)},  // an impact shows the splash
        {2, 4, 1, body_colour(2, 4), makecol(255, 128, 0)},
        {-2, 1, 0, body_colour(0, 1), laser_colour(0)},  // below the rows: the lowest
        {-2147483647, 1, 0, body_colour(0, 1), laser_colour(0)},
        {9, 2, 0, body_colour(6, 2), laser_colour(6)},   // above: the highest
        {1, 12, 0, body_colour(1, 9), laser_colour(1)},  // no such frame: the last
        {1, -1, 0, body_colour(1, 0), laser_colour(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " frame " << c.frame << " impact " << c.impact);
        clear_to_color(BackBuffer, background);
        wake(1, PLAYER_SLOT, 1100.0f, 1100.0f, 0.0f, c.level, c.frame);
        fire(9, 1200.0f, 1100.0f, 0.0f, c.level, c.impact);
        draw_sprites();
        EXPECT_EQ(pixel(100, 100), c.robot_colour);
        EXPECT_EQ(pixel(200, 100), c.shot_colour);
    }
}

// The safe colours draw every robot and shot from the safe sheets, by the
// same rows and frames; an impact stays the one splash.
TEST_F(SpritesTest, SafeColoursDrawFromTheSafeSheets)
{
    struct Case {
        int level, frame, impact;
        int robot_colour, shot_colour;
    };
    const Case cases[] = {
        {0, 0, 0, safe_body_colour(0, 0), safe_laser_colour(0)},
        {3, 7, 0, safe_body_colour(3, 7), safe_laser_colour(3)},
        {9, 12, 0, safe_body_colour(6, 9), safe_laser_colour(6)},
        {2, 4, 15, safe_body_colour(2, 4), makecol(255, 128, 0)},
    };
    set_view_options({false, false, true});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " frame " << c.frame << " impact " << c.impact);
        clear_to_color(BackBuffer, background);
        wake(1, PLAYER_SLOT, 1100.0f, 1100.0f, 0.0f, c.level, c.frame);
        fire(9, 1200.0f, 1100.0f, 0.0f, c.level, c.impact);
        draw_sprites();
        EXPECT_EQ(pixel(100, 100), c.robot_colour);
        EXPECT_EQ(pixel(200, 100), c.shot_colour);
    }
}

// In the still view the world is drawn at angle 0 about the player, whatever
// the Camera's angle: the player's robot at the middle of the picture with its
// nose the way it walks, the others at their places, each turned by minus its
// own heading, and a shot where its world position puts it.
TEST_F(SpritesTest, InTheStillViewTheRobotIsCentredAndTurnsByItsHeading)
{
    set_view_options({true, false, false});
    const float headings[] = {0.0f, static_cast<float>(PI / 2), 2.0f, -1.2f, 700.25f};
    for (float heading : headings) {
        SCOPED_TRACE(heading);
        clear_to_color(BackBuffer, background);
        std::memset(AwakeList, 0, sizeof AwakeList);
        std::memset(Shots, 0, sizeof Shots);
        Camera.angle = heading;  // as the rules keep it
        wake(1, PLAYER_SLOT, 3000.0f, 2000.0f, heading, 0, 2);
        place_camera(3000.0f, 2000.0f);
        wake(2, 9, 3100.0f, 2060.0f, 1.0f, 4, 0);
        fire(5, 2920.0f, 1950.0f, 0.0f, 2);
        draw_sprites();

        // Forward is (-sin, -cos) of the heading.
        const double h = heading;
        EXPECT_EQ(pixel(160, 120), body_colour(0, 2));
        EXPECT_EQ(pixel(160 - static_cast<int>(std::lround(NOSE_DISTANCE * std::sin(h))),
                        120 - static_cast<int>(std::lround(NOSE_DISTANCE * std::cos(h)))),
                  nose);
        EXPECT_EQ(pixel(260, 180), body_colour(4, 0));
        EXPECT_EQ(pixel(260 - static_cast<int>(std::lround(NOSE_DISTANCE * std::sin(1.0))),
                        180 - static_cast<int>(std::lround(NOSE_DISTANCE * std::cos(1.0)))),
                  nose);
        EXPECT_EQ(pixel(80, 70), laser_colour(2));
        EXPECT_EQ(pixel(81, 70), makecol(1, 2, 3));

        float vx, vy;
        world_to_view(3000.0f, 2000.0f, &vx, &vy);
        EXPECT_EQ(vx, 160.0f);
        EXPECT_EQ(vy, 120.0f);
    }
}

TEST_F(SpritesTest, RobotsCoverShotsAndLaterEntriesCoverEarlierOnes)
{
    // Three sprites on one spot: the shot in the highest slot, then the
    // player in entry 1 and an enemy in entry 3. The enemy shows.
    fire(255, 1100.0f, 1100.0f, 0.0f, 5);
    wake(1, PLAYER_SLOT, 1100.0f, 1100.0f, 0.0f, 0, 0);
    wake(3, 40, 1100.0f, 1100.0f, 0.0f, 4, 2);
    draw_sprites();
    EXPECT_EQ(pixel(100, 100), body_colour(4, 2));

    // Entry order, not slot order, decides.
    clear_to_color(BackBuffer, background);
    std::memset(AwakeList, 0, sizeof AwakeList);
    wake(1, 40, 1100.0f, 1100.0f, 0.0f, 4, 2);
    wake(2, PLAYER_SLOT, 1100.0f, 1100.0f, 0.0f, 0, 0);
    draw_sprites();
    EXPECT_EQ(pixel(100, 100), body_colour(0, 0));
    // The shot still shows where no robot covers it: the disc has radius 12.
    EXPECT_EQ(pixel(100 + 4, 100 + 7), body_colour(0, 0));
    fire(254, 1150.0f, 1100.0f, 0.0f, 5);
    draw_sprites();
    EXPECT_EQ(pixel(150, 100), laser_colour(5));
}

TEST_F(SpritesTest, FreeSlotsSleepersDeadAndStrayEntriesDrawNothing)
{
    wake(1, PLAYER_SLOT, 1100.0f, 1100.0f, 0.0f);
    Actors[PLAYER_SLOT].alive = 0;  // listed but destroyed
    Actors[20] = Actors[PLAYER_SLOT];
    Actors[20].alive = 1;
    Actors[20].awake = 1;  // alive and awake but not listed
    AwakeList[2] = 5000;   // no such slot
    AwakeList[3] = -4;
    fire(4, 1150.0f, 1100.0f, 0.0f);
    Shots[4].state = 0;                // a spent shot keeps its fields
    fire(5, 1.0e30f, -1.0e30f, 0.0f);  // nowhere near the view
    fire(6, NAN, 1100.0f, NAN);
    draw_sprites();
    for (int y = 0; y < BackBuffer->h; ++y)
        for (int x = 0; x < BackBuffer->w; ++x)
            ASSERT_EQ(pixel(x, y), background) << x << "," << y;
}

// ---------------------------------------------------------------------------
// Culling and the camera taken once per frame
// ---------------------------------------------------------------------------

// Every sprite drawn the plain way: its own view transform and rotation, no
// culling at all. The library call is pivot_scaled_sprite's own, with the
// positions scaled by multiplication since they can be negative here.
void draw_sprites_plainly()
{
    auto draw = [](BITMAP *image, float wx, float wy, float heading, int pivot) {
        float vx, vy;
        world_to_view(wx, wy, &vx, &vy);
        const int ix = static_cast<int>(vx), iy = static_cast<int>(vy);
        const double turn = std::fmod(static_cast<double>(Camera.angle) - heading, 2 * PI);
        const fixed rotation = fixmul(ftofix(turn), radtofix_r);
        BackBuffer->vtable->pivot_scaled_sprite_flip(BackBuffer, image, ix * 65536, iy * 65536, pivot * 65536,
                                                     pivot * 65536, rotation, 65536, 0);
    };
    for (const Shot &s : Shots) {
        if (s.state != 0)
            draw(s.impact != 0 ? ImageTable[IMAGE_SPLASH] : LaserFrames[level_row(s.level)], s.x, s.y, s.spin,
                 LASER_FRAME_SIZE / 2);
    }
    for (int j = 1; j < AWAKE_SLOTS; ++j) {
        const Actor &r = Actors[AwakeList[j]];
        if (AwakeList[j] != 0 && r.alive != 0)
            draw(RobotFrames[level_row(r.level) * ROBOT_FRAMES_PER_ROW + r.frame], r.x, r.y, r.heading,
                 ROBOT_FRAME_SIZE / 2);
    }
}

// The world position that shows at view (vx, vy) under the current Camera.
void view_to_world(double vx, double vy, float *wx, float *wy)
{
    const double c = std::cos(static_cast<double>(Camera.angle)), s = std::sin(static_cast<double>(Camera.angle));
    *wx = static_cast<float>(Camera.origin_x + c * vx + s * vy);
    *wy = static_cast<float>(Camera.origin_y - s * vx + c * vy);
}

// The world position of a view point `out` px beyond edge 0 (left), 1
// (right), 2 (top) or 3 (bottom) of a w+1 by h+1 view, `along` that edge.
void edge_spot(int edge, double out, double along, double w, double h, float *wx, float *wy)
{
    const double spots[4][2] = {{-out, along}, {w + out, along + 3}, {along + 40, -out}, {along + 60, h + out}};
    view_to_world(spots[edge][0], spots[edge][1], wx, wy);
}

// Images with no transparent pixel and a colour per source pixel, so that
// every pixel a turned sprite covers shows, up to its farthest corner.
class SpriteExtentTest : public SpritesTest {
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        for (int i = 0; i < ROBOT_LEVELS * ROBOT_FRAMES_PER_ROW; ++i)
            for (int y = 0; y < ROBOT_FRAME_SIZE; ++y)
                for (int x = 0; x < ROBOT_FRAME_SIZE; ++x)
                    putpixel(RobotFrames[i], x, y, makecol(5 * x, 5 * y, 3 * i));
        for (int row = 0; row < ROBOT_LEVELS; ++row)
            for (int y = 0; y < LASER_FRAME_SIZE; ++y)
                for (int x = 0; x < LASER_FRAME_SIZE; ++x)
                    putpixel(LaserFrames[row], x, y, makecol(16 * x, 16 * y, 30 * row));
        for (int y = 0; y < LASER_FRAME_SIZE; ++y)
            for (int x = 0; x < LASER_FRAME_SIZE; ++x)
                putpixel(splash, x, y, makecol(255 - 16 * x, 16 * y, 128));
    }
};

// A crowd around and across all four edges, from well inside to just beyond
// where a turned sprite's farthest corner can reach, at angles of every
// quadrant and of many turns: the frame is the plain one, pixel for pixel.
TEST_F(SpriteExtentTest, FramesEqualPlainDrawingOfEverySpriteAtAnyAngle)
{
    const float angles[] = {0.0f,  0.3f, 0.7853982f, 1.5707964f, 2.0f,    3.1415927f,
                            -2.2f, 4.9f, 700.25f,    1000.3f,    -5000.7f};
    BITMAP *plain = create_bitmap(BackBuffer->w, BackBuffer->h);
    for (float angle : angles) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        std::memset(Actors, 0, sizeof Actors);
        std::memset(Shots, 0, sizeof Shots);
        std::memset(AwakeList, 0, sizeof AwakeList);
        Camera.angle = angle;
        place_camera(3000.0f, 2000.0f);

        // Robot pivots from 44 px outside each edge to 12 px inside it, in
        // steps of one and a half pixels so that truncation lands on both
        // sides of every bound; shots, which reach less far, 22 px further in.
        const double w = BackBuffer->w - 1, h = BackBuffer->h - 1;
        for (int i = 0; i < 38; ++i) {
            const double along = 17.0 + 7.3 * i;
            for (int edge = 0; edge < 4; ++edge) {
                const int n = 1 + 4 * i + edge;  // AwakeList entry and Shot slot
                float wx, wy;
                edge_spot(edge, 44.0 - 1.5 * i, along, w, h, &wx, &wy);
                wake(n, n + 1, wx, wy, 0.37f * n - 3.0f, n % ROBOT_LEVELS, n % ROBOT_FRAMES_PER_ROW);
                edge_spot(edge, 22.0 - 1.5 * i, along, w, h, &wx, &wy);
                fire(n, wx, wy, 0.61f * n + 1.0f, n % ROBOT_LEVELS, n % 5 == 0 ? 3 : 0);
            }
        }

        clear_to_color(BackBuffer, background);
        draw_sprites();
        BITMAP *drawn = BackBuffer;
        BackBuffer = plain;
        clear_to_color(plain, background);
        draw_sprites_plainly();
        BackBuffer = drawn;

        int differing = 0;
        for (int y = 0; y < drawn->h; ++y)
            for (int x = 0; x < drawn->w; ++x)
                differing += getpixel(drawn, x, y) != getpixel(plain, x, y);
        EXPECT_EQ(differing, 0);
    }
    destroy_bitmap(plain);
}

// ---------------------------------------------------------------------------
// The conversion to the library's angle
// ---------------------------------------------------------------------------

// The same direction, whatever the number of whole turns added to it.
TEST(RotationToFixed, EqualsTheOneTurnValueModuloAFullTurn)
{
    constexpr std::int64_t FULL_TURN = 256LL << 16;
    struct Case {
        double radians;
        std::int64_t want;  // library units, 1/65536 of a 256th of a turn
    };
    const Case cases[] = {
        {0.0, 0},
        {PI / 2, 64LL << 16},
        {-PI / 2, -(64LL << 16)},
        {PI, 128LL << 16},
        {1.0, 2670177},
        {1.0 + 2 * PI * 150, 2670177},  // past the point where the plain conversion saturates
        {1.0 - 2 * PI * 1000, 2670177},
        {-2.0 + 2 * PI * 50000, -2 * 2670177},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radians);
        const std::int64_t got = rotation_to_fixed(c.radians);
        EXPECT_LT(std::llabs(got), FULL_TURN);
        std::int64_t diff = (got - c.want) % FULL_TURN;
        if (diff > FULL_TURN / 2)
            diff -= FULL_TURN;
        if (diff < -FULL_TURN / 2)
            diff += FULL_TURN;
        // ftofix keeps radians to 1/65536, which is about 41 units here.
        EXPECT_LE(std::llabs(diff), 48);
    }
}

TEST(RotationToFixed, ValuesThatAreNoAngleGiveNoTurn)
{
    for (double r : {static_cast<double>(NAN), static_cast<double>(INFINITY), -static_cast<double>(INFINITY)})
        EXPECT_EQ(rotation_to_fixed(r), 0) << r;
    EXPECT_LT(std::llabs(static_cast<long long>(rotation_to_fixed(1.0e30))), 256LL << 16);
}

}  // namespace
