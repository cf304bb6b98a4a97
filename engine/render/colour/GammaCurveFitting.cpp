/*
 * Fits the model b = gain × a^gamma to two matched luminance curves at once, the first through the
 * model and the second through its inverse. FitGammaCurves runs the search, judges the result by
 * its error and, when that is too large, tries a model with gamma fixed at 1. FitGammaModel does
 * the search itself, on coarse points and then on fine ones, with CCurveFittingGammaOptimizer
 * supplying the variables and the cost. An undefined fit travels as NaN until FitGammaCurves
 * replaces it by gamma and gain 1.
 */
#include "engine/render/colour/GammaCurveFitting.h"

#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

constexpr uint32_t kCoarseBins = 16;
constexpr uint32_t kFineBins = 256;
constexpr uint32_t kMaxFitIterations = 1000;
constexpr double kAcceptableError8Bit = 250;

struct CGammaModel {
    double gamma;
    double gain;

    bool IsDefined() const { return !std::isnan(gamma) && !std::isnan(gain); }
    // Solves b = gain × a^gamma for a. Gamma 2 and gain 0.01 give gamma 0.5 and gain 10: 20 maps
    // to 4, and 4 maps back to 10 × 2 = 20.
    CGammaModel Inverse() const { return {1 / gamma, std::pow(1 / gain, 1 / gamma)}; }
};

CGammaFitCurve LuminanceFitCurve(const CColorCorrection& correction, std::span<const uint32_t> histogram)
{
    const CChannelCurve& curve = correction.GetCurve(kLuminanceCurve);
    return {curve.first, curve.end, curve.Table(), histogram};
}

// The error of a model over a curve between its 1/32 and 31/32 quantile indices.
double AcceptanceError(const CColorCorrection& correction, std::span<const uint32_t> histogram,
                       const CGammaModel& model)
{
    const CChannelCurve& curve = correction.GetCurve(kLuminanceCurve);
    return GammaModelError(curve.quantile[kLowerQuantileSlot], curve.quantile[kUpperQuantileSlot], curve.Table(),
                           model.gamma, model.gain, histogram);
}

// The larger of the errors of a's model and of its inverse over b; an undefined one counts for nothing.
double PairError(const CColorCorrection& a, std::span<const uint32_t> histogramA, const CColorCorrection& b,
                 std::span<const uint32_t> histogramB, const CGammaModel& model)
{
    // std::fmax returns the other operand when one is NaN; the result is NaN if both are.
    return std::fmax(AcceptanceError(a, histogramA, model), AcceptanceError(b, histogramB, model.Inverse()));
}

} // namespace

double MinFitLogGain()
{
    return std::log(2e-5);
}

double MaxFitLogGain()
{
    // About 3.45, a gain of roughly 31.5; the lower bound is about -10.8.
    return std::log(5 * std::pow(10.0, 0.8));
}

CCurveFittingGammaOptimizer::CCurveFittingGammaOptimizer(const CFitPoints& first, const CFitPoints& second,
                                                         double gamma, double gain)
    : m_first(first), m_second(second)
{
    const double startGamma = std::clamp(DefinedOrOne(gamma), kMinFitGamma, kMaxFitGamma);
    // A gain of 0 has the logarithm minus infinity and is clamped to the lower bound; a negative
    // one starts from its magnitude.
    const double startLogGain = std::clamp(std::log(std::fabs(DefinedOrOne(gain))), MinFitLogGain(), MaxFitLogGain());
    m_gamma = MakeCounted<COptimVariable>(EOptimVariableKind::Continuous, startGamma, kMinFitGamma, kMaxFitGamma,
                                          kFitStep);
    m_gamma->SetName("gamma");
    m_logGain = MakeCounted<COptimVariable>(EOptimVariableKind::Continuous, startLogGain, MinFitLogGain(),
                                            MaxFitLogGain(), kFitStep);
    m_logGain->SetName("log gain");
}

double CCurveFittingGammaOptimizer::GetGamma() const
{
    return m_gamma->GetValue();
}

double CCurveFittingGammaOptimizer::GetGain() const
{
    // Searching over the logarithm keeps the gain positive wherever the search goes.
    return std::exp(m_logGain->GetValue());
}

