// The distortion fit of a rectilinear lens: K1, K2, K3 and the misalignment (horizontal, vertical)
// under which the three points of every marked line become collinear on the ideal image plane.
//
// Five integer variables, in list order: K1 (-20..20), K2 (-45..45), K3 (-20..20), horizontal and
// vertical misalignment (-5..5), all starting at 0. Optimize searches twice: first K2 alone in
// steps of 2 with the misalignment, then everything in steps of 1 from where the first search
// ended. The distortion and misalignment then take the values found, rounded (also after a refusal,
// when they are the untouched starting values).
#pragma once

#include "engine/alignment/DistortionOptimizerBase.h"

namespace Vantor {

class CDistortionOptimizer : public CDistortionOptimizerBase {
public:
    CDistortionOptimizer(int32_t width, int32_t height);

    // The sum over the lines of GetRowCollinearity after the distortion of the variables: 12 when
    // every line is straight.
    double GetCost(const COptimVariableList& variables) override;
    double Optimize(const CControlPointMatrix& points, IProgressNotifier* notifier) override;
};

} // namespace Vantor
