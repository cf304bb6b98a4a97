/*
 * Checks the affine map that keeps a forward and an inverse set of coefficients, the fits that
 * derive it from point pairs, the solver wrapper beneath them and the matrix container. The fits
 * run against the real LAPACK, while some tests swap in a library without dgesv_, or none, to
 * reach the failure paths. A recurring rule is that a failed fit reports an error and leaves the
 * map as it was, so those tests start from a known map and compare with it afterwards.
 */
#include "engine/foundation/Error.h"
#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/foundation/geometry/LinearSolver.h"
#include "engine/foundation/geometry/Matrix.h"
#include "platform/lapack/Lapack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

using namespace Vantor;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectNear(const CDoublePoint& actual, const CDoublePoint& expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

void ExpectNear(const SAffineCoefficients& actual, const SAffineCoefficients& expected, double tolerance,
                const std::string& what)
{
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR(actual.c, expected.c, tolerance) << what;
    EXPECT_NEAR(actual.d, expected.d, tolerance) << what;
    EXPECT_NEAR(actual.e, expected.e, tolerance) << what;
    EXPECT_NEAR(actual.f, expected.f, tolerance) << what;
}

// Forward and inverse are inverse to each other at a few points.
void ExpectRoundTrip(const CLinearFunction& map, const std::string& what)
{
    const CDoublePoint points[] = {{0, 0}, {3, 4}, {-250.5, 1e3}, {1e4, -7}};
    for (const auto& p : points) {
        // The tolerance grows with the coordinates because rounding does: about 1e-9 at the
        // origin, but about 1e-5 for (1e4, -7).
        ExpectNear(map.MapInverse(map.Map(p)), p, 1e-9 * (1 + std::abs(p.x) + std::abs(p.y)), what);
        ExpectNear(map.Map(map.MapInverse(p)), p, 1e-9 * (1 + std::abs(p.x) + std::abs(p.y)), what);
    }
}

CLinearFunction MapOf(const SAffineCoefficients& forward)
{
    CLinearFunction map;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one. Singular coefficients therefore fail the test but still
    // yield a map.
    EXPECT_TRUE(map.SetForward(forward));
    return map;
}

// An invertible map with no special structure: a e - b d = 6 + 0.5 = 6.5. It takes (3, 4) to (2 *
// 3 + 0.5 * 4 + 10, -3 + 3 * 4 - 4) = (18, 5).
const SAffineCoefficients kSomeMap = {2, 0.5, 10, -1, 3, -4};

} // namespace

TEST(LinearFunction, NewMapIsTheIdentityBothWays)
{
    const CLinearFunction map;
    EXPECT_EQ(map.Map({3, 4}), (CDoublePoint{3, 4}));
    EXPECT_EQ(map.MapInverse({3, 4}), (CDoublePoint{3, 4}));
    const CLinearFunction copy = map;
    EXPECT_EQ(copy.GetForward(), map.GetForward());
    EXPECT_EQ(copy.GetInverse(), map.GetInverse());
}

TEST(LinearFunction, SingularChangeKeepsThePreviousInverse)
{
    CLinearFunction map = MapOf(kSomeMap);
    const SAffineCoefficients inverse = map.GetInverse();
    // Both have a e - b d = 0; in the second, 1 * 4 - 2 * 2.
    const SAffineCoefficients singular[] = {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 2, 4, 5}};
    for (const auto& s : singular) {
        EXPECT_FALSE(map.SetForward(s));
        EXPECT_FALSE(map.ComputeInverse());
        // The forward coefficients are replaced even when the call answers false, so from here on
        // forward and inverse no longer belong together. A caller that ignores the result would
        // map back with the old inverse.
        EXPECT_EQ(map.GetForward(), s);
        EXPECT_EQ(map.GetInverse(), inverse);
    }
}

