// CRawRectilinearProj: the pinhole camera (a direction at angle theta from the axis lands at
// f tan theta from the centre); CRawAzimuthalProj: the equal-area (equisolid angle) fisheye, at
// 2 f sin(theta / 2). Both keep the sines and cosines of tilt and roll from the setters, so a point
// costs a handful of trigonometric calls.
//
// Project fails for directions on or behind the rectilinear image plane (cosine of theta below
// 1e-9) and for the one direction straight behind the fisheye (cosine below -0.999999999); a point
// that is not a number fails too. Unproject always succeeds: the sine of the latitude is clamped, so
// rounding never fails, and at the poles (|cos latitude| < 1e-9) the longitude is 0. Fisheye plane
// points beyond 2 f from the centre are taken as straight behind the camera. Tilts of +-90 degrees
// (a camera looking at a pole) map as precisely as any other.
#pragma once

#include <cmath>

#include "engine/project/warps/RawProj.h"

namespace Vantor {

class CRawRectilinearProj : public CRawProj {
public:
    // Tilt and roll in radians, stored as given.
    CRawRectilinearProj(double focal, double tiltRadians, double rollRadians);

    void SetFocal(double focal) override;
    void SetTilt(double degrees) override;
    void SetRoll(double degrees) override;
    double GetFocal() const override { return m_focal; }
    double GetTilt() const override { return m_tilt * kRawDegreesPerRadian; }
    double GetRoll() const override { return m_roll * kRawDegreesPerRadian; }

    bool Project(CDoublePoint& point) const override;
    void Unproject(CDoublePoint& point) const override;

protected:
    // The cosine of the angle between the direction (radians) and the optical axis.
    double AxisCosine(double cosLongitude, double sinLatitude, double cosLatitude) const
    {
        return cosLongitude * (m_cosTilt * cosLatitude) + sinLatitude * m_sinTilt;
    }
    // A point of the sphere (degrees) in radians with the sines and cosines both projections use,
    // and its cosine to the optical axis.
    struct CSphereAngles {
        double longitude;
        double latitude;
        double cosLongitude;
        double sinLatitude;
        double cosLatitude;
        double axisCosine;
    };
    CSphereAngles Angles(const CDoublePoint& degrees) const
    {
        CSphereAngles a;
        a.longitude = degrees.x * kRawRadiansPerDegree;
        a.latitude = degrees.y * kRawRadiansPerDegree;
        a.cosLongitude = std::cos(a.longitude);
        a.sinLatitude = std::sin(a.latitude);
        a.cosLatitude = std::cos(a.latitude);
        a.axisCosine = AxisCosine(a.cosLongitude, a.sinLatitude, a.cosLatitude);
        return a;
    }
    // Turns camera-frame plane coordinates by the roll.
    CDoublePoint ApplyRoll(double x, double y) const
    {
        return {x * m_cosRoll + y * m_sinRoll, m_cosRoll * y - m_sinRoll * x};
    }
    // A unit direction in the frame of the camera before its tilt: to the right, up and along the
    // optical axis.
    struct CCameraDirection {
        double right;
        double up;
        double forward;
    };
    // The direction tilted up to the sphere: (longitude, latitude) in degrees.
    CDoublePoint ToSphere(const CCameraDirection& direction) const;

    double m_focal;
    double m_focalSquared;
    double m_tilt; // radians
    double m_roll; // radians
    double m_sinTilt;
    double m_cosTilt;
    double m_sinRoll;
    double m_cosRoll;
};

class CRawAzimuthalProj final : public CRawRectilinearProj {
public:
    using CRawRectilinearProj::CRawRectilinearProj;

    bool Project(CDoublePoint& point) const override;
    void Unproject(CDoublePoint& point) const override;
};

} // namespace Vantor
