// CLinearFunction: a two-dimensional affine map with its inverse kept beside it.
//
// Forward: x' = a·x + b·y + c, y' = d·x + e·y + f; the inverse has the same form. After every
// successful change the inverse is the exact inverse of the forward map; a change that leaves
// a·e − b·d at 0 reports false and keeps the previous inverse. A new map is the identity.
// Fits go through the linear solver (LinearSolver.h) and report into a CError: 10024 when the
// solver library is missing, 10109 when the points do not determine an invertible map. A failed
// fit leaves the map as it was.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

namespace Vantor {

class CError;

struct SAffineCoefficients {
    double a, b, c, d, e, f;

    CDoublePoint Apply(const CDoublePoint& p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
    bool operator==(const SAffineCoefficients&) const = default; // exact
};

class CLinearFunction {
public:
    CLinearFunction() = default;
    CLinearFunction(const CLinearFunction&) = default;
    CLinearFunction& operator=(const CLinearFunction&) = default;
    virtual ~CLinearFunction() = default;

    const SAffineCoefficients& GetForward() const { return m_forward; }
    const SAffineCoefficients& GetInverse() const { return m_inverse; }
    CDoublePoint Map(const CDoublePoint& p) const { return m_forward.Apply(p); }
    CDoublePoint MapInverse(const CDoublePoint& p) const { return m_inverse.Apply(p); }

    // Replaces the forward coefficients, then ComputeInverse.
    bool SetForward(const SAffineCoefficients& forward);

    // Recomputes the inverse; false (inverse unchanged) when a·e − b·d is 0.
    bool ComputeInverse();

    // Moves the translation so that the map sends x to the old map's value at x + p, minus q.
    bool SetTranslationToMatch(const CDoublePoint& p, const CDoublePoint& q);

    // Turns the output by a quarter: (x', y') becomes (−y', x').
    bool RotateOutput90();

    // A turn by the angle (radians) about the centre followed by the move of the centre onto the
    // target: X = cos·(x − c.x) − sin·(y − c.y) + t.x, Y = sin·(x − c.x) + cos·(y − c.y) + t.y.
    bool SetRotationAbout(const CDoublePoint& centre, const CDoublePoint& target, double angle);

    // The map taking each p onto its q. Three identical pairs give the identity without the solver.
    bool FitAffine(CError& report, const CDoublePoint& p1, const CDoublePoint& p2, const CDoublePoint& p3,
                   const CDoublePoint& q1, const CDoublePoint& q2, const CDoublePoint& q3);

    // The turn with uniform scale and translation taking p1 onto q1 and p2 onto q2.
    bool FitSimilarity(CError& report, const CDoublePoint& p1, const CDoublePoint& p2, const CDoublePoint& q1,
                       const CDoublePoint& q2);

private:
    static constexpr SAffineCoefficients kIdentity = {1, 0, 0, 0, 1, 0};

    // Takes a fitted map when it is finite and invertible; else reports 10109 and keeps this one.
    bool AcceptFit(CError& report, const SAffineCoefficients& fitted);

    SAffineCoefficients m_forward = kIdentity;
    SAffineCoefficients m_inverse = kIdentity;
};

} // namespace Vantor