TEST(LinearFunction, RotateOutput90TurnsTheOutputAQuarter)
{
    CLinearFunction map = MapOf(kSomeMap);
    const CLinearFunction original = map;
    ASSERT_TRUE(map.RotateOutput90());
    for (const CDoublePoint p : {CDoublePoint{1, 2}, CDoublePoint{-5, 0.5}}) {
        const CDoublePoint before = original.Map(p);
        // The turn acts on the output, after the map: (1, 2) maps to (13, 1) and must now give
        // (-1, 13).
        ExpectNear(map.Map(p), {-before.y, before.x}, 1e-12, "quarter turn");
    }
    ExpectRoundTrip(map, "quarter turn");
    // With the turn above these make four, a full circle, which has to lead back to the starting
    // map.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(map.RotateOutput90());
    EXPECT_EQ(map.GetForward(), original.GetForward());
    ExpectNear(map.GetInverse(), original.GetInverse(), 1e-15, "four quarter turns");
}

TEST(LinearFunction, SetTranslationToMatchShiftsInputAndOutput)
{
    const CLinearFunction original = MapOf(kSomeMap);
    CLinearFunction map = original;
    const CDoublePoint p{7, -3}, q{100, 50};
    ASSERT_TRUE(map.SetTranslationToMatch(p, q));
    for (const CDoublePoint x : {CDoublePoint{0, 0}, CDoublePoint{2, 9}, CDoublePoint{-4, 1.5}}) {
        // The input is shifted by p before the map and the output by -q after it, which changes
        // only c and f. For x = (0, 0) the old map takes (7, -3) to (22.5, -20), so the new
        // translation is (-77.5, -70).
        const CDoublePoint expected = original.Map(x + p) - q;
        ExpectNear(map.Map(x), expected, 1e-12, "moved translation");
    }
    ExpectRoundTrip(map, "moved translation");
}

TEST(LinearFunction, FitAffineRecoversExactMapsFromThreePairs)
{
    const SAffineCoefficients maps[] = {
        {1, 0, 0, 0, 1, 0},
        {1, 0, 25, 0, 1, -40},                // translation
        {0, -1, 0, 1, 0, 0},                  // quarter turn
        {2, 0.5, 10, -1, 3, -4},              // general
        {1, 0.3, 0, 0, 1, 0},                 // shear
        {-1, 0, 640, 0, 1, 0},                // mirror
        {1e-3, 2e-4, 0.5, -3e-4, 9e-4, 0.25}, // pixels to a small frame
    };
    // None of the triples is collinear, which an affine fit needs. The last one is only 0.001
    // high, so rounding in the outputs is magnified about a thousandfold in the coefficients.
    const CDoublePoint triples[][3] = {
        {{0, 0}, {1, 0}, {0, 1}},
        {{0, 0}, {4000, 0}, {4000, 3000}},
        {{-12.5, 7}, {3, 300}, {250, -18}},
        {{100, 100}, {101, 100}, {100, 100.001}}, // a small triangle far from the origin
    };
    for (size_t m = 0; m < std::size(maps); ++m) {
        for (size_t t = 0; t < std::size(triples); ++t) {
            const std::string what = "map " + std::to_string(m) + ", points " + std::to_string(t);
            const auto& p = triples[t];
            const CDoublePoint q[3] = {maps[m].Apply(p[0]), maps[m].Apply(p[1]), maps[m].Apply(p[2])};
            // Starts from an unrelated invertible map, so a fit that changed nothing cannot pass.
            CLinearFunction fit = MapOf({5, 1, 2, 3, 4, 6});
            CError report;
            ASSERT_TRUE(fit.FitAffine(report, p[0], p[1], p[2], q[0], q[1], q[2])) << what;
            EXPECT_FALSE(report.HasErrors()) << what;
            // Coefficients get a wider tolerance than mapped points, since the fit is pinned at
            // the points and only its slopes suffer from a small triangle. Mapping back is looser
            // too: the small-frame map shrinks by about 1000, so its inverse enlarges errors as
            // much.
            ExpectNear(fit.GetForward(), maps[m], 1e-6, what);
            for (int i = 0; i < 3; ++i) {
                ExpectNear(fit.Map(p[i]), q[i], 1e-9, what);
                ExpectNear(fit.MapInverse(q[i]), p[i], 1e-6, what);
            }
            ExpectRoundTrip(fit, what);
        }
    }
}

