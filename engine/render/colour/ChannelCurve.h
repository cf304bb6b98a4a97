// CChannelCurve: one channel's look-up curve of a colour correction, a record over a float table
// that the correction object owns. table[v] is the corrected value of the pixel value v, in the
// units of the pixel kind (0..255 or 0..65535); a NaN entry is undefined. A void channel has no
// table (count 0) and every operation on it changes nothing.
//
// The quantile slots hold table indices at the cumulative fractions 1/64, 1/32, 1/16, 1/8, 1/2,
// 31/32, 63/64, 127/128, 255/256, 511/512 and 1023/1024 of the measured image. A NaN gamma or
// gain counts as 1 everywhere. No operation reads or writes outside the table.
#pragma once

#include <cstdint>
#include <span>

namespace Vantor {

enum class ECurveState : int32_t {
    Void = 0,     // reset
    Measured = 1, // measured or composed
    Shaped = 2,   // identity, gamma-shaped or tail-extended
};

inline constexpr uint32_t kCurveQuantileCount = 11;
inline constexpr uint32_t kLowerQuantileSlot = 1;  // the 1/32 index
inline constexpr uint32_t kMedianQuantileSlot = 4;
inline constexpr uint32_t kUpperQuantileSlot = 5;  // the 31/32 index

class CChannelCurve {
public:
    // Binds the record to count entries of table storage (nullptr and 0 for a void channel).
    void Attach(float* storage, uint32_t entries);

    // Void state, every entry NaN, range and quantiles 0; not ready.
    void Reset();
    // table[i] = i over the whole table; ready, shaped.
    void SetIdentity();
    // Limits every entry to [0, count - 1], NaN entries stay; ready.
    void Clamp();
    // State, entries, range and quantiles of other (not the ready flag); only into a bound record.
    void CopyFrom(const CChannelCurve& other);
    // This curve becomes outer after inner over inner's measured range, which ends early at the
    // first inner value beyond outer's end. Inner values at or past outer's last index read its
    // last entry, negative ones its first; an undefined inner value gives an undefined entry.
    // An outer curve without a table leaves this one reset.
    void Compose(const CChannelCurve& inner, const CChannelCurve& outer);
    // Below first the curve becomes the power curve through the origin and table[first].
    void ExtendHead(double gamma);
    // Extends the head, blends from the median to the 31/32 index linearly into gain × i^gamma
    // and takes the model itself from there on; kept non-decreasing when the blend turned it down.
    void ShapeToGamma(double gamma, double gain);
    // Keeps every entry within halfWidth of gain × i^gamma (undefined entries go to the band's top),
    // never above count - 1.
    void LimitToGammaBand(double gamma, double gain, uint32_t halfWidth);
    // Maps source values to target values at the same cumulative fraction (both histograms of
    // count bins, else the curve is reset); sets the measured range and the source's quantiles.
    void MatchHistograms(std::span<const uint32_t> target, std::span<const uint32_t> source);

    bool IsVoid() const { return count == 0; }
    std::span<float> Table() { return {table, count}; }
    std::span<const float> Table() const { return {table, count}; }

    ECurveState state = ECurveState::Void;
    bool ready = false;
    bool bound = false;
    uint32_t count = 0;
    uint32_t first = 0;
    uint32_t end = 0;
    uint32_t quantile[kCurveQuantileCount] = {};
    float* table = nullptr;
};

// A NaN gamma or gain of the colour-correction code stands for 1.
inline double DefinedOrOne(double value)
{
    return value != value ? 1.0 : value;
}

} // namespace Vantor
