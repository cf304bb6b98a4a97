/*
 * Checks the projection that takes image points to directions on the sphere and back for
 * rectilinear, full frame fisheye and circular fisheye lenses. ImageToSphere takes pixels relative
 * to the optical centre, while SphereToImage returns pixels counted from the image corner, so
 * round trips subtract GetOpticalCentre on the way out only. The projection listens to its lens
 * and to an optional image position: the lens sets the focal length and the law, and the position
 * sets the direction, tilt and roll. Later tests change or destroy these objects while the
 * projection lives, and the reverse, so the order of declaration and destruction matters in them.
 */
#include "engine/project/warps/EquiRectProjection.h"

#include "SphereTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Vantor;
using namespace ProjectionTest;

namespace {

constexpr int32_t kPanorama = 7;
constexpr double kAngleTolerance = 1e-6;   // degrees
constexpr double kPixelTolerance = 1e-4;   // without distortion
constexpr double kTablePixelTolerance = 1e-2; // through the distortion tables

// The circle radius is a part of the image width, so 0.5 gives a circle that touches both sides.
// It has an effect only for the circular fisheye.
CSmartPtr<CLens> Lens(ELensType type, double fieldOfView, uint32_t width, double circleRadius = 0.5)
{
    CSmartPtr<CLens> lens = MakeCounted<CLens>();
    lens->SetType(type);
    lens->SetFieldOfView(fieldOfView);
    lens->SetImageWidth(width);
    lens->SetCircleRadius(circleRadius);
    return lens;
}

// The projection gets only a raw pointer from this owner, so a test decides when the position
// dies. Latitude and tilt are set separately here, and their difference becomes the latitude
// offset.
std::unique_ptr<CImagePosition> Position(double longitude, double latitude, double tilt, double roll = 0)
{
    auto position = std::make_unique<CImagePosition>(kPanorama);
    position->SetCentre({longitude, latitude});
    position->SetTilt(tilt);
    position->SetRoll(roll);
    return position;
}

// Half the width lies at half the field, so f = (w / 2) / tan(fov / 2). A width of 2000 at 60
// degrees gives about 1732.
double RectilinearFocal(double width, double fieldOfView)
{
    return width / 2 / std::tan(fieldOfView / 2 * kDegree);
}

// Equal area fisheyes follow r = 2 f sin(theta / 2). Setting r to half the width and theta to half
// the field gives this formula, so 3000 pixels at 180 degrees give about 1060.7.
double EqualAreaFocal(double width, double fieldOfView)
{
    return width / (4 * std::sin(fieldOfView / 4 * kDegree));
}

// Image points (not relative) over the whole frame, or over the circle of a circular fisheye.
std::vector<CDoublePoint> FramePoints(const CEquiRectProjection& projection)
{
    const double w = projection.GetWidth();
    const double h = projection.GetHeight();
    const CLens& lens = projection.GetLens();
    const CDoublePoint circle{w * lens.GetCircleCentre().x, h * lens.GetCircleCentre().y};
    // The radius is measured by the width in both directions, also when the image is not square.
    const double radius = w * lens.GetCircleRadius();
    std::vector<CDoublePoint> points;
    // Thirteen steps each way include the borders and corners, where errors are largest. For a
    // circular fisheye the points outside the circle are left out, because the lens shows nothing
    // there.
    for (int32_t i = 0; i <= 12; ++i) {
        for (int32_t j = 0; j <= 12; ++j) {
            const CDoublePoint p{w * i / 12, h * j / 12};
            if (lens.GetType() == ELensType::CircularFisheye && std::hypot(p.x - circle.x, p.y - circle.y) > radius) {
                continue;
            }
            points.push_back(p);
        }
    }
    return points;
}

} // namespace

