#include "engine/stitching/panorama/MainRowBend.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vantor {

namespace {

constexpr double kDegrees = M_PI / 180;

// Solves the 3 x 3 system in place (Gaussian elimination with pivoting); false when singular.
bool Solve3(std::array<std::array<double, 4>, 3>& m)
{
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
        if (std::abs(m[pivot][c]) < 1e-12) return false;
        std::swap(m[c], m[pivot]);
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
        }
    }
    for (int r = 0; r < 3; ++r) m[r][3] /= m[r][r];
    return true;
}

} // namespace

std::optional<SRowBend> MeasureRowBend(std::span<const CDoublePoint> centres)
{
    if (centres.size() < 3) return std::nullopt;
    const double middle = (centres.front().x + centres.back().x) / 2;
    // Normal equations of latitude = a + b x + c (1 - cos x).
    std::array<std::array<double, 4>, 3> m{};
    double lowest = 2, highest = 0;
    for (const CDoublePoint& centre : centres) {
        const double x = centre.x - middle;
        const double u = 1 - std::cos(x * kDegrees);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
        const double row[3] = {1, x, u};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[size_t(i)][size_t(j)] += row[i] * row[j];
            m[size_t(i)][3] += row[i] * centre.y;
        }
    }
    // The bend's column must not be (nearly) a mix of the other two.
    if (highest - lowest < 1e-6 || !Solve3(m)) return std::nullopt;
    const double c = m[2][3]; // degrees of latitude per unit of (1 - cos x)
    SRowBend bend;
    bend.tilt = std::asin(std::clamp(2 * c * kDegrees, -1.0, 1.0)) / 2 / kDegrees;
    bend.sag = std::abs(c) * (highest - lowest);
    return bend;
}

} // namespace Vantor
