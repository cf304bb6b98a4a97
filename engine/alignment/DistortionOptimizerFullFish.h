// The distortion fit of a full-frame fisheye lens: K1, K3, the misalignment and the focal length
// under which the three points of every marked line lie on one great circle of the viewing sphere
// (equal-area fisheye, camera without tilt or roll). K2 stays 0.
//
// Variables, in list order: the focal length (continuous, from the one at which the longer side L
// spans 180 degrees to the one at which it spans 100, step L / 720), K1 and K3 (integers -16..16),
// horizontal and vertical misalignment (integers -10..10). Optimize is an exhaustive search in three
// stages, coarse to fine (misalignment and focal length; then K1 and K3 in steps of 4 near the
// best misalignment; then everything in unit steps, and the focal length in its own steps, around
// the best point); ties keep the earliest point and the later stages are not held to the bounds.
// It takes no progress notifier into account. Afterwards the distortion, misalignment and focal
// length hold the best point, and GetFieldOfView gives the field of view of that focal length.
#pragma once

#include "engine/alignment/DistortionOptimizerBase.h"

#include <span>

namespace Vantor {

class CDistortionOptimizerFullFish : public CDistortionOptimizerBase {
public:
    CDistortionOptimizerFullFish(int32_t width, int32_t height);

    // The sum over the lines of GetRowCollinearity of their directions: 12 when every line lies on
    // a great circle.
    double GetCost(const COptimVariableList& variables) override;
    double Optimize(const CControlPointMatrix& points, IProgressNotifier* notifier) override;

    // Degrees over the longer side of the photograph, for the focal length found (before Optimize,
    // the starting one: 180 degrees).
    double GetFieldOfView() const;
    double GetFocalLength() const { return m_focalLength; }

    // Three directions (longitude, latitude in radians): the spherical measure of LineCollinearity.h.
    static double GetRowCollinearity(std::span<const CDoublePoint, 3> row);
};

} // namespace Vantor
