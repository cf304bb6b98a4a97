/*
 * Fills, fits and inverts the sampled tables. SetCount has to run first, since it sizes the
 * vectors that SetPoint writes into, and Prepare then turns the samples into lines. Storing a
 * sample clears the prepared mark, so a changed table must be prepared again before lookups use
 * it. The direct table may alter y on its way in; the inverse table swaps the coordinates on the
 * way in and resamples inside Prepare.
 */
#include "engine/project/warps/LinearInterpolation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace Vantor {

bool CInterpolBase::SetCount(int32_t count)
{
    FreeSamples();
    if (count < 1) return false;
    try {
        const size_t size = static_cast<size_t>(count);
        m_intercepts.assign(size, 0.0);
        m_slopes.assign(size, 0.0);
        m_x.assign(size, 0.0);
        m_y.assign(size, 0.0);
    } catch (const std::bad_alloc&) {
        // An earlier assign may have succeeded before this one failed, so the filled vectors are
        // emptied too.
        FreeSamples();
        return false;
    } catch (const std::length_error&) {
        FreeSamples();
        return false;
    }
    m_count = count;
    m_allocated = true;
    return true;
}

bool CInterpolBase::SetPoint(double x, double y, int32_t index)
{
    if (!CanStore(x, y, index)) return false;
    // Compares with the left neighbour alone, so samples are to be stored in rising index order.
    // Overwriting one later can break the order with its right neighbour, which IsMonotonic
    // catches in Prepare.
    if (index > 0 && !(x > m_x[index - 1])) return false;
    Store(x, y, index);
    return true;
}

bool CInterpolBase::Prepare()
{
    return PrepareSegments();
}

bool CInterpolBase::IsMonotonic() const
{
    if (!m_allocated || m_count < 2) return false;
    bool increasing = true;
    bool decreasing = true;
    for (int32_t i = 1; i < m_count; ++i) {
        increasing = increasing && m_x[i] > m_x[i - 1];
        decreasing = decreasing && m_x[i] < m_x[i - 1];
    }
    return increasing || decreasing;
}

bool CInterpolBase::CanStore(double x, double y, int32_t index) const
{
    return m_allocated && index >= 0 && index < m_count && !std::isnan(x) && !std::isnan(y);
}

void CInterpolBase::Store(double x, double y, int32_t index)
{
    m_x[index] = x;
    m_y[index] = y;
    // Maximum and minimum are tested separately because the first sample after a reset must set
    // both.
    if (x > m_xMax) m_xMax = x;
    if (x < m_xMin) m_xMin = x;
    if (y > m_yMax) m_yMax = y;
    if (y < m_yMin) m_yMin = y;
    m_prepared = false;
}

bool CInterpolBase::PrepareSegments()
{
    m_prepared = false;
    // Strictly monotonic x values keep every segment's run away from zero.
    if (!IsMonotonic()) return false;
    for (int32_t i = 0; i + 1 < m_count; ++i) {
        // Samples (1, 3) and (3, 7) give slope -4 / -2 = 2 and intercept 3 - 1 * 2 = 1.
        m_slopes[i] = (m_y[i] - m_y[i + 1]) / (m_x[i] - m_x[i + 1]);
        m_intercepts[i] = m_y[i] - m_x[i] * m_slopes[i];
    }
    // Interpolate picks index n - 1 for x at or above the maximum, so that slot needs a line
    // although n samples span just n - 1 segments.
    m_slopes[m_count - 1] = m_slopes[m_count - 2];
    m_intercepts[m_count - 1] = m_intercepts[m_count - 2];
    m_prepared = true;
    return true;
}

void CInterpolBase::ResetRanges()
{
    constexpr double largest = std::numeric_limits<double>::max();
    m_xMax = -largest;
    m_yMax = -largest;
    m_xMin = largest;
    m_yMin = largest;
}

void CInterpolBase::FreeSamples()
{
    m_intercepts = {};
    m_slopes = {};
    m_x = {};
    m_y = {};
    m_count = 0;
    m_allocated = false;
    m_prepared = false;
    ResetRanges();
}

bool CInterpolDirectLin::SetConstraints(double minimumSlope, double x0, double lowerBound, double upperBound,
                                        bool increasing)
{
    // The negated comparison turns away a NaN slope as well; a refused call leaves the earlier
    // constraints in force.
    if (!(minimumSlope > 0) || !increasing) return false;
    m_minimumSlope = minimumSlope;
    m_x0 = x0;
    m_lowerBound = lowerBound;
    m_upperBound = upperBound;
    return true;
}

bool CInterpolDirectLin::SetPoint(double x, double y, int32_t index)
{
    if (!CanStore(x, y, index)) return false;
    if (index > 0 && !(x > m_x[index - 1])) return false;
    if (m_minimumSlope > 0) {
        // With slope 0.5 and upper point (10, 20), the line at x = 4 is 20 - 0.5 * 6 = 17. After a
        // stored (2, 3) the floor there is 3 + 0.5 * 2 = 4, so y = 1 becomes 4 and y = 18 becomes
        // 17.
        const double upperLine = m_upperBound - m_minimumSlope * (m_x0 - x);
        const double lowest = index == 0 ? m_lowerBound : m_y[index - 1] + m_minimumSlope * (x - m_x[index - 1]);
        if (y < lowest) {
            y = lowest;
        } else if (y > upperLine) {
            y = upperLine;
        }
    }
    Store(x, y, index);
    return true;
}

bool CInterpolInverseLin::SetPoint(double x, double y, int32_t index)
{
    if (!CanStore(x, y, index)) return false;
    // Store receives the pair swapped, so the previously given x is found in m_y.
    if (index > 0 && !(x > m_y[index - 1])) return false;
    Store(y, x, index);
    return true;
}

bool CInterpolInverseLin::Prepare()
{
    // Resample reads the lines of the uneven samples, so they are computed first; the second pass
    // replaces them with lines for the even grid.
    if (!PrepareSegments()) return false;
    Resample();
    return PrepareSegments();
}

void CInterpolInverseLin::Resample()
{
    const int32_t n = m_count;
    const int32_t lastSegment = n - 2;
    const bool increasing = m_x[1] > m_x[0];
    std::vector<double> gridX(m_x.size());
    std::vector<double> gridY(m_y.size());
    // Each grid value goes through the first segment whose end points enclose it. Walking the grid
    // in the direction in which the x values rise, that segment never lies before the previous one.
    int32_t segment = 0;
    for (int32_t step = 0; step < n; ++step) {
        // A falling table has its largest x in segment 0, so the grid is walked from its top end
        // down.
        const int32_t k = increasing ? step : n - 1 - step;
        // The last grid value is copied from the maximum, which keeps rounding from moving the end
        // of the range. Stored x values 0, 1, 4 become 0, 2, 4.
        const double x = k == n - 1 ? m_xMax : m_xMin + (m_xMax - m_xMin) * k / (n - 1);
        while (segment < lastSegment && !(std::min(m_x[segment], m_x[segment + 1]) <= x &&
                                          x <= std::max(m_x[segment], m_x[segment + 1]))) {
            ++segment;
        }
        gridX[k] = x;
        gridY[k] = m_slopes[segment] * x + m_intercepts[segment];
    }
    // Swapped in after the loop, because the segment search still needs the old x values.
    m_x.swap(gridX);
    m_y.swap(gridY);
}

} // namespace Vantor