TEST(EquiRectProjection, KnownImagePointsLandAtTheirDirections)
{
    const double rectFocal = RectilinearFocal(2000, 60);
    const double fishFocal = EqualAreaFocal(3000, 180);
    // The corner is about 1802.8 pixels from the axis, which the equal area law puts at about
    // 116.4 degrees, more than a right angle away from the viewing direction.
    const CDoublePoint fishCorner = DirectionAt(EqualAreaTheta(std::hypot(1500, 1000), fishFocal), 1500, 1000);
    // Positive y goes with positive latitude: 750 pixels below the centre of the rectilinear image
    // give about +23.4 degrees.
    struct Case {
        ELensType type;
        double fieldOfView;
        int32_t width, height;
        CDoublePoint relative;
        CDoublePoint expected; // relative to the position centre (40, 0)
    } cases[] = {
        {ELensType::Rectilinear, 60, 2000, 1500, {0, 0}, {0, 0}},
        {ELensType::Rectilinear, 60, 2000, 1500, {1000, 0}, {30, 0}},  // the edges at half the field
        {ELensType::Rectilinear, 60, 2000, 1500, {-1000, 0}, {-30, 0}},
        {ELensType::Rectilinear, 60, 2000, 1500, {0, 750}, {0, std::atan(750 / rectFocal) / kDegree}},
        {ELensType::FullFrameFisheye, 180, 3000, 2000, {1500, 0}, {90, 0}},
        {ELensType::FullFrameFisheye, 180, 3000, 2000, {0, -1000}, {0, -2 * std::asin(1000 / (2 * fishFocal)) / kDegree}},
        {ELensType::FullFrameFisheye, 180, 3000, 2000, {1500, 1000}, fishCorner}, // behind the side
        {ELensType::CircularFisheye, 180, 2000, 2000, {-1000, 0}, {-90, 0}},       // on the circle
        {ELensType::CircularFisheye, 180, 2000, 2000, {0, 1000}, {0, 90}},
    };
    // Makes sure that the corner case really tests a direction behind the camera's side, so a
    // change to its numbers cannot quietly weaken it.
    EXPECT_GT(fishCorner.x, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << " (" << c.relative.x << ", " << c.relative.y << ")");
        // The position looks along longitude 40 with no tilt, so the expected longitudes are
        // shifted by 40 and the latitudes stay as they are.
        auto position = Position(40, 0, 0);
        CEquiRectProjection projection(Lens(c.type, c.fieldOfView, c.width), position.get(), c.width, c.height);
        const CDoublePoint sphere = projection.ImageToSphere(c.relative);
        EXPECT_NEAR(LongitudeDifference(sphere.x, 40 + c.expected.x), 0, kAngleTolerance);
        EXPECT_NEAR(sphere.y, c.expected.y, kAngleTolerance);
    }
}

