// The Camera: the view angle and origin that the player writes as it moves,
// and the placement that keeps the player at (160, 200) on the view. The
// renderer only reads it. Sums and products are formed in double and only the
// stored results are rounded to float, so the terrain, the sprites and the
// rules agree on where everything shows.
#include "actors/actors.h"

#include <cmath>

CameraRecord Camera;

void place_camera(float fx, float fy)
{
    double c = std::cos(static_cast<double>(Camera.angle));
    double s = std::sin(static_cast<double>(Camera.angle));
    Camera.origin_x = static_cast<float>(fx - VIEW_FOCUS_X * c - VIEW_FOCUS_Y * s);
    Camera.origin_y = static_cast<float>(fy - VIEW_FOCUS_Y * c + VIEW_FOCUS_X * s);
}
