#include "engine/foundation/geometry/LinearFunction.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/geometry/LinearSolver.h"

#include <cmath>
#include <cstdint>

namespace Vantor {

namespace {

constexpr int32_t kSolverMissing = 10024;
constexpr int32_t kFitFailed = 10109;

// Solves the square system of order N (A column-major) in place; true when it has one solution.
template <int32_t N>
bool Solve(double (&a)[N * N], double (&b)[N])
{
    int32_t n = N, nrhs = 1, lda = N, ldb = N, info = 0;
    int32_t pivots[N];
    return SolveLinearSystem(&n, &nrhs, a, &lda, pivots, b, &ldb, &info) == 0 && info == 0;
}

bool SamePoints(const CDoublePoint& p, const CDoublePoint& q)
{
    return p.x == q.x && p.y == q.y;
}

// Three points on one line, allowing for the rounding of their coordinates: the triangle's
// doubled area is negligible against the product of two of its sides. The solver only notices
// a pivot that is exactly 0, and rounding would otherwise turn such points into a huge map.
bool AreCollinear(const CDoublePoint& p1, const CDoublePoint& p2, const CDoublePoint& p3)
{
    const CDoublePoint u = p2 - p1, v = p3 - p1;
    const double cross = u.x * v.y - u.y * v.x;
    return std::abs(cross) <= 1e-12 * std::hypot(u.x, u.y) * std::hypot(v.x, v.y);
}

} // namespace

bool CLinearFunction::SetForward(const SAffineCoefficients& forward)
{
    m_forward = forward;
    return ComputeInverse();
}

bool CLinearFunction::ComputeInverse()
{
    const auto& [a, b, c, d, e, f] = m_forward;
    const double det = a * e - b * d;
    if (det == 0) return false;
    m_inverse = {e / det, -b / det, (b * f - c * e) / det, -d / det, a / det, (c * d - a * f) / det};
    return true;
}

bool CLinearFunction::SetTranslationToMatch(const CDoublePoint& p, const CDoublePoint& q)
{
    const CDoublePoint moved = m_forward.Apply(p);
    m_forward.c = moved.x - q.x;
    m_forward.f = moved.y - q.y;
    return ComputeInverse();
}

bool CLinearFunction::RotateOutput90()
{
    const SAffineCoefficients old = m_forward;
    m_forward = {-old.d, -old.e, -old.f, old.a, old.b, old.c};
    return ComputeInverse();
}

bool CLinearFunction::SetRotationAbout(const CDoublePoint& centre, const CDoublePoint& target, double angle)
{
    const double a = std::cos(angle), s = std::sin(angle);
    m_forward = {a, -s, target.x - a * centre.x + s * centre.y, s, a, target.y - s * centre.x - a * centre.y};
    return ComputeInverse();
}

bool CLinearFunction::AcceptFit(CError& report, const SAffineCoefficients& fitted)
{
    const double values[] = {fitted.a, fitted.b, fitted.c, fitted.d, fitted.e, fitted.f};
    for (double v : values) {
        if (!std::isfinite(v)) {
            report.AddError(kFitFailed);
            return false;
        }
    }
    CLinearFunction candidate;
    if (!candidate.SetForward(fitted)) {
        report.AddError(kFitFailed);
        return false;
    }
    *this = candidate;
    return true;
}

bool CLinearFunction::FitAffine(CError& report, const CDoublePoint& p1, const CDoublePoint& p2,
                                const CDoublePoint& p3, const CDoublePoint& q1, const CDoublePoint& q2,
                                const CDoublePoint& q3)
{
    if (!IsLinearSolverAvailable()) {
        report.AddError(kSolverMissing);
        return false;
    }
    if (SamePoints(p1, q1) && SamePoints(p2, q2) && SamePoints(p3, q3)) {
        m_forward = m_inverse = kIdentity;
        return true;
    }
    if (AreCollinear(p1, p2, p3)) {
        report.AddError(kFitFailed);
        return false;
    }

    // Rows (pi.x, pi.y, 1), column-major; the solver overwrites the matrix, so it is made twice.
    auto matrix = [&](double (&m)[9]) {
        const double rows[3][3] = {{p1.x, p1.y, 1}, {p2.x, p2.y, 1}, {p3.x, p3.y, 1}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) m[column * 3 + row] = rows[row][column];
    };
    double m[9];
    double xs[3] = {q1.x, q2.x, q3.x};
    double ys[3] = {q1.y, q2.y, q3.y};
    matrix(m);
    bool solved = Solve<3>(m, xs);
    if (solved) {
        matrix(m);
        solved = Solve<3>(m, ys);
    }
    if (!solved) {
        report.AddError(kFitFailed);
        return false;
    }
    return AcceptFit(report, {xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]});
}

bool CLinearFunction::FitSimilarity(CError& report, const CDoublePoint& p1, const CDoublePoint& p2,
                                    const CDoublePoint& q1, const CDoublePoint& q2)
{
    if (!IsLinearSolverAvailable()) {
        report.AddError(kSolverMissing);
        return false;
    }
    if (SamePoints(p1, q1) && SamePoints(p2, q2)) {
        m_forward = m_inverse = kIdentity;
        return true;
    }

    // Unknowns (s, t, tx, ty) of x' = s·x − t·y + tx, y' = t·x + s·y + ty.
    const double rows[4][4] = {
        {p1.x, -p1.y, 1, 0},
        {p2.x, -p2.y, 1, 0},
        {p1.y, p1.x, 0, 1},
        {p2.y, p2.x, 0, 1},
    };
    double m[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) m[column * 4 + row] = rows[row][column];
    double rhs[4] = {q1.x, q2.x, q1.y, q2.y};
    if (!Solve<4>(m, rhs)) {
        report.AddError(kFitFailed);
        return false;
    }
    const double s = rhs[0], t = rhs[1];
    return AcceptFit(report, {s, -t, rhs[2], t, s, rhs[3]});
}

} // namespace Vantor