TEST(EquiRectProjection, ImagePointsComeBackFromTheSphereOverTheWholeFrame)
{
    struct Case {
        ELensType type;
        double fieldOfView;
        int32_t width, height;
        int32_t k1, k2, k3;
        double pixelTolerance;
    } cases[] = {
        {ELensType::Rectilinear, 70, 2400, 1600, 0, 0, 0, kPixelTolerance},
        {ELensType::Rectilinear, 70, 2400, 1600, 12, -7, 4, kTablePixelTolerance},
        {ELensType::FullFrameFisheye, 170, 3000, 2000, 0, 0, 0, kPixelTolerance},
        {ELensType::FullFrameFisheye, 170, 3000, 2000, -10, 5, 0, kTablePixelTolerance},
        {ELensType::CircularFisheye, 185, 2000, 1500, 0, 0, 0, kPixelTolerance},
        {ELensType::CircularFisheye, 185, 2000, 1500, 8, 0, -3, kTablePixelTolerance},
    };
    for (const Case& c : cases) {
        CSmartPtr<CLens> lens = Lens(c.type, c.fieldOfView, c.width, 0.45);
        // The misalignment moves the optical centre off the middle of the image, so a mix-up of
        // relative and absolute pixels would show.
        lens->GetMisalignment().SetHorizontal(3);
        lens->GetMisalignment().SetVertical(-2);
        lens->GetDistortion().SetK1(c.k1);
        lens->GetDistortion().SetK2(c.k2);
        lens->GetDistortion().SetK3(c.k3);
        // Latitude 25 with tilt 20 leaves an offset of 5 degrees, and the roll is not zero either,
        // so the round trip passes through every part of the position.
        auto position = Position(100, 25, 20, 5);
        CEquiRectProjection projection(lens, position.get(), c.width, c.height);
        const CDoublePoint& centre = projection.GetOpticalCentre();
        for (const CDoublePoint& point : FramePoints(projection)) {
            SCOPED_TRACE(::testing::Message() << int(c.type) << " K1 " << c.k1 << " (" << point.x << ", " << point.y << ")");
            // FramePoints counts from the image corner, but ImageToSphere wants points relative to
            // the optical centre.
            const CDoublePoint sphere = projection.ImageToSphere(point - centre);
            CDoublePoint image;
            ASSERT_TRUE(projection.SphereToImage(sphere, image));
            EXPECT_NEAR(image.x, point.x, c.pixelTolerance);
            EXPECT_NEAR(image.y, point.y, c.pixelTolerance);
            // The distorted rows all have a K1 other than 0, so K1 alone tells them apart. With
            // distortion the image point may be off by up to 0.01 pixel, far more than the angle
            // tolerance of a millionth of a degree allows.
            if (c.k1 != 0) continue;
            const CDoublePoint back = projection.ImageToSphere(image - centre);
            EXPECT_NEAR(LongitudeDifference(back.x, sphere.x), 0, kAngleTolerance);
            EXPECT_NEAR(back.y, sphere.y, kAngleTolerance);
        }
    }
}

TEST(EquiRectProjection, LongitudesMayGoPastOneHundredAndEightyAndMeanTheSameModulo360)
{
    auto position = Position(170, 0, 0);
    CEquiRectProjection projection(Lens(ELensType::Rectilinear, 60, 2000), position.get(), 2000, 1500);
    // The right edge is 30 degrees from the axis, at 170 + 30 = 200, which is the same direction
    // as -160. The loop below adds another full turn with 560.
    const CDoublePoint sphere = projection.ImageToSphere({1000, 0});
    EXPECT_NEAR(LongitudeDifference(sphere.x, -160), 0, kAngleTolerance);
    for (double longitude : {-160.0, 200.0, 560.0}) {
        CDoublePoint image;
        ASSERT_TRUE(projection.SphereToImage({longitude, 0}, image)) << longitude;
        EXPECT_NEAR(image.x, 2000, kPixelTolerance) << longitude;
        EXPECT_NEAR(image.y, 750, kPixelTolerance) << longitude;
    }
    // Longitude -10 is exactly opposite 170. A rectilinear image cannot show it, so the call
    // returns false and leaves the output as it was.
    CDoublePoint behind{-1, -1};
    EXPECT_FALSE(projection.SphereToImage({-10, 0}, behind));
    EXPECT_EQ(behind.x, -1);
}

TEST(EquiRectProjection, ImagesLookingAtAPoleMapBothWaysAsPreciselyAsOthers)
{
    for (ELensType type : {ELensType::Rectilinear, ELensType::FullFrameFisheye, ELensType::CircularFisheye}) {
        for (double tilt : {90.0, -90.0, 89.99999, -89.99999}) {
            // Latitude equals tilt, so the offset is zero and the axis points at the pole itself
            // or a hundred thousandth of a degree short of it. There longitudes change very fast
            // from pixel to pixel, which would bring out a loss of precision.
            auto position = Position(0, tilt, tilt, 10);
            CEquiRectProjection projection(Lens(type, 100, 1200), position.get(), 1200, 900);
            for (const CDoublePoint& point : FramePoints(projection)) {
                SCOPED_TRACE(::testing::Message() << int(type) << " tilt " << tilt << " (" << point.x << ", " << point.y << ")");
                const CDoublePoint sphere = projection.ImageToSphere(point - projection.GetOpticalCentre());
                ASSERT_TRUE(std::isfinite(sphere.x) && std::isfinite(sphere.y));
                CDoublePoint image;
                // Directions that SphereToImage declines are passed over; those it accepts must
                // meet the same pixel tolerance as images far from a pole.
                if (projection.SphereToImage(sphere, image)) {
                    ASSERT_TRUE(std::isfinite(image.x) && std::isfinite(image.y));
                    EXPECT_NEAR(image.x, point.x, kPixelTolerance);
                    EXPECT_NEAR(image.y, point.y, kPixelTolerance);
                }
            }
        }
    }
}

