/*
 * Fits a fisheye lens by trying grids of candidate points instead of using the base class's line
 * searches. Each trial is written into the shared variables and scored by GetCost, which turns the
 * marked pixels into directions on the sphere and measures how well each line follows a great
 * circle. Three passes narrow the grid around the best point so far, and the winner is then
 * written back to the variables and result members.
 */
#include "engine/alignment/DistortionOptimizerFullFish.h"

#include "engine/alignment/FieldOfView.h"
#include "engine/alignment/LineCollinearity.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

constexpr double kRadiansPerDegree = 0.01745329252;
// Loop ends given as "up to" are reached despite the rounding of repeated additions.
constexpr double kEndMargin = 1e-9;

// One trial of the search. The brace lists in Optimize rely on this field order, which differs
// from m_variables, where the focal length comes first.
struct CFishPoint {
    double k1;
    double k3;
    double horizontal;
    double vertical;
    double focal;
};

CSmartPtr<COptimVariable> IntegerVariable(double limit)
{
    return MakeCounted<COptimVariable>(EOptimVariableKind::Integer, 0.0, -limit, limit, 1.0);
}

} // namespace

CDistortionOptimizerFullFish::CDistortionOptimizerFullFish(int32_t width, int32_t height)
    : CDistortionOptimizerBase(width, height)
{
    const double longer = std::max(width, height);
    // An equal-area fisheye puts a ray at angle a from the axis at radius 2 * f * sin(a / 2). Half
    // the longer side at 90 degrees therefore gives f = L / (4 * sin 45°): for L = 4000 about
    // 1414.2, while the upper limit below comes to about 2366.2.
    m_focalLength = longer / (4 * std::sin(0.7853981634));
    m_fisheyeProjection = MakeCounted<CRawAzimuthalProj>(m_focalLength, 0.0, 0.0);
    m_focalVariable = MakeCounted<COptimVariable>(EOptimVariableKind::Continuous, m_focalLength, m_focalLength,
                                                  longer / (4 * std::sin(0.436332313)),
                                                  longer * 0.001388888888888889);
    m_k1Variable = IntegerVariable(16);
    m_k3Variable = IntegerVariable(16);
    m_horizontalVariable = IntegerVariable(10);
    m_verticalVariable = IntegerVariable(10);
    // The order is fixed by the indexes in GetCost: focal length first, misalignment last.
    m_variables = {m_focalVariable, m_k1Variable, m_k3Variable, m_horizontalVariable, m_verticalVariable};
    m_distortion.Reset();
    m_misalignment.Reset();
}

// Within this class the name hides the free function of the same name that the rectilinear fit
// calls, so GetCost gets the spherical measure.
double CDistortionOptimizerFullFish::GetRowCollinearity(std::span<const CDoublePoint, 3> row)
{
    return GetSphericalRowCollinearity(row);
}

double CDistortionOptimizerFullFish::GetCost(const COptimVariableList& variables)
{
    if (variables.size() < 5) return 0;
    CControlPointMatrix points = m_points.Subtract(GetOpticalCentre(variables[3]->GetValue(), variables[4]->GetValue()));
    const int32_t k1 = Nearest(variables[1]->GetValue());
    const int32_t k3 = Nearest(variables[2]->GetValue());
    // K2 is not compared because nothing here sets it; it keeps the value from Reset.
    if (k1 != m_distortion.GetK1() || k3 != m_distortion.GetK3()) {
        m_distortion.SetK1(k1);
        m_distortion.SetK3(k3);
        m_distortionProjection->UpdateDistortion(m_distortion);
    }
    m_fisheyeProjection->SetFocal(variables[0]->GetValue());
    for (CDoublePoint& p : points.Elements()) {
        m_distortionProjection->ApplyDirect(p);
        m_fisheyeProjection->Unproject(p);
        // Unproject yields degrees, while the spherical measure takes radians.
        p = {p.x * kRadiansPerDegree, p.y * kRadiansPerDegree};
    }

    double cost = 0;
    const std::span<const CDoublePoint> all = points.Elements();
    for (uint32_t row = 0; row < points.GetRows(); ++row) {
        cost += GetRowCollinearity(std::span<const CDoublePoint, 3>(all.data() + row * kDistortionFitPointsPerLine, 3));
    }
    return cost;
}

