// The turning camera: placement keeps the focus at (160, 200) for any angle,
// and world directions turn into view directions as the player sees them.
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Camera = {0.0f, 0.0f, 0.0f}; }

    static void expect_view(float wx, float wy, float vx, float vy, float tolerance)
    {
        float gx, gy;
        world_to_view(wx, wy, &gx, &gy);
        EXPECT_NEAR(gx, vx, tolerance) << "world " << wx << "," << wy;
        EXPECT_NEAR(gy, vy, tolerance) << "world " << wx << "," << wy;
    }
};

TEST_F(CameraTest, UnturnedViewAtTheStartOfTheFirstGame)
{
    place_camera(4096.0f, 3936.0f);
    EXPECT_EQ(Camera.origin_x, 3936.0f);
    EXPECT_EQ(Camera.origin_y, 3736.0f);
    EXPECT_EQ(Camera.angle, 0.0f) << "placing never turns the view";

    float vx, vy;
    world_to_view(4096.0f, 3936.0f, &vx, &vy);
    EXPECT_EQ(vx, 160.0f);
    EXPECT_EQ(vy, 200.0f);
    world_to_view(4096.0f, 3836.0f, &vx, &vy);
    EXPECT_EQ(vx, 160.0f);
    EXPECT_EQ(vy, 100.0f);
}

// Facing -x (heading pi/2) turns the view so that -x is up and -y is to the right.
TEST_F(CameraTest, QuarterTurnShowsMinusXUp)
{
    Camera.angle = static_cast<float>(M_PI / 2);
    const float fx = 1234.5f, fy = 777.25f;
    place_camera(fx, fy);
    expect_view(fx, fy, 160, 200, 1e-3f);
    expect_view(fx - 100, fy, 160, 100, 1e-3f);
    expect_view(fx, fy - 100, 260, 200, 1e-3f);
    expect_view(fx + 100, fy, 160, 300, 1e-3f);
}

TEST_F(CameraTest, FocusStaysAtItsViewPointForAnyAngle)
{
    const float angles[] = {0.0f, 0.02f, -0.02f, 1.0f, -2.5f, 3.14159274f, 100.0f, -1000.0f, 5000.3f};
    const float foci[][2] = {{4096, 3936}, {0, 0}, {8191.5f, 4095.5f}, {-300, 9000}};
    for (float angle : angles) {
        for (const auto &f : foci) {
            Camera.angle = angle;
            place_camera(f[0], f[1]);
            EXPECT_EQ(Camera.angle, angle);
            expect_view(f[0], f[1], 160, 200, 2e-3f);
        }
    }
}

// The angle is never wrapped: many turns one way show the same view as the
// angle within one turn, up to the float rounding of the large angle itself.
TEST_F(CameraTest, ViewAngleOfManyTurnsNeedsNoWrapping)
{
    const float base = 0.7f;
    const int turns[] = {1, 10, -10, 100};
    const float points[][2] = {{4096, 3936}, {4100, 3800}, {4300, 4000}, {3900, 3700}};

    for (int k : turns) {
        Camera.angle = base;
        place_camera(4096, 3936);
        float ref[4][2];
        for (int i = 0; i < 4; ++i)
            world_to_view(points[i][0], points[i][1], &ref[i][0], &ref[i][1]);

        Camera.angle = static_cast<float>(base + 2 * M_PI * k);
        place_camera(4096, 3936);
        for (int i = 0; i < 4; ++i)
            expect_view(points[i][0], points[i][1], ref[i][0], ref[i][1], 0.05f);
    }
}

TEST_F(CameraTest, PointsOffTheViewAreNotClipped)
{
    place_camera(4096, 3936);
    expect_view(4096 - 1000, 3936 + 500, 160 - 1000, 200 + 500, 0);
    expect_view(4096 + 5000, 3936 - 5000, 160 + 5000, 200 - 5000, 0);
}

}  // namespace
