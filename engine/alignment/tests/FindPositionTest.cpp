// The correlation search on a synthetic texture: what it finds, when it finds nothing, and how it
// walks its grid.
#include "PositionSearchTesting.h"

#include "engine/alignment/FindPosition.h"
#include "engine/imagestore/PixelCloud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Vantor;
using namespace PositionSearchTesting;
using namespace BitmapTesting;

// The cloud's trial offsets, as the search tells them.
class CRecordingCloud : public CPixelCloud {
public:
    // Keeps the value without calling the base class. The row-order test reads these values back
    // as row offsets from the window's centre: -2 stands for y = 88 when the centre is y = 90.
    void Update(double value) override { updates.push_back(value); }
    std::vector<double> updates;
};

// Holds the searched picture, 220 x 180 grey pixels painted with Texture at their own coordinates.
// FillCloud samples the same function, so the right answer of a search is known in advance: the
// shift and angle given to FillCloud.
class FindPositionTest : public CBitmapTest {
protected:
    void SetUp() override
    {
        CBitmapTest::SetUp();
        second = Make(220, 180, kPixelGrey8);
        Paint(*second, [](int32_t x, int32_t y, uint8_t* p) { Grey8(p, Texture(x, y)); });
        view = second->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    }
    // Points of a first image that shows the texture turned by `degrees` and moved by the shift:
    // the point p holds the texture at R p + shift.
    void FillCloud(CPixelCloud& cloud, const CDoublePoint& shift, double degrees, int32_t count = 400,
                   double outsideShare = 0)
    {
        const double a = degrees * M_PI / 180;
        for (int32_t i = 0; i < count; ++i) {
            // 61 and 47 are primes that divide neither 37 nor 53, so a position repeats only after
            // 61 x 47 = 2867 points and the default 400 all differ. They spread over -30..30 by
            // -23..23; i = 1 gives (7, -17).
            const CDoublePoint p{double(i * 37 % 61) - 30, double(i * 53 % 47) - 23};
            const CDoublePoint q{std::cos(a) * p.x - std::sin(a) * p.y + shift.x,
                                 std::sin(a) * p.x + std::cos(a) * p.y + shift.y};
            // Adding 0.5 rounds the product, so a share of 56 / 98 yields 56 of 98 points even if
            // it comes out slightly low in floating point.
            const bool outside = i < int32_t(outsideShare * count + 0.5);
            // The sample keeps the texture value of its true place even when its position moves
            // 5000 pixels to the right, far past the 220 pixel wide picture. The factor 257
            // stretches 255 to 65535.
            cloud.Add({0, Texture(q.x, q.y) * 257, outside ? CDoublePoint{p.x + 5000, p.y} : p});
        }
    }
    CPositionSearchParameters Around(const CDoublePoint& centre, double extent, double range)
    {
        CPositionSearchParameters parameters;
        parameters.centre = centre;
        parameters.extentXMinus = parameters.extentXPlus = parameters.extentYPlus = parameters.extentYMinus = extent;
        parameters.rotationRange = range;
        return parameters;
    }

    CSmartPtr<CMultiResolutionBitmap> second;
    CSmartPtr<CMultiResolutionBitmapView> view;
    CImageNumber imageNumber{0, 4};
};