double CDistortionOptimizerFullFish::Optimize(const CControlPointMatrix& points, IProgressNotifier* /*notifier*/)
{
    if (!CanUse(points)) return kDistortionFitUnusable;
    m_points.CopyValues(points);

    const double f0 = m_focalVariable->GetMin();
    const double f1 = m_focalVariable->GetMax();
    const double s = m_focalVariable->GetStep();
    const double coarse = 10 * s;

    // Starting from the current values means that they are restored at the end if no trial scores
    // above 0.
    CFishPoint best{m_k1Variable->GetValue(), m_k3Variable->GetValue(), m_horizontalVariable->GetValue(),
                    m_verticalVariable->GetValue(), m_focalVariable->GetValue()};
    double bestCost = 0;
    const auto evaluate = [&](const CFishPoint& p) {
        m_k1Variable->SetValue(p.k1);
        m_k3Variable->SetValue(p.k3);
        m_horizontalVariable->SetValue(p.horizontal);
        m_verticalVariable->SetValue(p.vertical);
        m_focalVariable->SetValue(p.focal);
        const double cost = GetCost(m_variables);
        // A NaN cost fails this comparison, so such a trial can't become the best.
        if (cost > bestCost) {
            bestCost = cost;
            best = p;
        }
    };

    // Misalignment and focal length without distortion.
    for (double h = -6; h < 6 + kEndMargin; h += 2) {
        for (double v = -6; v < 6 + kEndMargin; v += 2) {
            for (double f = f0; f < f1 + kEndMargin; f += coarse) evaluate({0, 0, h, v, f});
        }
    }

    // K1 and K3 coarsely near the best misalignment, at the best focal length.
    {
        // A copy is needed because evaluate overwrites best while the loops run, which would shift
        // their limits midway.
        const CFishPoint at = best;
        // A best value of 6 gives only 4 and 6 here, since the window is cut at the edge of the
        // first grid.
        const double hEnd = std::min(6.0, at.horizontal + 2) + kEndMargin;
        const double vEnd = std::min(6.0, at.vertical + 2) + kEndMargin;
        for (double k1 = -16; k1 < 16 + kEndMargin; k1 += 4) {
            for (double k3 = -16; k3 < 16 + kEndMargin; k3 += 4) {
                for (double h = std::max(-6.0, at.horizontal - 2); h < hEnd; h += 2) {
                    for (double v = std::max(-6.0, at.vertical - 2); v < vEnd; v += 2) {
                        evaluate({k1, k3, h, v, at.focal});
                    }
                }
            }
        }
    }

    // Everything in unit steps around the best point, not held to the bounds.
    {
        const CFishPoint at = best;
        // With K1 at 16 this tries 14 to 18. The focal length can likewise drop below its minimum:
        // from 1414.2 on a 4000 pixel side it starts near 1358.7.
        for (double k1 = at.k1 - 2; k1 < at.k1 + 2 + kEndMargin; k1 += 1) {
            for (double k3 = at.k3 - 2; k3 < at.k3 + 2 + kEndMargin; k3 += 1) {
                for (double h = at.horizontal - 1; h < at.horizontal + 1 + kEndMargin; h += 1) {
                    for (double v = at.vertical - 1; v < at.vertical + 1 + kEndMargin; v += 1) {
                        for (double f = at.focal - coarse; f < at.focal + coarse; f += s) evaluate({k1, k3, h, v, f});
                    }
                }
            }
        }
    }

    // The variables still hold the last trial, so the best point has to be put back before the
    // results are read from them.
    m_k1Variable->SetValue(best.k1);
    m_k3Variable->SetValue(best.k3);
    m_horizontalVariable->SetValue(best.horizontal);
    m_verticalVariable->SetValue(best.vertical);
    m_focalVariable->SetValue(best.focal);
    m_focalLength = m_focalVariable->GetValue();
    m_distortion.Reset();
    m_distortion.SetK1(Nearest(m_k1Variable->GetValue()));
    m_distortion.SetK3(Nearest(m_k3Variable->GetValue()));
    m_misalignment.SetHorizontal(Nearest(m_horizontalVariable->GetValue()));
    m_misalignment.SetVertical(Nearest(m_verticalVariable->GetValue()));
    return bestCost;
}

double CDistortionOptimizerFullFish::GetFieldOfView() const
{
    const double longer = std::max(2 * m_centre.x, 2 * m_centre.y);
    // Type 1 ignores the circle diameter, hence the 0. Doubling the centre gives back the side
    // lengths.
    return GetFieldOfViewFromFocalLength(m_focalLength, static_cast<uint32_t>(std::max(0, Nearest(longer))), 1, 0);
}

} // namespace Vantor