TEST(LinearFunction, FitSimilarityRecoversTurnScaleAndTranslation)
{
    // A quarter turn with scale 2: (1, 0) goes to (0, 2) and (0, 1) to (-2, 0).
    CLinearFunction quarter;
    CError report;
    ASSERT_TRUE(quarter.FitSimilarity(report, {0, 0}, {1, 0}, {0, 0}, {0, 2}));
    ExpectNear(quarter.GetForward(), {0, -2, 0, 2, 0, 0}, 1e-15, "quarter turn");
    ExpectNear(quarter.Map({0, 1}), {-2, 0}, 1e-15, "quarter turn");

    struct {
        double scale, degrees, tx, ty;
    } maps[] = {{1, 0, 5, -5}, {0.5, 30, 0, 0}, {3, -135, 100, 20}, {1e-2, 179, -1, 1}};
    const CDoublePoint pairs[][2] = {{{0, 0}, {0, 100}}, {{-20, 3}, {75, 40}}, {{1000, 1000}, {1000.5, 1000}}};
    for (const auto& m : maps) {
        const double s = m.scale * std::cos(m.degrees * std::numbers::pi / 180);
        const double t = m.scale * std::sin(m.degrees * std::numbers::pi / 180);
        // A similarity has only four unknowns, s, t and the translation, so two point pairs settle
        // it. Scale 0.5 at 30 degrees gives s = 0.433 and t = 0.25, and the matrix rows are (s,
        // -t) and (t, s).
        const SAffineCoefficients expected = {s, -t, m.tx, t, s, m.ty};
        for (const auto& p : pairs) {
            const std::string what = "scale " + std::to_string(m.scale) + ", angle " + std::to_string(m.degrees);
            CLinearFunction fit;
            ASSERT_TRUE(fit.FitSimilarity(report, p[0], p[1], expected.Apply(p[0]), expected.Apply(p[1]))) << what;
            ExpectNear(fit.GetForward(), expected, 1e-6, what);
            ExpectRoundTrip(fit, what);
        }
    }
    // One report serves every fit above, so a single error from any of them shows up here.
    EXPECT_FALSE(report.HasErrors());
}

