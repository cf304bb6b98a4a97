/*
 * Fits three integer coefficients and a two-part misalignment by maximising how straight the
 * marked lines come out. The base class search moves the variables and calls back into GetCost,
 * which shifts the points to the trial optical centre, applies the trial distortion and adds up
 * one score per line. Optimize runs that search twice over the same variables, then copies their
 * values into the members that the getters return.
 */
#include "engine/alignment/DistortionOptimizer.h"

#include "engine/alignment/LineCollinearity.h"

#include <span>

namespace Vantor {

namespace {

CSmartPtr<COptimVariable> IntegerVariable(double limit)
{
    return MakeCounted<COptimVariable>(EOptimVariableKind::Integer, 0.0, -limit, limit, 1.0);
}

} // namespace

CDistortionOptimizer::CDistortionOptimizer(int32_t width, int32_t height) : CDistortionOptimizerBase(width, height)
{
    m_k1Variable = IntegerVariable(20);
    m_k2Variable = IntegerVariable(45);
    m_k3Variable = IntegerVariable(20);
    m_horizontalVariable = IntegerVariable(5);
    m_verticalVariable = IntegerVariable(5);
    // GetCost reads the list by position, so this order must match its indexes 0 to 4.
    m_variables = {m_k1Variable, m_k2Variable, m_k3Variable, m_horizontalVariable, m_verticalVariable};
    m_distortion.Reset();
    m_misalignment.Reset();
}

double CDistortionOptimizer::GetCost(const COptimVariableList& variables)
{
    if (variables.size() < 5) return 0;
    const int32_t k1 = Nearest(variables[0]->GetValue());
    const int32_t k2 = Nearest(variables[1]->GetValue());
    const int32_t k3 = Nearest(variables[2]->GetValue());
    CControlPointMatrix points = m_points.Subtract(GetOpticalCentre(variables[3]->GetValue(), variables[4]->GetValue()));
    // The projection is refreshed only when a rounded coefficient changes: K2 going from 3.2 to
    // 3.4 stays at 3 and costs no update.
    if (k1 != m_distortion.GetK1() || k2 != m_distortion.GetK2() || k3 != m_distortion.GetK3()) {
        m_distortion.SetK1(k1);
        m_distortion.SetK2(k2);
        m_distortion.SetK3(k3);
        m_distortionProjection->UpdateDistortion(m_distortion);
    }
    for (CDoublePoint& p : points.Elements()) m_distortionProjection->ApplyDirect(p);

    double cost = 0;
    const std::span<const CDoublePoint> all = points.Elements();
    for (uint32_t row = 0; row < points.GetRows(); ++row) {
        cost += GetRowCollinearity(std::span<const CDoublePoint, 3>(all.data() + row * kDistortionFitPointsPerLine, 3));
    }
    return cost;
}

double CDistortionOptimizer::Optimize(const CControlPointMatrix& points, IProgressNotifier* notifier)
{
    m_k1Variable->SetStep(0);
    m_k2Variable->SetStep(2);
    m_k3Variable->SetStep(0);
    // The score can be dropped: points refused here are refused again by the second call.
    CDistortionOptimizerBase::Optimize(points, notifier);

    m_k1Variable->SetStep(1);
    m_k2Variable->SetStep(1);
    m_k3Variable->SetStep(1);
    const double result = CDistortionOptimizerBase::Optimize(points, notifier);

    // GetCost leaves m_distortion at the last trial, which need not be the best one, so the result
    // is taken from the variables.
    m_distortion.SetK1(Nearest(m_k1Variable->GetValue()));
    m_distortion.SetK2(Nearest(m_k2Variable->GetValue()));
    m_distortion.SetK3(Nearest(m_k3Variable->GetValue()));
    m_misalignment.SetHorizontal(Nearest(m_horizontalVariable->GetValue()));
    m_misalignment.SetVertical(Nearest(m_verticalVariable->GetValue()));
    return result;
}

} // namespace Vantor
