// The turning camera: the view shows the world rotated by the player's
// heading about a focus that stays at (160, 200). Sums and products are
// formed in double and only the stored results are rounded to float, so the
// terrain, the sprites and the rules agree on where everything shows.
#include "render/render.h"

#include <cmath>

CameraRecord Camera;

ViewTransform view_transform()
{
    const double angle = Camera.angle;
    return {angle, std::cos(angle), std::sin(angle), Camera.origin_x, Camera.origin_y};
}

void transform_to_view(const ViewTransform &t, float wx, float wy, float *vx, float *vy)
{
    double dx = static_cast<double>(wx) - t.origin_x;
    double dy = static_cast<double>(wy) - t.origin_y;
    *vx = static_cast<float>(t.c * dx - t.s * dy);
    *vy = static_cast<float>(t.s * dx + t.c * dy);
}

void world_to_view(float wx, float wy, float *vx, float *vy)
{
    transform_to_view(view_transform(), wx, wy, vx, vy);
}

void place_camera(float fx, float fy)
{
    double c = std::cos(static_cast<double>(Camera.angle));
    double s = std::sin(static_cast<double>(Camera.angle));
    Camera.origin_x = static_cast<float>(fx - VIEW_FOCUS_X * c - VIEW_FOCUS_Y * s);
    Camera.origin_y = static_cast<float>(fy - VIEW_FOCUS_Y * c + VIEW_FOCUS_X * s);
}
