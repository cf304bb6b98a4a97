// Finishing of the red, green and blue curves of a colour correction: their unreliable tails and
// their heads follow the luminance curve and the gamma model, and their slopes stay near the
// model's. Divisions by a luminance or weighted sum that is 0 (a dark-only measurement) are
// skipped, so no curve ever receives an infinity from them.
#include "engine/render/colour/ColorCorrection.h"
#include "engine/render/colour/SlopeLimit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantor {

namespace {

constexpr float kRedWeight = 0.299f;
constexpr float kGreenWeight = 0.587f;
constexpr float kBlueWeight = 0.114f;

bool HasColorCurves(const CColorCorrection& correction)
{
    for (uint32_t c = 0; c < kColorCurveCount; ++c) {
        if (correction.GetCurve(c).IsVoid()) return false;
    }
    return true;
}

// Where the upper tail of a curve jumps: in the last stretch of defined entries below n (at most
// limit entries long), the first large step in its top two fifths. n' (one past the last defined
// entry) when there is none or the stretch is shorter than limit / 4; 0 when nothing is defined.
uint32_t FindTailJump(const float* table, uint32_t n, uint32_t limit)
{
    uint32_t top = n;
    while (top > 0 && std::isnan(table[top - 1])) --top;
    if (top == 0) return 0;

    uint32_t start = top - 1;
    while (start > 0 && !std::isnan(table[start - 1]) && top - start < limit) --start;
    const uint32_t length = top - start;
    if (length < limit / 4 || length < 2) return top;

    std::vector<double> d(length);
    for (uint32_t k = 1; k < length; ++k) d[k] = static_cast<double>(table[start + k]) - table[start + k - 1];
    d[0] = d[1];
    double sum = 0;
    for (double& step : d) {
        step = std::fabs(step);
        sum += step;
    }
    const double mean = sum / length;
    double squares = 0;
    for (double step : d) squares += (step - mean) * (step - mean);
    const double threshold = std::max(3.0, mean + 2 * std::sqrt(squares / length));

    for (uint32_t k = length - (2 * length) / 5; k < length; ++k) {
        if (d[k] > threshold) return start + k;
    }
    return top;
}

float WeightedLuminance(const float* red, const float* green, const float* blue, uint32_t j)
{
    return kRedWeight * red[j] + kGreenWeight * green[j] + kBlueWeight * blue[j];
}

void ScaleColors(float* red, float* green, float* blue, uint32_t j, float factor)
{
    red[j] *= factor;
    green[j] *= factor;
    blue[j] *= factor;
}

void LimitToRange(std::span<float> table)
{
    const float top = static_cast<float>(table.size() - 1);
    for (float& entry : table) entry = std::clamp(entry, 0.0f, top);
}

void MakeNonDecreasing(std::span<float> table)
{
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i] < table[i - 1]) table[i] = table[i - 1];
    }
}

// Slope bounds g'(i) / factor and g'(i) × factor around the model's slope g'(i).
void MakeSlopeBounds(double gamma, double gain, double factor, std::vector<float>& lower, std::vector<float>& upper)
{
    for (size_t i = 0; i < lower.size(); ++i) {
        const double slope = gain * gamma * std::pow(static_cast<double>(std::max<size_t>(i, 1)), gamma - 1);
        lower[i] = static_cast<float>(slope / factor);
        upper[i] = static_cast<float>(slope * factor);
    }
}

} // namespace