// The list is ignored because it holds this object's own variables: the search changes them in
// place, and the current model is read back from the members.
double CCurveFittingGammaOptimizer::GetCost(const COptimVariableList&)
{
    const CGammaModel model{GetGamma(), GetGain()};
    double cost = GammaModelError(m_first, model.gamma, model.gain);
    // Counting the inverse over the second curve keeps the model from suiting one direction at the
    // expense of the other.
    if (m_second.Size() > 0) {
        const CGammaModel inverse = model.Inverse();
        cost += GammaModelError(m_second, inverse.gamma, inverse.gain);
    }
    return cost;
}

// The mode bits select what is searched. A selected parameter starts at 1; the other keeps the
// caller's value and takes part in the cost as a constant.
void FitGammaModel(const CGammaFitCurve& first, const CGammaFitCurve& second, double& gamma, double& gain,
                   uint32_t mode)
{
    if (mode & kFitGamma) gamma = 1;
    if (mode & kFitGain) gain = 1;
    // One unit serves both curves, as the model and its inverse must use the same scale. With unit
    // 4, gamma 2 and a fitted gain of 1, the table gain at the end is 1 / 4: table value 8 is 2 in
    // points, maps to 4, and 0.25 × 8² = 16 is the same value in the table.
    const double unit = FitPointUnit(first.end);
    // The fine pass starts from the gamma and gain that the coarse pass found.
    for (uint32_t bins : {kCoarseBins, kFineBins}) {
        const CFitPoints pointsA = BuildFitPoints(first.first, first.end, bins, first.table, first.histogram, unit);
        const CFitPoints pointsB = BuildFitPoints(second.first, second.end, bins, second.table, second.histogram, unit);
        CCurveFittingGammaOptimizer optimizer(pointsA, pointsB, gamma, gain);
        COptimVariableList variables;
        if (mode & kFitGamma) variables.push_back(optimizer.GetGammaVariable().Get());
        if (mode & kFitGain) variables.push_back(optimizer.GetLogGainVariable().Get());
        CFunctor<double, const COptimVariableList&, CCurveFittingGammaOptimizer> cost(
            &optimizer, &CCurveFittingGammaOptimizer::GetCost);
        // Without a weighted point there is nothing to fit; the searches would report their start.
        if (std::isnan(cost.Call(variables))) {
            gamma = gain = std::nan("");
            return;
        }
        uint32_t maxIterations = kMaxFitIterations;
        uint32_t iterations = 0;
        MinimizeByLineSearches(cost, kMinimize, maxIterations, iterations, variables, nullptr);
        gamma = optimizer.GetGamma();
        gain = optimizer.GetGain();
    }
    // From fit-point units to table units.
    gain /= std::pow(unit, gamma - 1);
}

bool FitGammaCurves(CColorCorrection& a, std::span<const uint32_t> histogramA, CColorCorrection& b,
                    std::span<const uint32_t> histogramB)
{
    const double scale = a.GetCurve(kLuminanceCurve).count / 256.0;
    // The limit is in squared table units, so it grows with the square of the table size: 250 for
    // 256 entries, 250 × 256² for 65536.
    const double acceptable = kAcceptableError8Bit * scale * scale;
    const CGammaFitCurve curveA = LuminanceFitCurve(a, histogramA);
    const CGammaFitCurve curveB = LuminanceFitCurve(b, histogramB);

    CGammaModel model{1, 1};
    if (curveA.table.size() == curveB.table.size()) {
        FitGammaModel(curveA, curveB, model.gamma, model.gain, kFitGamma | kFitGain);
    } else {
        model = {std::nan(""), std::nan("")};
    }
    if (!model.IsDefined()) {
        a.SetGammaModel(1, 1);
        b.SetGammaModel(1, 1);
        return false;
    }
    const double error = PairError(a, histogramA, b, histogramB, model);
    // A NaN error fails this comparison, and the first model stays.
    if (error > acceptable) {
        CGammaModel gainOnly{1, 1};
        FitGammaModel(curveA, curveB, gainOnly.gamma, gainOnly.gain, kFitGain);
        // The simpler model replaces the first when it is no worse; if its own error is NaN, the
        // comparison is false and the first is kept.
        if (gainOnly.IsDefined() && PairError(a, histogramA, b, histogramB, gainOnly) <= error) model = gainOnly;
    }
    // b gets the computed inverse and no fit of its own, so the two models undo each other.
    const CGammaModel inverse = model.Inverse();
    a.SetGammaModel(model.gamma, model.gain);
    b.SetGammaModel(inverse.gamma, inverse.gain);
    return true;
}

} // namespace Vantor
