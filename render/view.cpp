// The view transform: world positions to BackBuffer positions under the
// Camera the frame is drawn under, turned about the point its origin names.
// Sums and products are formed in double and only the stored results are
// rounded to float, as the Camera's own placement does.
//
// The simulation's Camera is rule state (the player walks along it); the still
// view is only a way of drawing, so it is made here from the player's place
// and never written back.
#include "render/render.h"

#include "render/render_internal.h"

#include <cmath>

static ViewOptions Options = {};

void set_view_options(const ViewOptions &options)
{
    Options = options;
}

ViewOptions view_options()
{
    return Options;
}

CameraRecord drawn_camera()
{
    if (!Options.north_view)
        return Camera;
    const Actor &player = Actors[PLAYER_SLOT];
    return {0.0f, static_cast<float>(static_cast<double>(player.x) - NORTH_FOCUS_X),
            static_cast<float>(static_cast<double>(player.y) - NORTH_FOCUS_Y)};
}

ViewTransform view_transform()
{
    const CameraRecord camera = drawn_camera();
    const double angle = camera.angle;
    return {angle, std::cos(angle), std::sin(angle), camera.origin_x, camera.origin_y};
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
