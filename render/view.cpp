// The view transform: world positions to BackBuffer positions under the
// Camera (actors/actors.h), turned about the point the Camera's origin names.
// Sums and products are formed in double and only the stored results are
// rounded to float, as the Camera's own placement does.
#include "render/render.h"

#include "render/render_internal.h"

#include <cmath>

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