TEST_F(FindPositionTest, FindsTheShiftAndTurnOfATexture)
{
    struct Case {
        const char* what;
        uint32_t projectType;
        CDoublePoint shift;
        double degrees, range, offsetTolerance, angleTolerance;
    };
    const Case cases[] = {
        {"panorama, whole-pixel shift", PT_PANORAMA_STITCHING_1_ROW, {110, 90}, 0, 0, 0.02, 1e-9},
        {"panorama, fractional shift", PT_PANORAMA_STITCHING_1_ROW, {104.4, 93.7}, 0, 0, 0.1, 1e-9},
        {"mosaic (whole pixels first)", PT_MOSAIC_STITCHING, {108, 87}, 0, 6, 0.1, 0.05},
        {"panorama, turned by 2 degrees", PT_PANORAMA_STITCHING_1_ROW, {112, 88}, 2, 6, 0.15, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSearchProject project(c.projectType);
        CPixelCloud cloud;
        FillCloud(cloud, c.shift, c.degrees);
        CFindPosition search;
        CError report;
        // No case expects these start values, so the checks below fail if the search leaves its
        // outputs unwritten, even where the expected angle is 0.
        CDoublePoint offset{-1, -1};
        double angle = 99;
        // The window's centre is off by (4, -3), less than the extent of 7, so the true place lies
        // inside but away from the middle. For the shift (110, 90) the window covers x 107..121
        // and y 80..94.
        const double score = search.Find(project, report, *view, Around(c.shift + CDoublePoint{4, -3}, 7, c.range), cloud,
                                         imageNumber, offset, angle, nullptr, false);
        EXPECT_GT(score, 0.97);
        EXPECT_NEAR(offset.x, c.shift.x, c.offsetTolerance);
        EXPECT_NEAR(offset.y, c.shift.y, c.offsetTolerance);
        EXPECT_NEAR(angle, c.degrees, c.angleTolerance);
        EXPECT_EQ(report.GetErrorCount() + report.GetWarningCount(), 0u);
    }
}

TEST_F(FindPositionTest, ACandidateNeedsMoreThanThreeSeventhsOfItsSamples)
{
    // 98 samples: 42 readable is 0.4286 x 98 exactly and is not enough, 43 is.
    for (const auto& [readable, found] : {std::pair{42, false}, std::pair{43, true}}) {
        CSearchProject project(PT_PANORAMA_STITCHING_1_ROW);
        CPixelCloud cloud;
        // With 42 readable points the share is 56 / 98, so the first 56 points are moved out. The
        // window below sits on the true place with no extent and no rotation, which leaves the
        // number of readable samples to decide.
        FillCloud(cloud, {100, 90}, 0, 98, double(98 - readable) / 98);
        CFindPosition search;
        CError report;
        CDoublePoint offset{-1, -1};
        double angle = 0;
        const double score =
            search.Find(project, report, *view, Around({100, 90}, 0, 0), cloud, imageNumber, offset, angle, nullptr, false);
        EXPECT_EQ(score != -1, found) << readable;
        EXPECT_EQ(report.GetErrorId(), found ? 0 : kMessagePositionNotDetermined) << readable;
    }
}

TEST_F(FindPositionTest, NothingFoundIsMinusOneWithAMessageUnlessTheProjectStops)
{
    struct Case {
        const char* what;
        bool asWarning, terminated;
        size_t errors, warnings;
    };
    // A miss returns the same -1 in the three cases; they differ in whether it is filed as an
    // error, as a warning, or not at all.
    for (const Case& c : {Case{"error", false, false, 1, 0}, Case{"warning", true, false, 0, 1},
                          Case{"terminated project", false, true, 0, 0}}) {
        CSearchProject project(PT_PANORAMA_STITCHING_1_ROW);
        if (c.terminated) project.Terminate(1);
        CPixelCloud cloud;
        FillCloud(cloud, {100, 90}, 0, 200, 1.0); // every sample falls outside the view
        CFindPosition search;
        CError report;
        CDoublePoint offset{-1, -2};
        double angle = 0;
        EXPECT_EQ(search.Find(project, report, *view, Around({100, 90}, 3, 0), cloud, imageNumber, offset, angle,
                              nullptr, c.asWarning),
                  -1)
            << c.what;
        EXPECT_EQ(report.GetErrorCount(), c.errors) << c.what;
        EXPECT_EQ(report.GetWarningCount(), c.warnings) << c.what;
        EXPECT_EQ(offset, (CDoublePoint{-1, -2})) << c.what;
        if (c.errors) {
            EXPECT_NE(std::string(report.GetErrorText()).find(imageNumber.GetText()), std::string::npos);
        }
    }
}

TEST_F(FindPositionTest, ARefusedReportOrAnEndlessRangeDeterminesNothing)
{
    CSearchProject project(PT_PANORAMA_STITCHING_1_ROW);
    CPixelCloud cloud;
    FillCloud(cloud, {100, 90}, 0);
    // With 0 reports allowed the first one is already refused. The count of 1 checked below shows
    // that the search does not ask again after a refusal.
    CRefusingProgress refusing(0);
    CFindPosition search;
    CError report;
    CDoublePoint offset;
    double angle = 0;
    EXPECT_EQ(search.Find(project, report, *view, Around({101, 90}, 3, 0), cloud, imageNumber, offset, angle, &refusing,
                          false),
              -1);
    EXPECT_EQ(refusing.calls, 1);

    // No number of rows can be derived from such an extent, so the search must give up rather than
    // loop. A new report per value ties the ID to its own call.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        CError badReport;
        EXPECT_EQ(search.Find(project, badReport, *view, Around({101, 90}, bad, 0), cloud, imageNumber, offset, angle,
                              nullptr, false),
                  -1);
        EXPECT_EQ(badReport.GetErrorId(), kMessagePositionNotDetermined);
    }
}

