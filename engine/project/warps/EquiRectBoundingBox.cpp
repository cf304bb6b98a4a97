// The extent of a projected image on the sphere, from points of its border and the poles.
#include "engine/project/warps/EquiRectProjection.h"

#include <algorithm>

namespace Vantor {

namespace {

// The running extent; latitudes and longitudes in degrees.
struct CBounds {
    double minLongitude = 1e100;
    double minLatitude = 1e100;
    double maxLongitude = -1e100;
    double maxLatitude = -1e100;
};

// Widens the bounds by one border point (an image point, not relative). An image reaches at most 90
// degrees of longitude to either side of its centre's longitude c.
void ExtendBounds(const CEquiRectProjection& projection, CBounds& bounds, const CDoublePoint& point, double c)
{
    const CDoublePoint& centre = projection.GetOpticalCentre();
    CDoublePoint sphere = projection.ImageToSphere(point - centre);
    if (sphere.x > c + 90 || sphere.x < c - 90) {
        sphere.x = sphere.x > c + 90 ? c + 90 : c - 90;
        CDoublePoint moved;
        if (projection.SphereToImage(sphere, moved)) sphere = projection.ImageToSphere(moved - centre);
    }
    bounds.minLongitude = std::min(bounds.minLongitude, sphere.x);
    bounds.minLatitude = std::min(bounds.minLatitude, sphere.y);
    bounds.maxLongitude = std::max(bounds.maxLongitude, sphere.x);
    bounds.maxLatitude = std::max(bounds.maxLatitude, sphere.y);
}

// The bounds once the poles are looked at: a pole that shows inside the image makes the image span
// 180 degrees of longitude and reach that pole.
template <class Inside>
CDoubleRect FinishBounds(const CEquiRectProjection& projection, CBounds bounds, double c, Inside inside)
{
    const double offset = projection.GetLatitudeOffset();
    CDoublePoint pole;
    if (projection.SphereToImage({c, offset + 90}, pole) && inside(pole)) {
        bounds.maxLatitude = offset + 90;
        bounds.minLongitude = c - 90;
        bounds.maxLongitude = c + 90;
    }
    if (projection.SphereToImage({c, offset - 90}, pole) && inside(pole)) {
        return {c - 90, offset - 90, c + 90, bounds.maxLatitude};
    }
    return {bounds.minLongitude, bounds.minLatitude, bounds.maxLongitude, bounds.maxLatitude};
}

CDoubleRect GetRectangleBounds(const CEquiRectProjection& projection)
{
    const double w = projection.GetWidth();
    const double h = projection.GetHeight();
    const CDoublePoint middle{w * 0.5, h * 0.5};
    const double c = projection.ImageToSphere(middle - projection.GetOpticalCentre()).x;
    CBounds bounds;
    const CDoublePoint border[] = {{0, 0}, {0, middle.y}, {0, h}, {middle.x, h}, {w, h}, {w, middle.y}, {w, 0}, {middle.x, 0}};
    for (const CDoublePoint& point : border) ExtendBounds(projection, bounds, point, c);
    return FinishBounds(projection, bounds, c, [w, h](const CDoublePoint& p) {
        return p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h;
    });
}

// The circle's centre is kept in parts of the image width and height, its radius in parts of the
// image width, as the lens model defines them.
CDoubleRect GetCircleBounds(const CEquiRectProjection& projection)
{
    const double w = projection.GetWidth();
    const double h = projection.GetHeight();
    const CLens& lens = projection.GetLens();
    const CDoublePoint circle{w * lens.GetCircleCentre().x, h * lens.GetCircleCentre().y};
    const double r = w * lens.GetCircleRadius();
    const double c = projection.ImageToSphere(circle - projection.GetOpticalCentre()).x;
    CBounds bounds;
    const CDoublePoint border[] = {{circle.x - r, circle.y}, {circle.x, circle.y + r}, {circle.x + r, circle.y}, {circle.x, circle.y - r}};
    for (const CDoublePoint& point : border) ExtendBounds(projection, bounds, point, c);
    return FinishBounds(projection, bounds, c, [circle, r](const CDoublePoint& p) {
        const double dx = p.x - circle.x;
        const double dy = p.y - circle.y;
        return dx * dx + dy * dy < r * r;
    });
}

} // namespace

CDoubleRect CEquiRectProjection::GetBoundingBox() const
{
    if (m_lens->GetType() == ELensType::CircularFisheye) return GetCircleBounds(*this);
    return GetRectangleBounds(*this);
}

} // namespace Vantor