TEST(EquiRectProjection, PixelsPerDegreeAreTheWidthAveragedForRectilinearLenses)
{
    CEquiRectProjection rectilinear(Lens(ELensType::Rectilinear, 60, 2000), nullptr, 2000, 1500);
    EXPECT_NEAR(rectilinear.GetFocal(), RectilinearFocal(2000, 60), 1e-6);
    // For a rectilinear lens the scale is the width over the field, 2000 / 60 = 33.3 pixels per
    // degree. On the axis alone it would be f times one degree in radians, about 30.2.
    EXPECT_NEAR(rectilinear.GetPixelsPerDegree(), 2000.0 / 60, 1e-6);
    EXPECT_NEAR(rectilinear.GetDegreesPerPixel(), 60 / 2000.0, 1e-12);
    // The edge of the image lands at the edge of its share of the raster.
    const CDoublePoint edge = rectilinear.ImageToEquirectangular({1000, 0});
    EXPECT_NEAR(edge.x, 1000, 1e-4);
    EXPECT_NEAR(edge.y, 0, 1e-9);

    CEquiRectProjection fisheye(Lens(ELensType::FullFrameFisheye, 180, 3000), nullptr, 3000, 2000);
    EXPECT_NEAR(fisheye.GetFocal(), EqualAreaFocal(3000, 180), 1e-6);
    // A fisheye uses the scale on its axis instead, here about 18.5 pixels per degree, where the
    // width over the field would give 16.7.
    EXPECT_NEAR(fisheye.GetPixelsPerDegree(), fisheye.GetFocal() * kDegree, 1e-9);
    EXPECT_NEAR(fisheye.GetDegreesPerPixel() * fisheye.GetPixelsPerDegree(), 1, 1e-15);

    // A lens without an image width has no focal length, but nothing becomes a NaN.
    CEquiRectProjection widthless(MakeCounted<CLens>(), nullptr, 100, 100);
    EXPECT_EQ(widthless.GetFocal(), 0);
    EXPECT_FALSE(std::isnan(widthless.GetPixelsPerDegree()));
}

TEST(EquiRectProjection, ImageToEquirectangularIsRelativeToThePositionCentre)
{
    auto position = Position(-50, 30, 30);
    CEquiRectProjection projection(Lens(ELensType::FullFrameFisheye, 150, 2000), position.get(), 2000, 1400);
    EXPECT_EQ(projection.GetLatitudeOffset(), 0);
    const CDoublePoint centre = projection.ImageToEquirectangular({0, 0});
    EXPECT_NEAR(centre.x, 0, 1e-9);
    EXPECT_NEAR(centre.y, 0, 1e-6);
    // A point off both axes checks the two coordinates apart from each other.
    const CDoublePoint relative{400, -250};
    const CDoublePoint sphere = projection.ImageToSphere(relative);
    const CDoublePoint raster = projection.ImageToEquirectangular(relative);
    // The raster is the sphere point minus the position centre (-50, 30), times the scale, which
    // is why 50 is added and 30 subtracted.
    EXPECT_NEAR(raster.x, (sphere.x + 50) * projection.GetPixelsPerDegree(), 1e-9);
    EXPECT_NEAR(raster.y, (sphere.y - 30) * projection.GetPixelsPerDegree(), 1e-9);
}

