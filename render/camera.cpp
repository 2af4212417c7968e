// The turning camera: the view shows the world rotated by the player's
// heading about a focus that stays at (160, 200). Sums and products are
// formed in double and only the stored results are rounded to float, so the
// terrain, the sprites and the rules agree on where everything shows.
#include "render/render.h"

#include <cmath>

CameraRecord Camera;

void world_to_view(float wx, float wy, float *vx, float *vy)
{
    double dx = static_cast<double>(wx) - Camera.origin_x;
    double dy = static_cast<double>(wy) - Camera.origin_y;
    double c = std::cos(static_cast<double>(Camera.angle));
    double s = std::sin(static_cast<double>(Camera.angle));
    *vx = static_cast<float>(c * dx - s * dy);
    *vy = static_cast<float>(s * dx + c * dy);
}

void place_camera(float fx, float fy)
{
    double c = std::cos(static_cast<double>(Camera.angle));
    double s = std::sin(static_cast<double>(Camera.angle));
    Camera.origin_x = static_cast<float>(fx - VIEW_FOCUS_X * c - VIEW_FOCUS_Y * s);
    Camera.origin_y = static_cast<float>(fy - VIEW_FOCUS_Y * c + VIEW_FOCUS_X * s);
}
