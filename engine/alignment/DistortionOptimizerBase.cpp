/*
 * Holds what the lens fits share: the check of the marked points, the conversion of misalignment
 * values to an optical centre, rounding, and the default search. Optimize refuses unusable points
 * before it changes anything, then copies them into m_points, where the GetCost of the derived
 * class reads them on every trial. The derived constructor must have filled m_variables by then.
 */
#include "engine/alignment/DistortionOptimizerBase.h"

#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

CDistortionOptimizerBase::CDistortionOptimizerBase(int32_t width, int32_t height)
    : m_points(kDistortionFitLines, kDistortionFitPointsPerLine), m_centre{width * 0.5, height * 0.5}
{
    m_distortion.Reset();
    m_distortionProjection = MakeCounted<CRawDistortionProj>(m_distortion, width, height);
}

bool CDistortionOptimizerBase::HasCoincidentPoints(const CControlPointMatrix& points)
{
    for (uint32_t row = 0; row < points.GetRows(); ++row) {
        for (uint32_t i = 0; i < points.GetColumns(); ++i) {
            for (uint32_t j = i + 1; j < points.GetColumns(); ++j) {
                const CDoublePoint d = points.At(row, i) - points.At(row, j);
                // Compares squared distances, so the limit of 1e-9 is in square pixels.
                if (d.x * d.x + d.y * d.y < 1e-9) return true;
            }
        }
    }
    return false;
}

bool CDistortionOptimizerBase::CanUse(const CControlPointMatrix& points) const
{
    if (!(m_centre.x > 0 && m_centre.y > 0)) return false;
    if (points.GetRows() != kDistortionFitLines || points.GetColumns() != kDistortionFitPointsPerLine) return false;
    for (const CDoublePoint& p : points.Elements()) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
    return !HasCoincidentPoints(points);
}

CDoublePoint CDistortionOptimizerBase::GetOpticalCentre(double horizontal, double vertical) const
{
    // On a side of 4000 pixels the middle is 2000, and a value of 5 gives 1.1 * 2000 = 2200, or 55
    // percent.
    return {(horizontal * 0.02 + 1) * m_centre.x, (vertical * 0.02 + 1) * m_centre.y};
}

int32_t CDistortionOptimizerBase::Nearest(double value)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(value)) return 0;
    // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<int32_t>(std::clamp(std::floor(value + 0.5), -2147483648.0, 2147483647.0));
}

double CDistortionOptimizerBase::Optimize(const CControlPointMatrix& points, IProgressNotifier* notifier)
{
    if (!CanUse(points)) return kDistortionFitUnusable;
    m_points.CopyValues(points);
    // GetCost is virtual, so the call through this member pointer reaches the override of the
    // derived class.
    CFunctor<double, const COptimVariableList&, CDistortionOptimizerBase> cost(this,
                                                                             &CDistortionOptimizerBase::GetCost);
    uint32_t maxIterations = 250;
    uint32_t iterations = 0;
    return MinimizeByBracketedLineSearches(cost, kMaximize, maxIterations, iterations, m_variables, notifier);
}

} // namespace Vantor
