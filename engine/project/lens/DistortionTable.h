// Radius tables of a radial lens distortion and their process-wide cache.
//
// A distortion is three integer coefficients K1, K2, K3 (-50..50) of a polynomial in the radius r,
// measured in pixels from the optical centre, that keeps the reference radius R fixed:
//   ideal(r) = r (1 - a1 R - a2 R² - a3 R³) + a1 r² + a2 r³ + a3 r⁴,
//   a1 = K1 / 200 / (0.525 R), a2 = K2 / 200 / (0.7875 × 1.05 R²), a3 = K3 / 200 / (1.89 × 1.05² R³).
// The direct table maps a radius of the photograph to the radius on the ideal (undistorted) plane,
// sampled at 2000 points over 0..2.42 R and held to a slope of at least 0.1 so that it can be
// inverted; the inverse table maps an ideal radius back to the photograph's. Over the radii of an
// image (0..√2 R) a radius taken through one table and then the other comes back within
// kDistortionRoundTripTolerance × R for any coefficients, and within kMildDistortionRoundTripTolerance
// × R where the direct table rises by at least 1/2 per unit: the loss is largest where the table is
// held to its minimum slope, which makes the inverse ten times as steep.
//
// GetDistortionTable hands out the tables of the five pairs (coefficients, R) built last; entries
// are made and dropped under the cache's own lock, and the tables are never changed once handed
// out, so every thread may use them. Dropping an entry does not free tables still held elsewhere.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/project/warps/LinearInterpolation.h"

#include <cstdint>

namespace Vantor {

inline constexpr int32_t kDistortionTableSamples = 2000;
inline constexpr int32_t kDistortionCacheSize = 5;
inline constexpr double kDistortionRoundTripTolerance = 5e-4;
inline constexpr double kMildDistortionRoundTripTolerance = 1e-5;

class CDistortionTable {
public:
    CDistortionTable(int32_t k1, int32_t k2, int32_t k3, double referenceRadius);

    // Builds both tables anew with the given number of samples. On failure (fewer than 2 samples, a
    // reference radius that is not a positive finite number, no memory) both tables are left null.
    bool Build(int32_t sampleCount);

    bool Matches(int32_t k1, int32_t k2, int32_t k3, double referenceRadius) const;

    int32_t GetK1() const { return m_k1; }
    int32_t GetK2() const { return m_k2; }
    int32_t GetK3() const { return m_k3; }
    double GetReferenceRadius() const { return m_referenceRadius; }
    // Photograph radius to ideal radius; null when not built.
    CSmartPtr<const CInterpolDirectLin> GetDirect() const { return m_direct.Get(); }
    // Ideal radius to photograph radius; null when not built.
    CSmartPtr<const CInterpolInverseLin> GetInverse() const { return m_inverse.Get(); }

private:
    int32_t m_k1;
    int32_t m_k2;
    int32_t m_k3;
    double m_referenceRadius;
    CSmartPtr<CInterpolDirectLin> m_direct;
    CSmartPtr<CInterpolInverseLin> m_inverse;
};

// The cached entry for exactly these values, built on first request; the oldest of five entries
// makes room for a new one. A reference radius that is not a positive finite number gives an entry
// without tables and is not cached.
CDistortionTable GetDistortionTable(int32_t k1, int32_t k2, int32_t k3, double referenceRadius);

} // namespace Vantor
