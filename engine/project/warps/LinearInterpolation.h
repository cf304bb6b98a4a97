// Piecewise-linear tables sampled at n points, looked up in O(1) without allocation.
//
// CInterpolBase holds the samples and, after Prepare, one line (slope, intercept) per segment; the
// last segment repeats the one before it. Interpolate picks the segment as if the x values were
// evenly spaced over their range (the tables the program builds are) and evaluates its line, so the
// first and the last segment extrapolate beyond the range. Until Prepare succeeds after the last
// change, Interpolate returns its argument unchanged.
//
// CInterpolDirectLin samples a rising function, optionally held to a minimum slope and under an
// upper line. CInterpolInverseLin takes the samples of a function with swapped coordinates and
// resamples them onto an even grid, giving the inverse of a monotonic function.
//
// Tables are filled by one thread; once prepared they are only read and may be shared freely.
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <vector>

namespace Vantor {

struct CInterpolBounds {
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
};

class IInterpolBase : public CRefCount {
public:
    ~IInterpolBase() override = default;
};

class CInterpolBase : public IInterpolBase {
public:
    // Replaces the samples by n zero samples and resets the ranges. False, with nothing allocated,
    // when n is below 1 or the memory is not there.
    virtual bool SetCount(int32_t count);
    // Stores one sample and widens the ranges. False when nothing is allocated, the index is outside
    // 0..n-1, a coordinate is not a number, or x is not above the x value at index - 1.
    virtual bool SetPoint(double x, double y, int32_t index);
    // Computes the segment lines. False with fewer than 2 samples or x values that are not strictly
    // increasing or strictly decreasing.
    virtual bool Prepare();

    double Interpolate(double x) const;

    // True when n > 1, the samples exist and the x values strictly increase or strictly decrease.
    bool IsMonotonic() const;
    int32_t GetCount() const { return m_count; }
    bool IsPrepared() const { return m_prepared; }
    // The ranges of the stored samples; after SetCount the maxima are minus the largest double and
    // the minima the largest double.
    CInterpolBounds GetBounds() const { return {m_xMin, m_xMax, m_yMin, m_yMax}; }

protected:
    bool CanStore(double x, double y, int32_t index) const;
    void Store(double x, double y, int32_t index);
    bool PrepareSegments();
    void ResetRanges();
    void FreeSamples();

    bool m_allocated = false;
    int32_t m_count = 0;
    std::vector<double> m_intercepts;
    std::vector<double> m_slopes;
    std::vector<double> m_x;
    std::vector<double> m_y;
    double m_xMax = 0;
    double m_xMin = 0;
    double m_yMax = 0;
    double m_yMin = 0;
    bool m_prepared = false;
};

class CInterpolDirectLin : public CInterpolBase {
public:
    // Holds the samples that follow to a minimum slope: each stored y is at least the previous one
    // plus slope × the step in x (at least lowerBound for the first), and otherwise at most the upper
    // line through (x0, upperBound) with that slope; the minimum wins over the upper line. False when
    // the slope is not above 0, or for a falling table (increasing false), which is not supported.
    bool SetConstraints(double minimumSlope, double x0, double lowerBound, double upperBound, bool increasing);

    // As the base, with y limited by the constraints when they are set.
    bool SetPoint(double x, double y, int32_t index) override;

private:
    double m_lowerBound = 0;
    double m_upperBound = 0;
    double m_minimumSlope = 0; // 0: no constraint
    double m_x0 = 0;
};

class CInterpolInverseLin : public CInterpolBase {
public:
    // Stores the sample (x, y) of the function to invert as (y, x). From index 1 on, x must be
    // above the x given for index - 1.
    bool SetPoint(double x, double y, int32_t index) override;
    // Computes the segments, resamples the table onto n evenly spaced x values over its x range and
    // computes the segments again. The ranges keep the stored samples' values.
    bool Prepare() override;

    // The bounds in the orientation of the function it inverts: its x range is this table's y range.
    CInterpolBounds GetRanges() const { return {m_yMin, m_yMax, m_xMin, m_xMax}; }

private:
    void Resample();
};

inline double CInterpolBase::Interpolate(double x) const
{
    if (!m_prepared) return x;
    const int32_t last = m_count - 1;
    const double span = m_xMax - m_xMin;
    const double position = span > 0 ? (x - m_xMin) * last / span : 0;
    int32_t index = 0;
    if (position >= last) {
        index = last;
    } else if (position > 0) { // false for a NaN too
        index = static_cast<int32_t>(position);
    }
    return m_slopes[index] * x + m_intercepts[index];
}

} // namespace Vantor