TEST(LinearFunction, IdenticalPairsGiveTheIdentityWithoutTheSolver)
{
    // The library loads but has no dgesv_: any solve would fail, so the identity came without one.
    Platform::CLapackOverride withoutSolver("libm.so.6");
    // Collinear points cannot determine an affine map, yet equal pairs succeed: the identity is
    // chosen before the points are judged.
    const CDoublePoint a{1, 1}, b{2, 2}, c{3, 3}; // collinear, too
    CLinearFunction map = MapOf(kSomeMap);
    CError report;
    ASSERT_TRUE(map.FitAffine(report, a, b, c, a, b, c));
    EXPECT_EQ(map.GetForward(), (SAffineCoefficients{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(map.GetInverse(), (SAffineCoefficients{1, 0, 0, 0, 1, 0}));

    // Resets the map, as the identity left by the first fit would otherwise hide a second fit that
    // did nothing.
    map = MapOf(kSomeMap);
    ASSERT_TRUE(map.FitSimilarity(report, a, b, a, b));
    EXPECT_EQ(map.GetForward(), (SAffineCoefficients{1, 0, 0, 0, 1, 0}));
    EXPECT_FALSE(report.HasErrors());
}

TEST(LinearFunction, DegenerateAffinePointsFailWith10109AndKeepTheMap)
{
    // The second and third rows lie on a line only up to rounding, so the elimination may leave a
    // tiny pivot instead of an exact 0. Rejecting them takes more than the solver's own
    // singularity report, and so the fit must judge the points or the result as well.
    struct {
        const char* what;
        CDoublePoint p1, p2, p3;
    } cases[] = {
        {"collinear", {0, 0}, {1, 1}, {2, 2}},
        {"collinear after rounding", {0.1, 0.7}, {0.3, 2.1}, {0.7, 4.9}},
        {"collinear far out", {1e5 + 0.1, 3e5 + 0.3}, {2e5 + 0.2, 6e5 + 0.6}, {3e5 + 0.3, 9e5 + 0.9}},
        {"two points the same", {5, 5}, {5, 5}, {0, 9}},
        {"not a number", {kNaN, 0}, {1, 0}, {0, 1}},
        {"infinite", {0, 0}, {1, 0}, {0, std::numeric_limits<double>::infinity()}},
    };
    for (const auto& c : cases) {
        CLinearFunction map = MapOf(kSomeMap);
        CError report;
        EXPECT_FALSE(map.FitAffine(report, c.p1, c.p2, c.p3, {0, 0}, {10, 0}, {0, 10})) << c.what;
        EXPECT_EQ(report.GetErrorId(), 10109) << c.what;
        EXPECT_EQ(map.GetForward(), kSomeMap) << c.what;
        // Shows that the inverse was kept along with the forward coefficients and still matches
        // them.
        ExpectRoundTrip(map, c.what);
    }

    CLinearFunction map = MapOf(kSomeMap);
    CError report;
    // Two equal source points with different targets leave scale and turn undetermined.
    EXPECT_FALSE(map.FitSimilarity(report, {3, 3}, {3, 3}, {0, 0}, {1, 1}));
    EXPECT_EQ(report.GetErrorId(), 10109);
    EXPECT_EQ(map.GetForward(), kSomeMap);
}

TEST(LinearFunction, FitsWithoutTheSolverLibraryReport10024AndKeepTheMap)
{
    Platform::CLapackOverride none(nullptr);
    EXPECT_FALSE(IsLinearSolverAvailable());
    CLinearFunction map = MapOf(kSomeMap);
    CError report;
    EXPECT_FALSE(map.FitAffine(report, {0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 7}));
    EXPECT_FALSE(map.FitSimilarity(report, {0, 0}, {1, 0}, {0, 0}, {0, 2}));
    // Equal pairs would need no solve, but the missing library is reported first, so even this fit
    // fails. With a library that merely lacks dgesv_ the same kind of call succeeds.
    EXPECT_FALSE(map.FitAffine(report, {0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 1}));
    // Errors add up in the report, one per failed fit.
    ASSERT_EQ(report.GetErrorCount(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(report.GetErrorIdAt(i), 10024);
    EXPECT_NE(std::string(report.GetErrorText(0)).find("liblapack.so.3"), std::string::npos);
    EXPECT_EQ(map.GetForward(), kSomeMap);
}

TEST(LinearFunction, FitsWithALibraryLackingTheSolverReport10109)
{
    Platform::CLapackOverride withoutSolver("libm.so.6");
    // Available means that a library was loaded, not that it contains dgesv_. The fits therefore
    // pass the availability check and fail only at the solve, which gives the other error number.
    EXPECT_TRUE(IsLinearSolverAvailable());
    CLinearFunction map = MapOf(kSomeMap);
    CError report;
    EXPECT_FALSE(map.FitAffine(report, {0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 7}));
    EXPECT_FALSE(map.FitSimilarity(report, {0, 0}, {1, 0}, {0, 0}, {0, 2}));
    ASSERT_EQ(report.GetErrorCount(), 2u);
    EXPECT_EQ(report.GetErrorIdAt(0), 10109);
    EXPECT_EQ(report.GetErrorIdAt(1), 10109);
    EXPECT_EQ(map.GetForward(), kSomeMap);

    // A valid 1 x 1 system, 2 x = 4, so info -1 can only come from the missing routine and not
    // from a refused first argument, which has the same code.
    int32_t n = 1, nrhs = 1, lda = 1, ldb = 1, ipiv = 0, info = 0;
    double a = 2, b = 4;
    EXPECT_EQ(SolveLinearSystem(&n, &nrhs, &a, &lda, &ipiv, &b, &ldb, &info), -1);
    EXPECT_EQ(info, -1);
}

TEST(SolveLinearSystem, SolvesAndRefusesArgumentsTheSolverWouldStopOn)
{
    int32_t n = 2, nrhs = 1, lda = 2, ldb = 2, info = -99;
    int32_t ipiv[2];
    // Stands for 2 x + y = 5 and x + 3 y = 10, solved by x = 1, y = 3. The call overwrites both
    // arrays, so a and b no longer hold the system afterwards.
    double a[4] = {2, 1, 1, 3}, b[2] = {5, 10};
    ASSERT_EQ(SolveLinearSystem(&n, &nrhs, a, &lda, ipiv, b, &ldb, &info), 0);
    EXPECT_EQ(info, 0);
    EXPECT_DOUBLE_EQ(b[0], 1);
    EXPECT_DOUBLE_EQ(b[1], 3);

    // The second column is twice the first. The routine still ran, so the return value is 0 and
    // only info tells that there is no solution.
    double singular[4] = {1, 2, 2, 4}, rhs[2] = {1, 1};
    ASSERT_EQ(SolveLinearSystem(&n, &nrhs, singular, &lda, ipiv, rhs, &ldb, &info), 0);
    EXPECT_GT(info, 0);

    // Each row is refused at the argument named by expectedInfo. The last row shows the lower
    // limit: with n = 0 a leading dimension of 0 is still too small, because max(1, 0) = 1.
    struct {
        int32_t n, nrhs, lda, ldb, expectedInfo;
    } bad[] = {{-1, 1, 2, 2, -1}, {2, -1, 2, 2, -2}, {2, 1, 1, 2, -4}, {2, 1, 2, 1, -7}, {0, 1, 0, 1, -4}};
    for (const auto& c : bad) {
        int32_t cn = c.n, cnrhs = c.nrhs, clda = c.lda, cldb = c.ldb;
        // Cleared each time so that a code left by the previous row cannot pass for this one.
        info = 0;
        EXPECT_EQ(SolveLinearSystem(&cn, &cnrhs, a, &clda, ipiv, b, &cldb, &info), -1);
        EXPECT_EQ(info, c.expectedInfo);
    }
    info = 0;
    EXPECT_EQ(SolveLinearSystem(&n, &nrhs, nullptr, &lda, ipiv, b, &ldb, &info), -1);
    EXPECT_EQ(info, -3);
}

TEST(Matrix, ElementsStartAtZeroAndAreStoredRowByRow)
{
    const CSmartPtr<CMatrix<CDoublePoint>> matrix = MakeCounted<CMatrix<CDoublePoint>>(2u, 3u);
    EXPECT_EQ(matrix->GetRows(), 2u);
    EXPECT_EQ(matrix->GetColumns(), 3u);
    ASSERT_EQ(matrix->Elements().size(), 6u);
    for (const auto& e : matrix->Elements()) EXPECT_EQ(e, (CDoublePoint{0, 0}));

    matrix->At(1, 2) = {7, 8};
    matrix->At(0, 1) = {1, 2};
    // Three columns per row put (1, 2) at 2 + 1 * 3 = 5.
    EXPECT_EQ(matrix->Elements()[5], (CDoublePoint{7, 8}));
    EXPECT_EQ(matrix->Elements()[1], (CDoublePoint{1, 2}));
    EXPECT_THROW(matrix->At(2, 0), std::out_of_range);
    // Column 3 of row 0 would compute index 3, which is a real element, (1, 0). Checking only the
    // final index would let this through, so row and column are checked separately.
    EXPECT_THROW(matrix->At(0, 3), std::out_of_range);
}
