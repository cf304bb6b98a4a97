#include "engine/alignment/LineCollinearity.h"

#include <cmath>

namespace Vantor {

namespace {

// The sine squared of an arc below which two directions count as one (or as opposite): about a
// microradian, far below any two points a user can mark apart.
constexpr double kSmallestSineSquared = 1e-12;

double Dot(const CDoublePoint& a, const CDoublePoint& b)
{
    return a.x * b.x + a.y * b.y;
}

double FiniteOrZero(double measure)
{
    return std::isfinite(measure) ? measure : 0.0;
}

} // namespace

double GetRowCollinearity(std::span<const CDoublePoint, 3> row)
{
    const CDoublePoint u = row[1] - row[0];
    const CDoublePoint v = row[2] - row[0];
    const CDoublePoint w = row[2] - row[1];
    const double uu = Dot(u, u);
    const double vv = Dot(v, v);
    const double ww = Dot(w, w);
    if (!(uu > 0 && vv > 0 && ww > 0)) return 0;
    const double uv = Dot(u, v);
    const double uw = Dot(u, w);
    const double vw = Dot(v, w);
    return FiniteOrZero(uv * uv / (uu * vv) + uw * uw / (uu * ww) + vw * vw / (vv * ww));
}

double GetCosineOfArc(double longitude1, double latitude1, double longitude2, double latitude2)
{
    constexpr double kQuarterTurn = 1.5707963268;
    const double sin1 = std::cos(kQuarterTurn - latitude1);
    const double cos1 = std::sin(kQuarterTurn - latitude1);
    const double sin2 = std::cos(kQuarterTurn - latitude2);
    const double cos2 = std::sin(kQuarterTurn - latitude2);
    return sin1 * sin2 + cos1 * cos2 * std::cos(std::fabs(longitude1 - longitude2));
}

double GetSphericalRowCollinearity(std::span<const CDoublePoint, 3> row)
{
    const double c01 = GetCosineOfArc(row[0].x, row[0].y, row[1].x, row[1].y);
    const double c02 = GetCosineOfArc(row[0].x, row[0].y, row[2].x, row[2].y);
    const double c12 = GetCosineOfArc(row[1].x, row[1].y, row[2].x, row[2].y);
    const double s01 = 1 - c01 * c01;
    const double s02 = 1 - c02 * c02;
    const double s12 = 1 - c12 * c12;
    // Also false for a cosine that is not a number.
    if (!(s01 >= kSmallestSineSquared && s02 >= kSmallestSineSquared && s12 >= kSmallestSineSquared)) return 0;
    const double a = c02 - c12 * c01;
    const double b = c12 - c01 * c02;
    const double c = c01 - c12 * c02;
    return FiniteOrZero(a * a / (s01 * s12) + b * b / (s01 * s02) + c * c / (s12 * s02));
}

} // namespace Vantor