TEST(EquiRectProjection, FollowsTheLens)
{
    CSmartPtr<CLens> lens = Lens(ELensType::Rectilinear, 60, 2000);
    auto position = Position(0, 0, 15, -4);
    CEquiRectProjection projection(lens, position.get(), 2000, 1500);
    EXPECT_FALSE(projection.IsAzimuthal());

    // A new type alone (the field of view fits both) changes the law and the focal length.
    lens->SetType(ELensType::FullFrameFisheye);
    EXPECT_TRUE(projection.IsAzimuthal());
    EXPECT_NEAR(projection.GetFocal(), EqualAreaFocal(2000, 60), 1e-6);
    // The raw projection has to agree after the change: it takes over the new focal length and
    // must not lose the tilt and roll that came from the position.
    EXPECT_EQ(projection.GetRawProjection().GetFocal(), projection.GetFocal());
    EXPECT_NEAR(projection.GetRawProjection().GetTilt(), 15, 1e-9);
    EXPECT_NEAR(projection.GetRawProjection().GetRoll(), -4, 1e-9);
    EXPECT_NEAR(projection.GetPixelsPerDegree(), projection.GetFocal() * kDegree, 1e-9);

    lens->SetFieldOfView(120);
    // At 120 degrees the equal area focal length is 1000. The return to rectilinear below gives
    // about 577 for the same field.
    EXPECT_NEAR(projection.GetFocal(), EqualAreaFocal(2000, 120), 1e-6);
    EXPECT_EQ(projection.GetRawProjection().GetFocal(), projection.GetFocal());

    lens->SetType(ELensType::Rectilinear);
    EXPECT_FALSE(projection.IsAzimuthal());
    EXPECT_NEAR(projection.GetFocal(), RectilinearFocal(2000, 120), 1e-6);
    EXPECT_NEAR(projection.GetRawProjection().GetTilt(), 15, 1e-9);

    lens->GetMisalignment().SetHorizontal(10);
    // A horizontal misalignment of 10 moves the optical centre by a tenth of the width, 200
    // pixels, from 1000 to 1200.
    EXPECT_EQ(projection.GetOpticalCentre().x, 1200);
    lens->GetDistortion().SetK1(10);
    EXPECT_TRUE(projection.GetDistortionProjection().HasTables());
}

TEST(EquiRectProjection, FollowsTheImagePositionUntilItGoesAway)
{
    CSmartPtr<CLens> lens = Lens(ELensType::Rectilinear, 60, 2000);
    auto position = Position(10, 25, 20, 3);
    CEquiRectProjection projection(lens, position.get(), 2000, 1500);
    EXPECT_EQ(projection.GetImagePosition(), position.get());
    // The latitude offset is the centre's latitude minus the tilt, 25 - 20 = 5. It follows a
    // change to either one: 25 + 10 = 35 after the new tilt, then 0 + 10 = 10 after the new
    // centre.
    EXPECT_NEAR(projection.GetLatitudeOffset(), 5, 1e-12);
    EXPECT_NEAR(projection.GetRawProjection().GetTilt(), 20, 1e-9);
    EXPECT_NEAR(projection.GetRawProjection().GetRoll(), 3, 1e-9);

    position->SetTilt(-10);
    EXPECT_NEAR(projection.GetRawProjection().GetTilt(), -10, 1e-9);
    EXPECT_NEAR(projection.GetLatitudeOffset(), 35, 1e-12);
    position->SetRoll(8);
    EXPECT_NEAR(projection.GetRawProjection().GetRoll(), 8, 1e-9);
    position->SetCentre({60, 0});
    EXPECT_NEAR(projection.GetLatitudeOffset(), 10, 1e-12);
    EXPECT_NEAR(projection.ImageToSphere({0, 0}).x, 60, 1e-9);
    // Once linked, the tilt follows the centre's latitude. Moving the centre to 12 sets the tilt
    // to 12 and brings the offset to zero.
    position->SetTiltLinkedToLatitude(true);
    position->SetCentre({60, 12});
    EXPECT_NEAR(projection.GetRawProjection().GetTilt(), 12, 1e-9);
    EXPECT_EQ(projection.GetLatitudeOffset(), 0);

    position.reset(); // detaches the projection, which keeps its tilt and roll
    EXPECT_EQ(projection.GetImagePosition(), nullptr);
    EXPECT_EQ(projection.GetLatitudeOffset(), 0);
    EXPECT_NEAR(projection.GetRawProjection().GetTilt(), 12, 1e-9);
    // Without a position the axis falls back to longitude 0, while the latitude is the tilt of 12
    // that was kept.
    const CDoublePoint axis = projection.ImageToSphere({0, 0});
    EXPECT_NEAR(axis.x, 0, 1e-9);
    EXPECT_NEAR(axis.y, 12, 1e-9);
}

