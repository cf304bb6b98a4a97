/*
 * Checks the lens warps by mapping points between a source picture and a panorama or mosaic
 * output, and comparing the results with round trips or closed formulas. The tests build a project
 * and a lens, let CreateWarp choose the warp class, then give the warp a position, a source size
 * and sometimes a scale before mapping. The warp reads the lens owned by the project and holds a
 * plain pointer to a position owned by the test, so changes to either must reach the warp. A table
 * of cases drives the round trips, while separate tests pin down warp choice, setter results,
 * change flags, clones, bounds and point lists.
 */
#include "WarpTestSupport.h"

#include "engine/imagestore/PixelCloud.h"
#include "engine/project/warps/EquirectangularWarp.h"
#include "engine/project/warps/FisheyeToRectilinearWarp.h"
#include "engine/project/warps/RectilinearWarps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cmath>
#include <string>
#include <vector>

using namespace Vantor;
using namespace WarpTesting;

namespace {

// Radians per degree, for the trigonometric functions that the expected values are built from.
constexpr double kDegree = std::numbers::pi / 180;

// One row of the round-trip table. The output projection decides which fields count: a planar case
// places the picture by its corners, the others by centre and roll.
struct SWarpCase {
    const char* name;
    int32_t output;
    SLensSetup lens;
    // Already multiplied by the scale, whereas the lens width is the unscaled one: 1200 in the
    // lens at scale 0.5 goes with 600 here.
    CIntPoint size;               // scaled source
    double scale;                 // source scale given to the warp
    CDoublePoint centre;          // spherical: longitude, latitude (= tilt)
    double roll;                  // spherical
    CQuadrilateral corners;       // planar
    // The undistorted cases use 1e-6, the distorted ones 0.002.
    double tolerance;             // pixels after a round trip
};

// GoogleTest finds this through the argument's namespace, so it must stay beside SWarpCase. A
// failure then shows the case name instead of the raw bytes of the struct.
void PrintTo(const SWarpCase& c, std::ostream* os) { *os << c.name; }

// Source points a lens can show: inside the circle of a circular fisheye (centred, radius half the
// width here), anywhere in the frame otherwise.
bool IsOnTheLens(const SWarpCase& c, const CDoublePoint& p)
{
    // For a 600 x 600 picture the circle has radius 300 about (300, 300). The corner (0, 0) is
    // about 424 away and drops out, while (0, 300) lies exactly on the rim and counts as inside.
    if (c.lens.type != ELensType::CircularFisheye) return true;
    return std::hypot(p.x - c.size.x / 2.0, p.y - c.size.y / 2.0) <= c.size.x / 2.0;
}

// One case set up: project, warp, position.
struct SWarpFixture {
    // Members are destroyed in reverse order, so the warp is released while the position and the
    // project it was given still exist. Keep the warp declared last.
    explicit SWarpFixture(const SWarpCase& c)
    {
        project = MakeProject(c.output, c.lens);
        warp = CreateWarp(*project, errors);
        // The latitude is passed twice because a spherical position takes latitude and tilt
        // separately, and these cases keep them equal.
        position = c.output == kOutputPlanar ? PlanePosition(c.corners)
                                             : SpherePosition(c.centre.x, c.centre.y, c.centre.y, c.roll);
        warp->SetImagePosition(position.get());
        warp->SetSourceSize(c.size.x, c.size.y);
        warp->SetScale(c.scale);
    }
    CError errors;
    CSmartPtr<CTestProject> project;
    std::unique_ptr<CImagePosition> position;
    CSmartPtr<IWarp> warp;
};

// Fills the corner field of the spherical cases, where SWarpFixture does not read it.
const CQuadrilateral kNoCorners{};

// The lens lists type, field of view, full width, two distortion values and the misalignment in
// percent. After it come scaled size, scale, centre, roll, corners and tolerance. In a new row the
// lens width times the scale should equal the source width, as in 1200 x 0.5 = 600.
std::vector<SWarpCase> RoundTripCases()
{
    return {
        {"EquirectangularRectilinear", kOutputEquirectangular, {ELensType::Rectilinear, 60, 600}, {600, 400}, 1,
         {30, 10}, 5, kNoCorners, 1e-6},
        {"EquirectangularDistortedMisaligned", kOutputEquirectangular,
         {ELensType::Rectilinear, 70, 600, -20, 10, 3, -2}, {600, 400}, 1, {-40, -20}, -3, kNoCorners, 0.002},
        {"EquirectangularFullFrameFisheye", kOutputEquirectangular, {ELensType::FullFrameFisheye, 150, 600},
         {600, 400}, 1, {0, 60}, 0, kNoCorners, 1e-6},
        {"EquirectangularCircularFisheye", kOutputEquirectangular, {ELensType::CircularFisheye, 200, 600},
         {600, 600}, 1, {100, -5}, 10, kNoCorners, 1e-6},
        {"VerticalEquirectangularHalfScale", kOutputVertical, {ELensType::Rectilinear, 50, 1200}, {600, 400}, 0.5,
         {-170, 30}, 0, kNoCorners, 1e-6},
        {"PlanarWithoutDistortionTurned", kOutputPlanar, {ELensType::Rectilinear, 60, 600}, {600, 400}, 1, {}, 0,
         TurnedRect(50, 20, 400, 300, 30), 1e-6},
        {"PlanarWithDistortionTurned", kOutputPlanar, {ELensType::Rectilinear, 60, 600, -30, 0, 2, 4}, {600, 400},
         1, {}, 0, TurnedRect(-100, 40, 700, 450, -15), 0.002},
        {"FullFrameFisheyeToPlane", kOutputPlanar, {ELensType::FullFrameFisheye, 120, 600}, {600, 400}, 1, {}, 0,
         TurnedRect(0, 0, 900, 500, 10), 1e-6},
        {"CircularFisheyeToPlaneDistorted", kOutputPlanar, {ELensType::CircularFisheye, 180, 600, 15, 0, -3, 0},
         {600, 600}, 1, {}, 0, TurnedRect(10, 10, 600, 600, -40), 0.002},
        {"FisheyeToPlaneHalfScale", kOutputPlanar, {ELensType::FullFrameFisheye, 100, 1200}, {600, 400}, 0.5, {}, 0,
         TurnedRect(0, 0, 600, 400, 0), 1e-6},
    };
}

class WarpRoundTrip : public ::testing::TestWithParam<SWarpCase> {};

// Runs the grid both ways: source to output and back, then output to source and back. The second
// pass is needed because the first one reaches just those output points that the forward map
// produces.
TEST_P(WarpRoundTrip, SourcePointsComeBackFromTheOutputAndOutputPointsFromTheSource)
{
    const SWarpCase& c = GetParam();
    SWarpFixture f(c);
    ASSERT_TRUE(f.warp);
    int32_t mapped = 0;
    for (int32_t i = 0; i <= 10; ++i) {
        for (int32_t j = 0; j <= 10; ++j) {
            // Eleven steps a side include both edges: a 600 x 400 source is sampled every 60
            // pixels across and every 40 down, 121 points in total.
            const CDoublePoint source{c.size.x * i / 10.0, c.size.y * j / 10.0};
            if (!IsOnTheLens(c, source)) continue;
            CDoublePoint output, back;
            if (!f.warp->MapForward(source, output)) continue; // beyond 90 degrees of a plane's axis
            ++mapped;
            // A point that maps forward must also map back, so a refusal here is a failure and not
            // a skip.
            ASSERT_TRUE(f.warp->MapInverse(output, back)) << source.x << "," << source.y;
            EXPECT_NEAR(back.x, source.x, c.tolerance) << source.x << "," << source.y;
            EXPECT_NEAR(back.y, source.y, c.tolerance) << source.x << "," << source.y;
        }
    }
    // Skipped points do not fail by themselves, so without this count a warp that refuses
    // everything would pass. For a circular fisheye at most 81 of the 121 grid points lie in the
    // circle, which is why the limit is well below 121.
    EXPECT_GE(mapped, 60);

    // Output points inside the bounds that the source shows come back too.
    const CDoubleRect bounds = f.warp->GetOutputBounds();
    // The bounds must have a real extent: the second grid is spread over them and the tolerance is
    // derived from their width.
    ASSERT_LT(bounds.left, bounds.right);
    ASSERT_LT(bounds.top, bounds.bottom);
    // Converts the tolerance from source pixels to output units, which are degrees on the sphere.
    // A 400 x 300 rectangle turned by 30 degrees has bounds about 496.4 wide, so over 600 pixels
    // this is about 0.83 and a tolerance of 1e-6 becomes about 3.3e-6 after the factor 4.
    const double unitsPerPixel = (bounds.right - bounds.left) / c.size.x;
    int32_t pulled = 0;
    for (int32_t i = 0; i <= 10; ++i) {
        for (int32_t j = 0; j <= 10; ++j) {
            const CDoublePoint output{bounds.left + (bounds.right - bounds.left) * i / 10.0,
                                      bounds.top + (bounds.bottom - bounds.top) * j / 10.0};
            CDoublePoint source, back;
            if (!f.warp->MapInverse(output, source)) continue;
            // The bounds are an upright box around a possibly turned picture. Its empty corners
            // map back to places outside the source and say nothing about the round trip.
            if (source.x < 0 || source.y < 0 || source.x > c.size.x || source.y > c.size.y) continue;
            // At a pole every longitude is the same point.
            if (c.output != kOutputPlanar && std::fabs(output.y) > 89.999) continue;
            ++pulled;
            ASSERT_TRUE(f.warp->MapForward(source, back));
            EXPECT_NEAR(back.x, output.x, 4 * c.tolerance * unitsPerPixel) << output.x << "," << output.y;
            EXPECT_NEAR(back.y, output.y, 4 * c.tolerance * unitsPerPixel) << output.x << "," << output.y;
        }
    }
    // Lower than the first limit, since a turned or curved picture leaves part of its bounding box
    // uncovered.
    EXPECT_GE(pulled, 20);
    EXPECT_FALSE(f.errors.HasErrors()) << f.errors.GetErrorText();
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EveryWarpKind, WarpRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The warp classes the tests tell apart. Without and With refer to the distortion of a rectilinear
// lens on a planar output.
enum class EKind { None, Equirectangular, Without, With, Fisheye };

// Asks for the concrete class by casting. A warp class that is not listed here gives None just
// like a null pointer, so a new class needs its own line before a test can expect it.
EKind KindOf(IWarp* warp)
{
    if (!warp) return EKind::None;
    if (dynamic_cast<CFisheyeOrRectilinearToEquirectangularWarp*>(warp)) return EKind::Equirectangular;
    if (dynamic_cast<CRectilinearToRectilinearWithoutDistortionWarp*>(warp)) return EKind::Without;
    if (dynamic_cast<CRectilinearToRectilinearWithDistortionWarp*>(warp)) return EKind::With;
    if (dynamic_cast<CFisheyeToRectilinearWarp*>(warp)) return EKind::Fisheye;
    return EKind::None;
}

// For planar output the choice depends on lens type, distortion and the project's use of the lens:
// distortion 10 gives With when the lens is used and Without when it is not. Equirectangular and
// vertical output share one class, and the output values 0 and 3 give no warp.
TEST(CreateWarp, PicksTheWarpOfTheOutputProjectionAndTheEffectiveLens)
{
    struct {
        int32_t output;
        ELensType type;
        int32_t k1;
        bool useLens;
        EKind expected;
    } const cases[] = {
        {kOutputEquirectangular, ELensType::Rectilinear, 0, true, EKind::Equirectangular},
        {kOutputVertical, ELensType::FullFrameFisheye, 0, true, EKind::Equirectangular},
        {kOutputEquirectangular, ELensType::Rectilinear, 0, false, EKind::Equirectangular},
        {kOutputPlanar, ELensType::Rectilinear, 0, true, EKind::Without}, // no distortion: no effective lens
        {kOutputPlanar, ELensType::Rectilinear, 10, false, EKind::Without},
        {kOutputPlanar, ELensType::Rectilinear, 10, true, EKind::With},
        {kOutputPlanar, ELensType::FullFrameFisheye, 0, true, EKind::Fisheye},
        {kOutputPlanar, ELensType::CircularFisheye, 0, true, EKind::Fisheye},
        {kOutputNone, ELensType::Rectilinear, 0, true, EKind::None},
        {3, ELensType::Rectilinear, 0, true, EKind::None},
    };
    for (const auto& c : cases) {
        SLensSetup lens{c.type, 60, 600};
        lens.k1 = c.k1;
        auto project = MakeProject(c.output, lens, c.useLens);
        CError errors;
        const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
        EXPECT_EQ(KindOf(warp.Get()), c.expected) << c.output << " " << int(c.type) << " " << c.k1;
    }
}

// The scale given to SetScale applies to the source picture, whereas GetScale returns output
// pixels per degree. Both the lens width and that density must follow the source scale.
TEST(Warp, SetScaleWritesTheLensWidthAndScalesTheEquirectangularPixelsPerDegree)
{
    auto project = MakeProject(kOutputEquirectangular, {ELensType::Rectilinear, 60, 3000});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    const double full = warp->GetScale();
    // Sets the mark beforehand, so that finding it gone later proves that SetScale reported its
    // write to the lens.
    project->GetLens()->SetUnchanged(true);

    EXPECT_TRUE(warp->SetScale(0.5));
    EXPECT_EQ(project->GetLens()->GetImageWidth(), 1500u);
    EXPECT_FALSE(project->GetLens()->IsUnchanged());
    EXPECT_NEAR(warp->GetScale(), full / 2, 1e-12 * full);

    // Repeating the scale returns false and must not halve again: the width is 3000 x 0.5 = 1500
    // both times, not 750.
    EXPECT_FALSE(warp->SetScale(0.5));
    EXPECT_EQ(project->GetLens()->GetImageWidth(), 1500u);
    EXPECT_NEAR(warp->GetScale(), full / 2, 1e-12 * full);

    // Scales that are no positive numbers are refused and change nothing.
    auto* base = dynamic_cast<CWarp*>(warp.Get());
    // The earlier calls have set the scale flag. It is cleared first, so that a flag found later
    // could come only from the refused values.
    base->ClearChangeFlags();
    // False is also the answer for an unchanged scale, so it does not prove a refusal. The checks
    // after this loop on flag, scale and lens width do.
    for (const double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) EXPECT_FALSE(warp->SetScale(bad));
    EXPECT_FALSE(base->HasScaleChanged());
    EXPECT_EQ(base->GetSourceScale(), 0.5);
    EXPECT_EQ(project->GetLens()->GetImageWidth(), 1500u);
}

// Two warps on one lens at different scales: each gets its own lens width back whenever it is scaled
// again, even with the scale it already has.
TEST(Warp, AWarpScaledAgainOnASharedLensGetsItsOwnLensWidthBack)
{
    for (const int32_t output : {kOutputEquirectangular, kOutputPlanar}) {
        SCOPED_TRACE(output);
        const SLensSetup lens{output == kOutputPlanar ? ELensType::FullFrameFisheye : ELensType::Rectilinear, 100,
                              1200};
        auto project = MakeProject(output, lens);
        CError errors;
        auto position = output == kOutputPlanar ? PlanePosition(TurnedRect(0, 0, 600, 400, 5))
                                                : SpherePosition(10, 5, 5, 2);
        const CSmartPtr<IWarp> a = CreateWarp(*project, errors);
        // The clone is made before a position or scale is set, so both warps receive the position
        // explicitly. They share the project's lens, and with it one width field.
        const CSmartPtr<IWarp> b = a->Clone();
        for (IWarp* warp : {a.Get(), b.Get()}) warp->SetImagePosition(position.get());

        a->SetScale(0.5);
        a->SetSourceSize(600, 400);
        CDoublePoint before, after;
        ASSERT_TRUE(a->MapForward({100, 300}, before));

        // Overwrites the shared width of 600 left by the first warp with 1200, while the first
        // warp still believes its scale is 0.5.
        b->SetScale(1.0);
        b->SetSourceSize(1200, 800);
        EXPECT_EQ(project->GetLens()->GetImageWidth(), 1200u);

        a->SetSourceSize(600, 400);
        // Returns false because this warp's own scale has not changed, yet the call must still
        // write 1200 x 0.5 = 600 to the lens. Skipping the write for an equal scale would leave
        // the other warp's width in place.
        EXPECT_FALSE(a->SetScale(0.5));
        EXPECT_EQ(project->GetLens()->GetImageWidth(), 600u);
        ASSERT_TRUE(a->MapForward({100, 300}, after));
        // The lens width alone is not enough: the same source point must also land where it did
        // before the other warp interfered.
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
    }
}

// A setter's result and its change flag mean different things. The result tells whether the value
// differs from the old one, while the flag records that the setter was called at all.
TEST(Warp, EverySetterCallMarksItsChangeAndClearChangeFlagsClearsThem)
{
    auto project = MakeProject(kOutputPlanar, {});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto* base = dynamic_cast<CWarp*>(warp.Get());
    auto position = PlanePosition(TurnedRect(0, 0, 10, 10, 0));
    EXPECT_TRUE(warp->SetImagePosition(position.get()));
    EXPECT_TRUE(warp->SetSourceSize(10, 10));
    EXPECT_FALSE(warp->ClearChangeFlags());
    EXPECT_FALSE(base->HasPositionChanged() || base->HasSizeChanged() || base->HasScaleChanged());

    EXPECT_FALSE(warp->SetImagePosition(position.get()));
    EXPECT_FALSE(warp->SetSourceSize(10, 10));
    // This is the first SetScale call on this warp, so the false result also shows that a new warp
    // starts at scale 1.
    EXPECT_FALSE(warp->SetScale(1.0));
    EXPECT_TRUE(base->HasPositionChanged() && base->HasSizeChanged() && base->HasScaleChanged());
}

// Source and placement are both 640 x 480 with the corner at the origin, so any offset, such as
// half a pixel, would show up directly. The last point has fractions to reveal rounding.
TEST(Warp, AnIdentityPlacementMapsEveryPointToItself)
{
    auto project = MakeProject(kOutputPlanar, {});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto position = PlanePosition(CQuadrilateral::FromRect(0, 0, 640, 480));
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(640, 480);
    for (const CDoublePoint p : {CDoublePoint{0, 0}, CDoublePoint{640, 480}, CDoublePoint{12.25, 400.5}}) {
        CDoublePoint q;
        ASSERT_TRUE(warp->MapForward(p, q));
        EXPECT_NEAR(q.x, p.x, 1e-9);
        EXPECT_NEAR(q.y, p.y, 1e-9);
    }
    EXPECT_EQ(warp->GetOutputBounds(), (CDoubleRect{0, 0, 640, 480}));
}

// The misaligned optical centre, not the middle of the picture, must land on the position's
// centre. The roll of 8 degrees turns the picture about that point and so must not move it.
TEST(Warp, TheEquirectangularWarpPutsTheOpticalCentreAtThePositionsCentre)
{
    auto project = MakeProject(kOutputEquirectangular, {ELensType::Rectilinear, 60, 600, 0, 0, 5, -4});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto position = SpherePosition(42, -17, -17, 8);
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(600, 400);
    CDoublePoint centre;
    ASSERT_TRUE(warp->MapForward({300 + 30, 200 - 16}, centre)); // the image centre moved by +5 %, -4 %
    EXPECT_NEAR(centre.x, 42, 1e-9);
    EXPECT_NEAR(centre.y, -17, 1e-9);
}

// Full-frame fisheye of 120 degrees over 600 pixels: f = 300; the photograph's half-width reaches
// 60 degrees (capped to 55), its half-height 2 asin(1/3).
TEST(Warp, TheFisheyeWarpProjectsEqualAreaDirectionsOnAPinholePlaneCappedAt55Degrees)
{
    auto project = MakeProject(kOutputPlanar, {ELensType::FullFrameFisheye, 120, 600});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto* fisheye = dynamic_cast<CFisheyeToRectilinearWarp*>(warp.Get());
    ASSERT_NE(fisheye, nullptr);
    const double f = 300;
    // About 856.9, because the half-width of 60 degrees is cut to 55. The half-height is about
    // 38.9 degrees, below the cap, so the height stays uncut at about 484.9.
    const double width = 2 * f * std::tan(55 * kDegree);
    const double height = 2 * f * std::tan(2 * std::asin(1.0 / 3));
    // The placement has exactly the size of the warp's own output rectangle, so the affine step
    // changes nothing and the mapped points can be compared with the plain projection formula.
    auto position = PlanePosition(CQuadrilateral::FromRect(0, 0, width, height));
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(600, 400);
    warp->SetScale(1.0);
    // Called explicitly because the output rectangle is read before any point has been mapped.
    fisheye->RefreshTransform();
    EXPECT_NEAR(fisheye->GetOutputRectangle().right, width, 1e-6);
    EXPECT_NEAR(fisheye->GetOutputRectangle().bottom, height, 1e-6);
    // The cap limits the output rectangle, not the mapping: 80 degrees lies about 386 pixels from
    // the centre, outside the 600-pixel frame, and must still map.
    for (const double theta : {0.0, 20.0, 50.0, 80.0}) {
        const double r = 2 * f * std::sin(theta * kDegree / 2);
        CDoublePoint out;
        ASSERT_TRUE(warp->MapForward({300 + r, 200}, out)) << theta;
        EXPECT_NEAR(out.x, width / 2 + f * std::tan(theta * kDegree), 1e-6) << theta;
        EXPECT_NEAR(out.y, height / 2, 1e-6) << theta;
        ASSERT_TRUE(warp->MapForward({300, 200 - r}, out)) << theta;
        EXPECT_NEAR(out.y, height / 2 - f * std::tan(theta * kDegree), 1e-6) << theta;
    }
    // Filled with a recognisable value to show that a failed mapping leaves the caller's point
    // untouched.
    CDoublePoint out{7, 7};
    EXPECT_FALSE(warp->MapForward({300 + 2 * f * std::sin(45.5 * kDegree), 200}, out)); // 91 degrees
    EXPECT_EQ(out, (CDoublePoint{7, 7}));
}

} // namespace

namespace {

// A placement turned by 30 degrees: the bounds hold every corner. The fisheye warp takes them from
// all four corners of its output rectangle (two would miss the turned ones).
TEST(Warp, TheBoundsOfATurnedPlacementHoldAllFourCorners)
{
    const CQuadrilateral turned = TurnedRect(100, 50, 600, 400, 30);
    // Each side comes from a different corner: left 100 - 200 = -100, top 50, right about 619.6
    // and bottom about 696.4. Top-left and bottom-right alone would give 100 to about 419.6
    // across.
    const CDoubleRect expected{turned.bottomLeft.x, turned.topLeft.y, turned.topRight.x, turned.bottomRight.y};
    for (const SLensSetup& lens : {SLensSetup{}, SLensSetup{ELensType::Rectilinear, 60, 600, 20},
                                   SLensSetup{ELensType::FullFrameFisheye, 120, 600}}) {
        SCOPED_TRACE(int(lens.type));
        auto project = MakeProject(kOutputPlanar, lens);
        CError errors;
        const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
        auto position = PlanePosition(turned);
        warp->SetImagePosition(position.get());
        warp->SetSourceSize(600, 400);
        const CDoubleRect bounds = warp->GetOutputBounds();
        EXPECT_NEAR(bounds.left, expected.left, 1e-9);
        EXPECT_NEAR(bounds.top, expected.top, 1e-9);
        EXPECT_NEAR(bounds.right, expected.right, 1e-9);
        EXPECT_NEAR(bounds.bottom, expected.bottom, 1e-9);
    }
}

// Covers the three planar warp classes: rectilinear without and with distortion, and the fisheye
// class for both fisheye types.
std::vector<SLensSetup> PlanarLenses()
{
    return {SLensSetup{}, SLensSetup{ELensType::Rectilinear, 60, 600, 20},
            SLensSetup{ELensType::FullFrameFisheye, 120, 600}, SLensSetup{ELensType::CircularFisheye, 180, 600}};
}

// The mosaic moves a placement by changing its corners in place and announcing code 7: every planar
// warp and its clones follow; a position that goes away is let go.
TEST(Warp, PlanarWarpsAndTheirClonesFollowCornersChangedInPlace)
{
    for (const SLensSetup& lens : PlanarLenses()) {
        SCOPED_TRACE(int(lens.type));
        auto project = MakeProject(kOutputPlanar, lens);
        CError errors;
        const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
        auto position = PlanePosition(TurnedRect(0, 0, 600, 400, 10));
        warp->SetImagePosition(position.get());
        warp->SetSourceSize(600, 400);
        CDoublePoint before, after, cloned;
        ASSERT_TRUE(warp->MapForward({250, 150}, before));
        // Cloned after the position was set, and not given it again: the clone must take over the
        // position and also hear its later changes.
        const CSmartPtr<IWarp> clone = warp->Clone();

        // Size and angle stay the same, so the move is a pure shift and each mapped point must
        // move by exactly (100, -50).
        position->SetCorners(TurnedRect(100, -50, 600, 400, 10));
        position->Notify(ELensNotification::Centre);
        ASSERT_TRUE(warp->MapForward({250, 150}, after));
        ASSERT_TRUE(clone->MapForward({250, 150}, cloned));
        EXPECT_NEAR(after.x, before.x + 100, 1e-9);
        EXPECT_NEAR(after.y, before.y - 50, 1e-9);
        EXPECT_NEAR(cloned.x, after.x, 1e-9);
        EXPECT_NEAR(cloned.y, after.y, 1e-9);

        // Destroys the position while both warps still point to it. They must drop the pointer by
        // themselves, and the bounds then become empty.
        position.reset();
        EXPECT_EQ(dynamic_cast<CWarp&>(*warp).GetImagePosition(), nullptr);
        EXPECT_EQ(dynamic_cast<CWarp&>(*clone).GetImagePosition(), nullptr);
        EXPECT_EQ(warp->GetOutputBounds(), CDoubleRect{});
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    }
}

TEST(Warp, AnEquirectangularCloneGivenThePositionMapsLikeTheOriginal)
{
    auto project = MakeProject(kOutputEquirectangular, {ELensType::CircularFisheye, 190, 800});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    auto position = SpherePosition(-60, 20, 20, 4);
    warp->SetImagePosition(position.get());
    warp->SetSourceSize(800, 800);
    const CSmartPtr<IWarp> clone = warp->Clone();
    // False because the clone already holds this very position.
    EXPECT_FALSE(clone->SetImagePosition(position.get()));
    CDoublePoint a, b;
    ASSERT_TRUE(warp->MapForward({123, 456}, a));
    ASSERT_TRUE(clone->MapForward({123, 456}, b));
    EXPECT_EQ(a, b);
    // Neither warp is called about the new tilt, so equal results afterwards depend on both having
    // followed the position themselves.
    position->SetTilt(35); // both projections listen to the position
    ASSERT_TRUE(warp->MapForward({123, 456}, a));
    ASSERT_TRUE(clone->MapForward({123, 456}, b));
    EXPECT_EQ(a, b);
}

// Luminances count up from 1000 in list order, which lets a test recognise a point after others
// have been left out.
CPixelCloud Cloud(const std::vector<CDoublePoint>& positions)
{
    CPixelCloud cloud;
    int32_t luminance = 1000;
    for (const CDoublePoint& p : positions) cloud.Add({0, luminance++, p});
    return cloud;
}

// Point lists: the equirectangular warp gives output pixels relative to the position's centre, the
// rectilinear ones the (straightened) positions, the fisheye warp the plane under its affine map; a
// fisheye point beyond 90 degrees is left out. Luminances and order stay.
TEST(Warp, PointListsHoldThePointsMappedByEachWarpsRule)
{
    const std::vector<CDoublePoint> sources = {{300, 300}, {10, 20}, {590, 420}, {1, 299}, {450, 100}};
    const CPixelCloud source = Cloud(sources);
    struct {
        int32_t output;
        SLensSetup lens;
        size_t kept;
    } const cases[] = {
        {kOutputEquirectangular, {ELensType::Rectilinear, 60, 600, -10, 0, 2, 1}, 5},
        {kOutputPlanar, {}, 5},
        {kOutputPlanar, {ELensType::Rectilinear, 60, 600, -25, 0, 2, 1}, 5},
        {kOutputPlanar, {ELensType::CircularFisheye, 220, 600}, 2}, // three points lie over 90 degrees off the axis
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.lens.type) * 10 + c.output);
        auto project = MakeProject(c.output, c.lens);
        CError errors;
        const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
        auto position = c.output == kOutputPlanar ? PlanePosition(TurnedRect(5, 5, 500, 500, 20))
                                                  : SpherePosition(15, 25, 25, -6);
        warp->SetImagePosition(position.get());
        warp->SetSourceSize(600, 600);
        // Starts with one point of its own, so the count below fails if the warp appends to the
        // list instead of replacing it.
        CPixelCloud destination = Cloud({{1, 1}});
        warp->WarpPointList(source, destination);
        ASSERT_EQ(destination.GetCount(), c.kept);