void CColorCorrection::FinishColorCurves()
{
    if (IsGrayPixelKind(m_pixelKind) || !HasColorCurves(*this)) return;
    const CChannelCurve& luminance = m_curves[kLuminanceCurve];
    const uint32_t count = luminance.count;
    const float top = static_cast<float>(count - 1);
    const uint32_t tailLimit = m_curves[kRedCurve].count / 5;

    for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
        CChannelCurve& channel = m_curves[c];
        uint32_t reliableEnd = std::min(channel.end, count);
        if (m_flags & kColorCorrectionFindTailJump) {
            reliableEnd = std::min(reliableEnd, FindTailJump(channel.table, reliableEnd, tailLimit));
        }
        // A channel without a measured entry, or one whose luminance there is 0 or undefined,
        // follows the luminance curve as it is.
        float ratio = 1;
        if (reliableEnd > 0) {
            const float own = channel.table[reliableEnd - 1];
            const float base = luminance.table[reliableEnd - 1];
            if (base > 0 && std::isfinite(own)) ratio = own / base;
        }
        for (uint32_t j = reliableEnd; j < count; ++j) channel.table[j] = std::min(ratio * luminance.table[j], top);
        channel.ExtendHead(m_gamma);
        channel.state = ECurveState::Shaped;
    }

    if (!(m_flags & kColorCorrectionPullLuminance)) return;
    float* red = m_curves[kRedCurve].table;
    float* green = m_curves[kGreenCurve].table;
    float* blue = m_curves[kBlueCurve].table;
    const uint32_t h = std::min(luminance.quantile[kMedianQuantileSlot], count);
    const uint32_t t = std::min(luminance.quantile[kUpperQuantileSlot], count);
    for (uint32_t j = h; j < count; ++j) {
        const float w = WeightedLuminance(red, green, blue, j);
        if (!(w != 0) || !std::isfinite(w)) continue;
        float factor;
        if (j < t) {
            const float u = static_cast<float>(j - h) / static_cast<float>(t - h);
            factor = (luminance.table[j] * u + w * (1 - u)) / w;
        } else {
            factor = luminance.table[j] / w;
        }
        if (std::isfinite(factor)) ScaleColors(red, green, blue, j, factor);
    }
    LimitColorSlopes(2, 5);
}

void CColorCorrection::LimitColorSlopes(double a, double b)
{
    if (IsGrayPixelKind(m_pixelKind) || !HasColorCurves(*this) || !(a > 0)) return;
    const uint32_t count = m_curves[kLuminanceCurve].count;
    const uint32_t h = std::min(m_curves[kLuminanceCurve].quantile[kMedianQuantileSlot], count);
    float* red = m_curves[kRedCurve].table;
    float* green = m_curves[kGreenCurve].table;
    float* blue = m_curves[kBlueCurve].table;

    std::vector<float> weighted(count);
    for (uint32_t i = 0; i < count; ++i) weighted[i] = WeightedLuminance(red, green, blue, i);
    double gamma = m_gamma;
    double gain = m_gain;
    if (std::isnan(gamma) || std::isnan(gain)) gamma = gain = 1;
    std::vector<float> lower(count);
    std::vector<float> upper(count);
    MakeSlopeBounds(gamma, gain, a, lower, upper);

    std::vector<float> limited = weighted;
    const auto fromMedian = [h](auto& values) { return std::span(values).subspan(h); };
    LimitSlopes(fromMedian(limited), fromMedian(lower), fromMedian(upper), kSlopeExcessDropped);
    LimitToRange(limited);
    const float top = static_cast<float>(count - 1);
    for (uint32_t j = h; j < count; ++j) {
        if (limited[j] == weighted[j]) continue;
        if (!(weighted[j] != 0) || !std::isfinite(weighted[j])) continue;
        const float factor = limited[j] / weighted[j];
        red[j] = std::min(red[j] * factor, top);
        green[j] = std::min(green[j] * factor, top);
        blue[j] = std::min(blue[j] * factor, top);
    }

    if (b > 0) {
        if (b != a) MakeSlopeBounds(gamma, gain, b, lower, upper);
        for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) {
            std::span<float> table = m_curves[c].Table();
            LimitSlopes(table.subspan(h), fromMedian(lower), fromMedian(upper), kSlopeExcessFromTop);
            LimitToRange(table);
        }
    }
    for (uint32_t c = kRedCurve; c <= kBlueCurve; ++c) MakeNonDecreasing(m_curves[c].Table());
}

} // namespace Vantor
