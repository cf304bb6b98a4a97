// Fitting of the gamma model y = gain × x^gamma to the luminance curve of one correction, with the
// inverse model fitted at the same time to the curve of its partner (the correction the other way
// round). Two stages of line searches, on 16 bins and then on 256, over gamma in [0.2, 5] and the
// natural logarithm of the gain in [ln(2e-5), ln(5 × 10^0.8)]. Worker thread only; every call
// makes its own optimiser and variables.
#pragma once

#include "engine/alignment/OptimVariable.h"
#include "engine/render/colour/ColorCorrection.h"
#include "engine/render/colour/GammaFitPoints.h"

#include <cstdint>
#include <span>

namespace Vantor {

// What a fit reads of one curve: its measured range, its table and the histogram of the image
// whose values index the table (empty: every entry weighs 1).
struct CGammaFitCurve {
    uint32_t first = 0;
    uint32_t end = 0;
    std::span<const float> table;
    std::span<const uint32_t> histogram;
};

// Bits of the fit mode; a fixed term keeps the value it is given.
inline constexpr uint32_t kFitGamma = 0x1;
inline constexpr uint32_t kFitGain = 0x2;

inline constexpr double kMinFitGamma = 0.2;
inline constexpr double kMaxFitGamma = 5.0;
inline constexpr double kFitStep = 0.0001;
double MinFitLogGain(); // ln(2e-5)
double MaxFitLogGain(); // ln(5 × 10^0.8)

// The cost of a fit: the model's error over the first curve's points plus, when the second curve
// has points, the inverse model's error over them. Its variables start at the given gamma and
// ln |gain|, each limited to its bounds.
class CCurveFittingGammaOptimizer {
public:
    CCurveFittingGammaOptimizer(const CFitPoints& first, const CFitPoints& second, double gamma, double gain);

    double GetCost(const COptimVariableList& variables);

    const CSmartPtr<COptimVariable>& GetGammaVariable() const { return m_gamma; }
    const CSmartPtr<COptimVariable>& GetLogGainVariable() const { return m_logGain; }
    double GetGamma() const;
    double GetGain() const;

private:
    const CFitPoints& m_first;
    const CFitPoints& m_second;
    CSmartPtr<COptimVariable> m_gamma;
    CSmartPtr<COptimVariable> m_logGain;
};

// Fits the model to the first curve (and its inverse to the second) starting from 1 for each free
// term, and leaves gamma and gain in table units. Both become NaN when the first curve gives no
// weighted point to fit.
void FitGammaModel(const CGammaFitCurve& first, const CGammaFitCurve& second, double& gamma, double& gain,
                   uint32_t mode);

// Fits the luminance curves of a pair of corrections: a's model and b's inverse one, falling back
// to a gain-only model when the first errs by more than 250 levels² (8-bit; scaled for 16-bit) and
// the fallback does no worse. Always stores a model in both; false, with gamma and gain 1 in both,
// when nothing could be fitted or the two tables differ in size.
bool FitGammaCurves(CColorCorrection& a, std::span<const uint32_t> histogramA, CColorCorrection& b,
                    std::span<const uint32_t> histogramB);

} // namespace Vantor
