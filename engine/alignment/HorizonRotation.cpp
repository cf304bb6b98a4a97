/*
 * Composes the turns of the horizon alignment from rotations about the coordinate axes. An image
 * at azimuth 0 and elevation 0 looks along x, with y sideways and z up, so roll is a turn about x,
 * elevation one about y and azimuth one about z. Angles are converted to radians where a rotation
 * is made, except those from GetSpherical, which already are radians.
 */
#include "engine/alignment/HorizonRotation.h"

#include "engine/project/ImagePosition.h"

#include <cmath>

namespace Vantor::Execution {
namespace {

constexpr CHomogeneousVector kAxisX{1, 0, 0, 1};
constexpr CHomogeneousVector kAxisY{0, 1, 0, 1};
constexpr CHomogeneousVector kAxisZ{0, 0, 1, 1};

CTransformMatrix Rotation(double radians, const CHomogeneousVector& axis)
{
    CTransformMatrix m;
    m.SetAxisRotation(static_cast<float>(radians), axis);
    return m;
}

// Vectors are rows, so the product applies a first and b second; swapping the arguments gives a
// different turn.
CTransformMatrix Product(const CTransformMatrix& a, const CTransformMatrix& b)
{
    return CTransformMatrix::Multiply(a, b);
}

} // namespace

CHorizonImageRecord MakeHorizonImageRecord(double longitude, double latitude, double roll, double radius)
{
    CHorizonImageRecord record;
    record.vector.SetFromSpherical(static_cast<float>(radius), static_cast<float>(longitude * kHorizonDegreesToRadians),
                                   static_cast<float>(latitude * kHorizonDegreesToRadians));
    record.roll = roll;
    return record;
}

CTransformMatrix BuildHorizonRotation(double pan, double rot)
{
    // The x axis carried round by pan is the axis of the turn: pan 0 keeps x, pan 90 gives y.
    const CHomogeneousVector axis = CTransformMatrix::Transform(Rotation(pan * kHorizonDegreesToRadians, kAxisZ), kAxisX);
    return Rotation(rot * kHorizonDegreesToRadians, axis);
}

CTransformMatrix BuildFinalHorizonRotation(double pan, double rot, const CHorizonImageRecord& record)
{
    const CTransformMatrix turn = BuildHorizonRotation(pan, rot);
    float radius = 0, azimuth = 0, elevation = 0;
    CTransformMatrix::Transform(turn, record.vector).GetSpherical(radius, azimuth, elevation);
    // The azimuth is measured after the turn, because the turn itself may shift it. Rotating about
    // z leaves heights and rolls as they were, so this step does not disturb what the search
    // achieved.
    return Product(turn, Rotation(-azimuth, kAxisZ));
}

float GetRollAfterRotation(double roll, const CHomogeneousVector& vector, const CTransformMatrix& turn)
{
    // The image's up direction, carried from the image's own frame to the sphere, turned, and
    // carried back into the frame of the turned image.
    CHomogeneousVector up =
        CTransformMatrix::Transform(Rotation(roll * kHorizonDegreesToRadians, kAxisX), CHomogeneousVector{0, 0, 1, 1});
    float radius = 0, azimuth = 0, elevation = 0;
    vector.GetSpherical(radius, azimuth, elevation);
    // Elevation comes before azimuth because the y axis is the image's sideways axis only while
    // the image is still at azimuth 0. The way back below undoes the two in reverse order, with
    // the turned angles.
    up = CTransformMatrix::Transform(Product(Rotation(-elevation, kAxisY), Rotation(azimuth, kAxisZ)), up);
    up = CTransformMatrix::Transform(turn, up);
    CTransformMatrix::Transform(turn, vector).GetSpherical(radius, azimuth, elevation);
    up = CTransformMatrix::Transform(Product(Rotation(-azimuth, kAxisZ), Rotation(elevation, kAxisY)), up);
    // A roll of 30 gives an up vector of about (0, -0.5, 0.87), which this turns back into 30; the
    // result lies within 180 degrees of 0.
    return static_cast<float>(-std::atan2(up.y, up.z) * kHorizonRadiansToDegrees);
}

CTransformMatrix BuildAttitudeRotation(const CImagePosition& position, double tilt, double roll, double /*radius*/)
{
    const double longitude = position.GetCentre().x;
    const double latitude = position.GetCentre().y;
    // The first two rotations bring the image to longitude 0 and latitude 0. Only there is x its
    // viewing axis, so the roll correction must follow them and the tilt must come last. A present
    // roll of 5 and a wanted roll of 0 give a turn of -5 about x.
    CTransformMatrix m = Product(Rotation(-longitude * kHorizonDegreesToRadians, kAxisZ),
                                 Rotation(latitude * kHorizonDegreesToRadians, kAxisY));
    m = Product(m, Rotation((roll - position.GetRoll()) * kHorizonDegreesToRadians, kAxisX));
    return Product(m, Rotation(-tilt * kHorizonDegreesToRadians, kAxisY));
}

} // namespace Vantor::Execution