TEST(EquiRectProjection, PositionsAreAttachedOnceAndDetachedCleanly)
{
    CSmartPtr<CLens> lens = Lens(ELensType::Rectilinear, 60, 2000);
    auto first = Position(0, 30, 10);
    auto second = Position(0, -5, 5);
    {
        CEquiRectProjection projection(lens, nullptr, 2000, 1500);
        projection.SetImagePosition(first.get());
        projection.SetImagePosition(first.get()); // nothing the second time
        EXPECT_NEAR(projection.GetLatitudeOffset(), 20, 1e-12);
        // Changing positions has to detach the old one as well as attach the new one. The offset
        // goes from 30 - 10 = 20 to -5 - 5 = -10.
        projection.SetImagePosition(second.get());
        EXPECT_NEAR(projection.GetLatitudeOffset(), -10, 1e-12);
        first->SetTilt(40); // no longer heard
        EXPECT_NEAR(projection.GetRawProjection().GetTilt(), 5, 1e-9);
        projection.SetImagePosition(nullptr);
        EXPECT_EQ(projection.GetLatitudeOffset(), 0);
        // Attaches a position again, so that the projection is destroyed while still attached and
        // its destructor has to detach it.
        projection.SetImagePosition(first.get());
    }
    // The projection is gone; the positions must not call it (the sanitizers would see it).
    first->SetTilt(41);
    second->SetTilt(6);
    EXPECT_EQ(first->GetTilt(), 41);
}

TEST(EquiRectProjection, ACopyHasNoPositionButTheSameLens)
{
    CSmartPtr<CLens> lens = Lens(ELensType::FullFrameFisheye, 150, 1800);
    auto position = Position(20, 30, 10, 2);
    CEquiRectProjection original(lens, position.get(), 1800, 1200);
    // A copy does not take over the position or its tilt, so it starts at tilt 0 with no offset,
    // but it shares the lens and the scale derived from it.
    CEquiRectProjection copy(original);
    EXPECT_EQ(copy.GetImagePosition(), nullptr);
    EXPECT_EQ(copy.GetLatitudeOffset(), 0);
    EXPECT_TRUE(copy.IsAzimuthal());
    EXPECT_EQ(copy.GetFocal(), original.GetFocal());
    EXPECT_EQ(copy.GetPixelsPerDegree(), original.GetPixelsPerDegree());
    EXPECT_EQ(copy.GetRawProjection().GetTilt(), 0);

    copy.SetImagePosition(position.get());
    // Once attached to the same position, the copy must give exactly the same numbers, so these
    // checks allow no tolerance.
    const CDoublePoint a = original.ImageToSphere({300, -200});
    const CDoublePoint b = copy.ImageToSphere({300, -200});
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    // One change to the shared lens has to reach both projections.
    lens->SetFieldOfView(170);
    EXPECT_EQ(copy.GetFocal(), original.GetFocal());
}

