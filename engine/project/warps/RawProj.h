// CRawProj: the camera model beneath every mapping between a photograph and the sphere. It takes a
// direction (longitude, latitude in degrees, relative to the camera's frame) to a point of the image
// plane and back, for a focal length f in pixels, a tilt (elevation of the optical axis) and a roll
// (turn about the axis). Plane points have x to the right and y upward, in the unit of f, with the
// origin on the optical axis.
//
// Degrees become radians through kRawRadiansPerDegree and radians degrees through
// kRawDegreesPerRadian; the two are not exact inverses, so GetTilt after SetTilt(10) differs from 10
// in the last digits. Project fails (returns false) for a direction the camera cannot show and then
// leaves the angles in radians in the point; Unproject always succeeds. Projections are used by
// the one thread that owns them.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"

namespace Vantor {

inline constexpr double kRawRadiansPerDegree = 0.01745329252;
inline constexpr double kRawDegreesPerRadian = 57.29577951289617;

class CRawProj : public CRefCount {
public:
    ~CRawProj() override = default;

    virtual void SetFocal(double focal) = 0;
    // Angles in degrees; setting the value already held (after conversion) changes nothing.
    virtual void SetTilt(double degrees) = 0;
    virtual void SetRoll(double degrees) = 0;
    virtual double GetFocal() const = 0;
    virtual double GetTilt() const = 0;
    virtual double GetRoll() const = 0;

    // (longitude, latitude) in degrees to (x, y) on the plane.
    virtual bool Project(CDoublePoint& point) const = 0;
    // (x, y) on the plane to (longitude, latitude) in degrees, longitude within -180..180.
    virtual void Unproject(CDoublePoint& point) const = 0;
};

} // namespace Vantor
