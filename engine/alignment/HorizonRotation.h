// The rotations of the horizon alignment: the whole arrangement of a panorama turned as one rigid
// body. Angles are degrees at the interfaces unless a name says otherwise; the matrix work is single
// precision and vectors are rows (v·M). Image vectors are centres on a sphere whose radius (the
// focal length in pixels) scales them without changing any angle.
#pragma once

#include "engine/alignment/HomogeneousVector.h"
#include "engine/alignment/TransformMatrix.h"

namespace Vantor {
class CImagePosition;
} // namespace Vantor

namespace Vantor::Execution {

inline constexpr double kHorizonDegreesToRadians = 0.01745329252;
inline constexpr double kHorizonRadiansToDegrees = 57.29577951289617;

// One image: its centre on the sphere and its roll (degrees).
struct CHorizonImageRecord {
    CHomogeneousVector vector;
    double roll = 0;
};

CHorizonImageRecord MakeHorizonImageRecord(double longitude, double latitude, double roll, double radius);

// The turn by rot about the horizontal axis at azimuth pan.
CTransformMatrix BuildHorizonRotation(double pan, double rot);
// BuildHorizonRotation followed by the turn about the vertical axis that brings the record's image
// back to azimuth 0.
CTransformMatrix BuildFinalHorizonRotation(double pan, double rot, const CHorizonImageRecord& record);
// The roll that an image at vector with the given roll has after the turn.
float GetRollAfterRotation(double roll, const CHomogeneousVector& vector, const CTransformMatrix& turn);
// The turn that brings the image at position to longitude 0, latitude tilt and roll roll.
CTransformMatrix BuildAttitudeRotation(const CImagePosition& position, double tilt, double roll, double radius);

} // namespace Vantor::Execution