TEST(EquiRectProjection, RectilinearBoundsReachAPoleOnlyWhenItIsInTheImage)
{
    const double f = RectilinearFocal(2000, 60);
    // About 23.4 degrees, the latitude of the middle of the top or bottom edge. The corners lie at
    // only about 20.6, so the middle sets the bounds when there is no tilt.
    const double halfHeight = std::atan(750 / f) / kDegree;
    // The lowest border latitude of a camera tilted up by 80 degrees: a bottom corner.
    const double corner = std::asin((-750 * std::cos(80 * kDegree) + f * std::sin(80 * kDegree)) /
                                    std::sqrt(1000.0 * 1000 + 750.0 * 750 + f * f)) / kDegree;
    // The rectangles list left, top, right, bottom, with the smaller latitude as top. At a tilt of
    // 80 the pole is 10 degrees from the axis, well inside the 23.4 that the image covers, so the
    // box reaches 90. Its other end is the corner at about 47.5 degrees, and the downward case
    // mirrors this.
    struct Case {
        double latitude, tilt;
        CDoubleRect expected;
    } cases[] = {
        {0, 0, {-30, -halfHeight, 30, halfHeight}},
        {80, 80, {-90, corner, 90, 90}},
        {-80, -80, {-90, -90, 90, -corner}},
    };
    for (const Case& c : cases) {
        auto position = Position(0, c.latitude, c.tilt);
        CEquiRectProjection projection(Lens(ELensType::Rectilinear, 60, 2000), position.get(), 2000, 1500);
        const CDoubleRect bounds = projection.GetBoundingBox();
        EXPECT_NEAR(bounds.left, c.expected.left, kAngleTolerance) << c.tilt;
        EXPECT_NEAR(bounds.top, c.expected.top, kAngleTolerance) << c.tilt;
        EXPECT_NEAR(bounds.right, c.expected.right, kAngleTolerance) << c.tilt;
        EXPECT_NEAR(bounds.bottom, c.expected.bottom, kAngleTolerance) << c.tilt;
    }
}

TEST(EquiRectProjection, ACircularFisheyePointedUpHoldsTheZenithAtItsCentre)
{
    auto position = std::make_unique<CImagePosition>(kPanorama);
    // The link has to be on before the centre is set, so that the latitude of 90 also becomes the
    // tilt.
    position->SetTiltLinkedToLatitude(true);
    position->SetCentre({0, 90});
    CEquiRectProjection projection(Lens(ELensType::CircularFisheye, 180, 2000), position.get(), 2000, 2000);
    CDoublePoint zenith;
    ASSERT_TRUE(projection.SphereToImage({0, 90}, zenith));
    EXPECT_NEAR(zenith.x, 1000, 1e-6);
    EXPECT_NEAR(zenith.y, 1000, 1e-6);
    const CDoubleRect bounds = projection.GetBoundingBox();
    EXPECT_NEAR(bounds.left, -90, kAngleTolerance);
    EXPECT_NEAR(bounds.right, 90, kAngleTolerance);
    EXPECT_NEAR(bounds.bottom, 90, kAngleTolerance);
    // The lens sees 90 degrees around its axis, so with the axis at the zenith the latitudes run
    // from the horizon at 0 up to 90.
    EXPECT_NEAR(bounds.top, 0, kAngleTolerance);
}

TEST(EquiRectProjection, TheFisheyeCircleRadiusIsAPartOfTheImageWidth)
{
    // A portrait image: 0.3 of the width is 600 pixels, which the lens sees at 60 degrees.
    CEquiRectProjection projection(Lens(ELensType::CircularFisheye, 120, 2000, 0.3), nullptr, 2000, 3000);
    // 2 * 600 * sin(30 degrees) = 600, so the focal length equals the circle radius here. A radius
    // taken from the height would be 900 pixels and give 900 instead.
    EXPECT_NEAR(projection.GetFocal(), 600, 1e-6);
    const CDoubleRect bounds = projection.GetBoundingBox();
    // Half the field of 120 lies on each side of the axis, so the circle bounds the directions at
    // 60 degrees both ways, whatever the shape of the image.
    EXPECT_NEAR(bounds.left, -60, kAngleTolerance);
    EXPECT_NEAR(bounds.right, 60, kAngleTolerance);
    EXPECT_NEAR(bounds.top, -60, kAngleTolerance);
    EXPECT_NEAR(bounds.bottom, 60, kAngleTolerance);
}