TEST_F(FindPositionTest, RowsRunFromTheLowerToTheUpperExtentAndTellTheCloudTheirOffset)
{
    CSearchProject project(PT_PANORAMA_STITCHING_1_ROW);
    CRecordingCloud cloud;
    FillCloud(cloud, {100, 90}, 0);
    CPositionSearchParameters parameters = Around({100, 90}, 0, 0);
    // The rows are y = 88, 89, 90 and 91, told as -2, -1, 0 and 1. Unequal sides make swapped
    // extents or a reversed order visible.
    parameters.extentYMinus = 2;
    parameters.extentYPlus = 1;
    CFindPosition search;
    CError report;
    CDoublePoint offset;
    double angle = 0;
    ASSERT_GT(search.Find(project, report, *view, parameters, cloud, imageNumber, offset, angle, nullptr, false), 0.99);
    // Must end the test here if there are too few updates, because the iterator range below would
    // run past the end. Later updates are not compared.
    ASSERT_GE(cloud.updates.size(), 4u);
    EXPECT_EQ(std::vector<double>(cloud.updates.begin(), cloud.updates.begin() + 4), (std::vector<double>{-2, -1, 0, 1}));
    EXPECT_NEAR(offset.y, 90, 0.02);

    // Extents that leave no row: only the window's centre is tried in the first stage.
    parameters.extentYMinus = -3;
    cloud.updates.clear();
    CDoublePoint centreOnly;
    search.Find(project, report, *view, parameters, cloud, imageNumber, centreOnly, angle, nullptr, false);
    EXPECT_NEAR(centreOnly.y, 92, 1.0); // the window (93 .. 91) centred on 92, refined by at most 1
}

TEST_F(FindPositionTest, FindInRangeRefinesAWholePixelSearchAndReportsAMissByItsOwnMessage)
{
    CSearchProject project(PT_PANORAMA_STITCHING_1_ROW);
    CPixelCloud cloud;
    FillCloud(cloud, {100.5, 90.5}, 0);
    CFindPosition search;
    CError report;
    CRefusingProgress progress(1000000);
    CDoublePoint offset{0, 0};
    // The true place is (3.5, -2.5) away from the start, inside the extents of 5. It lies halfway
    // between pixels, so whole-pixel steps alone would stay 0.5 off and miss the tolerance of 0.1.
    const double score = search.FindInRange(project, report, *view, {97, 93}, {0, 0}, 5, 5, 5, 5, 0, offset, cloud,
                                            imageNumber, 3, progress);
    EXPECT_GT(score, 0.99);
    EXPECT_NEAR(offset.x, 100.5, 0.1);
    EXPECT_NEAR(offset.y, 90.5, 0.1);
    ASSERT_EQ(progress.texts.size(), 1u);
    EXPECT_NE(progress.texts[0].find(imageNumber.GetText()), std::string::npos);

    CPixelCloud outside;
    FillCloud(outside, {100, 90}, 0, 200, 1.0);
    // A miss must leave the caller's offset alone, and its message ID differs from the one Find
    // uses.
    CDoublePoint kept{7, 8};
    EXPECT_EQ(search.FindInRange(project, report, *view, {97, 93}, {0, 0}, 2, 2, 2, 2, 0, kept, outside, imageNumber, 3,
                                 progress),
              -1);
    EXPECT_EQ(kept, (CDoublePoint{7, 8}));
    EXPECT_EQ(report.GetErrorId(), kMessagePositionNotFoundInRange);
}

TEST(FindMosaicCornerTransform, PlacesTheTurnedCornersAroundTheTarget)
{
    CSearchProject project(PT_MOSAIC_STITCHING);
    CError report;
    CQuadrilateral corners;
    // A corner is taken relative to the given centre, turned, then moved to the target. With
    // centre (0, 0) and angle 0 the far corner is (300 + 10, 200 + 20).
    ASSERT_TRUE(FindMosaicCornerTransform(project, report, CImageNumber(0, 1), {0, 0}, 300, 200, {10, 20}, 0, corners,
                                          false));
    EXPECT_EQ(corners.topLeft, (CDoublePoint{10, 20}));
    EXPECT_EQ(corners.topRight, (CDoublePoint{310, 20}));
    EXPECT_EQ(corners.bottomLeft, (CDoublePoint{10, 220}));
    EXPECT_EQ(corners.bottomRight, (CDoublePoint{310, 220}));

    ASSERT_TRUE(FindMosaicCornerTransform(project, report, CImageNumber(0, 1), {150, 100}, 300, 200, {0, 0}, 90,
                                          corners, false));
    EXPECT_EQ(corners.topLeft, (CDoublePoint{100, -150})); // (-150, -100) turned a quarter
    EXPECT_EQ(corners.bottomRight, (CDoublePoint{-100, 150}));

    // The last argument asks for a warning. Reading index 0 also shows that the two successful
    // calls on the same report added none.
    EXPECT_FALSE(FindMosaicCornerTransform(project, report, CImageNumber(0, 1), {0, 0}, 300, 200, {10, 20},
                                           std::numeric_limits<double>::quiet_NaN(), corners, true));
    EXPECT_EQ(report.GetWarningIdAt(0), kMessagePositionNotDetermined);
}

} // namespace