        size_t k = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            CDoublePoint forward;
            // MapForward serves as the reference for which points are dropped. The destination
            // index moves on only for accepted points, which keeps the two lists in step.
            if (!warp->MapForward(sources[i], forward)) continue;
            ASSERT_LT(k, destination.GetCount());
            const CPixelCloudPoint& point = destination.GetPoints()[k++];
            EXPECT_EQ(point.luminance, source.GetPoints()[i].luminance);
            CDoublePoint expected;
            switch (KindOf(warp.Get())) {
            case EKind::Equirectangular: {
                const double u = warp->GetScale();
                // Degrees from the centre times pixels per degree: a point 2 degrees to the right
                // of longitude 15 gets x = 2u.
                expected = {(forward.x - 15) * u, (forward.y - 25) * u};
                break;
            }
            // The placement plays no part here: (300, 300) is the middle of the 600 x 600 source,
            // so (10, 20) becomes (-290, -280) although the position is turned.
            case EKind::Without: expected = sources[i] - CDoublePoint(300, 300); break;
            case EKind::With: {
                auto& with = dynamic_cast<CRectilinearToRectilinearWithDistortionWarp&>(*warp);
                const CDoublePoint centre = with.GetImageDistortion().GetOpticalCentre();
                // Undoing the affine map removes the placement and leaves the straightened source
                // pixel, which is then measured from the optical centre.
                expected = with.GetAffineMap().MapInverse(forward) - centre;
                break;
            }
            case EKind::Fisheye: {
                auto& fisheye = dynamic_cast<CFisheyeToRectilinearWarp&>(*warp);
                const CLinearFunction& affine = fisheye.GetAffineMap();
                // The difference of the two mapped points is the centre vector without the map's
                // translation. Subtracting it keeps the translation in the result, so the output
                // centre itself ends up where the map puts (0, 0).
                expected = forward - (affine.Map(fisheye.GetOutputCentre()) - affine.Map({0, 0}));
                break;
            }
            case EKind::None: FAIL();
            }
            EXPECT_NEAR(point.position.x, expected.x, 1e-6) << i;
            EXPECT_NEAR(point.position.y, expected.y, 1e-6) << i;
        }
        // The list and MapForward must agree on how many points survive, not just on the positions
        // of those compared.
        EXPECT_EQ(k, c.kept);
    }
}

} // namespace
