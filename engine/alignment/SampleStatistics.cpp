// Correlation and difference statistics of sample lists.
#include "engine/alignment/SampleStatistics.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

// The number of pairs the lists really hold.
size_t PairCount(std::span<const int32_t> a, std::span<const int32_t> b, int32_t count)
{
    // Without the clamp to 0, a negative count would become a huge size_t and the list lengths
    // alone would decide.
    return std::min({size_t(std::max(count, 0)), a.size(), b.size()});
}

} // namespace

bool CorrelateSamples(std::span<const int32_t> a, std::span<const int32_t> b, int32_t& count, double& score,
                      int32_t minimumPairs)
{
    const size_t n = PairCount(a, b, count);
    // 16-bit values: a² sums stay below 2^63 for more than 2^31 pairs.
    int64_t sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0, c = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t x = a[i];
        // The skip comes before the sums, so both lists contribute exactly the same pairs to every
        // one of them.
        if (x == -1) continue;
        const int64_t y = b[i];
        sumA += x;
        sumB += y;
        sumAA += x * x;
        sumBB += y * y;
        sumAB += x * y;
        ++c;
    }
    // The separate test for 0 protects the division below when the minimum is 0 or negative.
    if (c < minimumPairs || c == 0) {
        score = 0;
        return false;
    }
    const double inverse = 1.0 / double(c);
    const double meanA = double(sumA) * inverse, meanB = double(sumB) * inverse;
    const double varA = double(sumAA) * inverse - meanA * meanA;
    const double varB = double(sumBB) * inverse - meanB * meanB;
    const double cov = double(sumAB) * inverse - meanA * meanB;
    const double product = varA * varB;
    // A constant list has no variance to divide by, so these cases are settled without the
    // quotient.
    if (product == 0) score = varA == 0 && varB == 0 ? 1.0 : 0.0;
    else {
        // The score is the squared correlation, so a coefficient of 0.5 scores 0.25 and thresholds
        // must be chosen on that scale. Squaring loses the sign, which the next line restores: {1,
        // 2, 3} against {2, 4, 6} scores about 1, against {6, 4, 2} about -1.
        const double r2 = cov * cov / product;
        score = cov > 0 ? r2 : -r2;
    }
    count = int32_t(c);
    return true;
}

bool ComputeDifferenceDeviation(std::span<const int32_t> a, std::span<const int32_t> b, int32_t count, double& result,
                                int32_t minimumPairs)
{
    const size_t n = PairCount(a, b, count);
    int64_t sum = 0, sumSquares = 0, c = 0;
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == -1 || b[i] == -1) continue;
        const int64_t d = int64_t(b[i]) - a[i];
        sum += d;
        sumSquares += d * d;
        ++c;
    }
    if (c < minimumPairs || c == 0) return false;
    const double mean = double(sum) / double(c);
    // Rounding can push the variance of equal differences slightly below 0, where the root would
    // be NaN. The divisor is c, not c - 1: differences 1 and 3 give sqrt(5 - 4) = 1.
    result = std::sqrt(std::max(0.0, double(sumSquares) / double(c) - mean * mean));
    return true;
}

bool ComputeMeanDifference(std::span<const int32_t> a, std::span<const int32_t> b, int32_t count, double& result,
                           int32_t minimumCount)
{
    const size_t n = PairCount(a, b, count);
    int64_t sumA = 0, sumB = 0, countA = 0, countB = 0;
    for (size_t i = 0; i < n; ++i) {
        // Unlike the pairwise statistics, an unreadable entry drops only itself. {10, -1} and {20,
        // 40} have means 10 and 30, so the result is 20.
        if (a[i] != -1) sumA += a[i], ++countA;
        if (b[i] != -1) sumB += b[i], ++countB;
    }
    if (countA < minimumCount || countB < minimumCount || countA == 0 || countB == 0) return false;
    result = std::abs(double(sumB) / double(countB) - double(sumA) / double(countA));
    return true;
}

} // namespace Vantor
