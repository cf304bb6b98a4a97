// The correlation search on the sample photographs: neighbouring views of a panorama row and of a
// two-row grid rendered into an equirectangular composite (rows grow with latitude), and two tiles
// of a flat mosaic. The found position and turn are checked against the truth the samples were
// made with; the time of each search is printed for the record.
#include "PositionSearchTesting.h"

#include "engine/alignment/FindPosition.h"
#include "engine/alignment/PlacementDoubt.h"
#include "engine/foundation/ParallelFor.h"
#include "engine/alignment/SamplePlacement.h"
#include "engine/imagestore/PixelCloud.h"
#include "testing/Samples.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>

namespace {

using namespace Vantor;
using namespace PositionSearchTesting;
using namespace BitmapTesting;

constexpr double kScale = 6; // composite pixels per degree, about half the views' own resolution
constexpr int32_t kSamples = 525; // what a panorama at resolution 1 asks for its thumbnails

class PhotoSearchTest : public CBitmapTest {
protected:
    void SetUp() override
    {
        CBitmapTest::SetUp();
        folder = SamplesFolder();
        if (!std::filesystem::exists(folder / "path-row" / "truth.json"))
            QUILVANT_SAMPLES_MISSING("no sample photographs");
        MakeManager(512);
    }

    struct SResult {
        double score;
        CDoublePoint offset, expected, referenceCentre;
        double angle;
        double seconds;
        CPositionSearchParameters parameters;
    };

    // Renders the reference views into a composite and the image into a frame of its own (without
    // its roll), samples the image in the zones that face its placed neighbours, and searches.
    SResult SearchPanorama(const std::string& set, const std::vector<std::string>& references, const std::string& image,
                           int32_t zoneType, double xMinus, double xPlus, double yPlus, double yMinus)
    {
        std::vector<SView> views(references.size());
        std::vector<const SView*> pointers;
        double lonMin = 1e9, lonMax = -1e9, latMin = 1e9, latMax = -1e9;
        for (size_t i = 0; i < references.size(); ++i) {
            EXPECT_TRUE(LoadView(folder / set, references[i], views[i])) << references[i];
            pointers.push_back(&views[i]);
            lonMin = std::min(lonMin, views[i].yaw), lonMax = std::max(lonMax, views[i].yaw);
            latMin = std::min(latMin, views[i].pitch), latMax = std::max(latMax, views[i].pitch);
        }
        SView moving;
        EXPECT_TRUE(LoadView(folder / set, image, moving));
        const double hfov = 2 * std::atan(moving.picture.width / 2.0 / moving.focal) * 180 / M_PI;
        const double vfov = 2 * std::atan(moving.picture.height / 2.0 / moving.focal) * 180 / M_PI;
        const SFrame composite{lonMin - 25, latMin - 20, kScale, int32_t((lonMax - lonMin + 50) * kScale),
                               int32_t((latMax - latMin + 40) * kScale)};
        const SFrame own{moving.yaw - hfov / 2, moving.pitch - vfov / 2, kScale, int32_t(hfov * kScale),
                         int32_t(vfov * kScale)};
        auto compositeBitmap = Render(pointers, composite, manager);
        auto imageBitmap = Render({&moving}, own, manager, false);
        auto compositeView = compositeBitmap->CreateView(0, 0xFFFF, 0);
        auto imageView = imageBitmap->CreateView(0, 0xFFFF, 0);

        CPixelCloud cloud;
        CError report;
        EXPECT_TRUE(PlaceSamplesByZoneTemplate(*imageView, zoneType, 0.5, report, "7", cloud, kSamples,
                                               own.ToPixel(moving.yaw, moving.pitch), PT_PANORAMA_STITCHING_N_ROWS))
            << report.GetErrorText();

        // The reference's mean width and height in composite pixels, and the search around its centre.
        const double K = hfov * kScale, L = vfov * kScale;
        const SView& reference = views[0];
        CPositionSearchParameters parameters;
        parameters.centre = composite.ToPixel(reference.yaw, reference.pitch);
        parameters.extentXMinus = xMinus * K;
        parameters.extentXPlus = xPlus * K;
        parameters.extentYPlus = yPlus * L;
        parameters.extentYMinus = yMinus * L;
        parameters.rotationRange = 3;

        CSearchProject project(PT_PANORAMA_STITCHING_N_ROWS);
        CFindPosition search;
        SResult result;
        result.offset = {-1, -1};
        result.expected = composite.ToPixel(moving.yaw, moving.pitch);
        result.referenceCentre = parameters.centre;
        result.parameters = parameters;
        const auto start = std::chrono::steady_clock::now();
        result.score = search.Find(project, report, *compositeView, parameters, cloud, CImageNumber(0, 1), result.offset,
                                   result.angle, nullptr, false);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << set << " " << references[0] << " -> " << image << ": score " << result.score << ", offset error "
                  << result.offset.x - result.expected.x << ", " << result.offset.y - result.expected.y
                  << " px, angle " << result.angle << " (roll " << moving.roll << "), " << result.seconds << " s\n";
        return result;
    }

    std::filesystem::path folder;
};

// Neighbours in a row lie 0.30 to 0.88 widths to the right and within 0.07 heights (the default
// overlaps of 12 to 70 percent and 7 percent across); the found turn is the image's own roll,
// which the image's frame left out, seen in composite axes (y up), so of the opposite sign; it is
// only nearly a turn in an equirectangular frame, hence the half degree.
TEST_F(PhotoSearchTest, NeighboursInARowAreFoundWithinAPixel)
{
    struct Case {
        const char* set;
        const char* reference;
        const char* image;
    };
    for (const Case& c : {Case{"path-row", "view01.jpg", "view02.jpg"}, Case{"path-row", "view02.jpg", "view03.jpg"},
                          Case{"path-row", "view03.jpg", "view04.jpg"}, Case{"path-grid", "view01.jpg", "view02.jpg"},
                          Case{"path-grid", "view05.jpg", "view06.jpg"}}) {
        SCOPED_TRACE(std::string(c.set) + " " + c.image);
        SView moving;
        ASSERT_TRUE(LoadView(folder / c.set, c.image, moving));
        const SResult r = SearchPanorama(c.set, {c.reference}, c.image, 1, -0.30, 0.88, 0.07, 0.07);
        EXPECT_GT(r.score, 0.5);
        EXPECT_LT(std::hypot(r.offset.x - r.expected.x, r.offset.y - r.expected.y), 1.0);
        EXPECT_NEAR(r.angle, -moving.roll, 0.5);
    }
}

// Rows of a composite count from the bottom: an image of the upper row lies above its reference at
// larger y, reached by extentYPlus. The same extents mirrored search below the reference and do
// not find it.
TEST_F(PhotoSearchTest, AnImageOfTheUpperRowIsFoundAboveItsReference)
{
    const SResult up = SearchPanorama("path-grid", {"view01.jpg", "view02.jpg"}, "view04.jpg", 8, 0.07, 0.07, 0.88, -0.30);
    EXPECT_GT(up.score, 0.5);
    EXPECT_LT(std::hypot(up.offset.x - up.expected.x, up.offset.y - up.expected.y), 1.0);
    EXPECT_GT(up.expected.y, up.referenceCentre.y + 0.3 * 30 * kScale);

    const SResult down =
        SearchPanorama("path-grid", {"view01.jpg", "view02.jpg"}, "view04.jpg", 8, 0.07, 0.07, -0.30, 0.88);
    EXPECT_TRUE(down.score == -1 || std::hypot(down.offset.x - down.expected.x, down.offset.y - down.expected.y) > 20);
}

// Searches with a known answer, judged: right neighbours are trusted; a view that is not the
// neighbour (swapped in from the other end of the row) is doubted, for its weak score or for lying
// on the border of the range.
TEST_F(PhotoSearchTest, RightPlacementsAreTrustedAndWrongOnesDoubted)
{
    struct Case {
        const char* set;
        const char* reference;
        const char* image;
        bool right;
    };
    for (const Case& c : {Case{"path-row", "view01.jpg", "view02.jpg", true},
                          Case{"path-row", "view03.jpg", "view04.jpg", true},
                          Case{"path-grid", "view05.jpg", "view06.jpg", true},
                          Case{"path-row", "view01.jpg", "view04.jpg", false},
                          Case{"path-row", "view02.jpg", "view01.jpg", false},
                          Case{"path-grid", "view01.jpg", "view06.jpg", false}}) {
        SCOPED_TRACE(std::string(c.set) + " " + c.reference + " -> " + c.image);
        const SResult r = SearchPanorama(c.set, {c.reference}, c.image, 1, -0.30, 0.88, 0.07, 0.07);
        const EPlacementDoubt doubt = JudgePlacement(r.parameters, r.offset, r.score);
        if (c.right) EXPECT_EQ(doubt, EPlacementDoubt::None) << r.score;
        else EXPECT_TRUE(r.score == -1 || doubt != EPlacementDoubt::None) << r.score;
    }
}

// The grid is scored on worker threads and the best taken in the single thread's order: the same
// score, place and turn, to the last bit, with one worker and with eight.
TEST_F(PhotoSearchTest, OneAndEightWorkersFindTheSame)
{
    SResult results[2];
    const size_t workers[2] = {1, 8};
    for (int i = 0; i < 2; ++i) {
        SetWorkerCount(workers[i]);
        results[i] = SearchPanorama("path-grid", {"view01.jpg", "view02.jpg"}, "view04.jpg", 8, 0.07, 0.07, 0.88, -0.30);
    }
    SetWorkerCount(0);
    EXPECT_GT(results[0].score, 0.5);
    EXPECT_EQ(results[0].score, results[1].score);
    EXPECT_EQ(results[0].offset.x, results[1].offset.x);
    EXPECT_EQ(results[0].offset.y, results[1].offset.y);
    EXPECT_EQ(results[0].angle, results[1].angle);
}

// The border: a place within 1.5 pixels of an end of the range, or past it, is doubted; a window
// too narrow to have an inside is not judged by its border.
TEST(PlacementDoubt, PlacesOnTheBorderOfTheRangeAreDoubted)
{
    CPositionSearchParameters p;
    p.centre = {100, 50};
    p.extentXMinus = 20, p.extentXPlus = 30, p.extentYMinus = 10, p.extentYPlus = 10;
    struct Case {
        CDoublePoint found;
        double score;
        EPlacementDoubt doubt;
    };
    for (const Case& c : {Case{{100, 50}, 0.5, EPlacementDoubt::None}, Case{{81.6, 50}, 0.5, EPlacementDoubt::None},
                          Case{{81.4, 50}, 0.5, EPlacementDoubt::AtRangeEdge},
                          Case{{129, 50}, 0.5, EPlacementDoubt::AtRangeEdge},
                          Case{{100, 61}, 0.5, EPlacementDoubt::AtRangeEdge},
                          Case{{100, 50}, 0.099, EPlacementDoubt::WeakMatch},
                          Case{{100, 50}, -0.4, EPlacementDoubt::WeakMatch},
                          Case{{81, 50}, -1, EPlacementDoubt::None}}) {
        SCOPED_TRACE(testing::Message() << c.found.x << ", " << c.found.y << " score " << c.score);
        EXPECT_EQ(JudgePlacement(p, c.found, c.score), c.doubt);
    }
    p.extentYMinus = -9; // the window is a row: y is not judged
    EXPECT_EQ(JudgePlacement(p, {100, 59}, 0.5), EPlacementDoubt::None);
}

TEST_F(PhotoSearchTest, MosaicTilesAreFoundWithTheirTurn)
{
    // tile12 lies right of tile11; to_source maps a tile's pixels (y down) onto the photograph.
    const std::filesystem::path set = folder / "path-mosaic";
    const std::string json = ReadText(set / "truth.json");
    SPicture left, right;
    ASSERT_TRUE(LoadPicture(set / "tile11.jpg", left));
    ASSERT_TRUE(LoadPicture(set / "tile12.jpg", right));
    const auto a = TruthNumbers(json, "tile11.jpg", "to_source", 6), b = TruthNumbers(json, "tile12.jpg", "to_source", 6);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    const auto toBitmap = [&](const SPicture& picture) {
        auto bitmap = Make(picture.width, picture.height, kPixelRGBA8);
        Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* p) {
            const uint8_t* rgb = &picture.rgb[(size_t(picture.height - 1 - y) * picture.width + x) * 3];
            p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0], p[3] = 255;
        });
        return bitmap;
    };
    auto leftBitmap = toBitmap(left), rightBitmap = toBitmap(right);
    // A point of the right tile in bitmap axes (y up) and where it lies in the left tile.
    const auto expectedAt = [&](const CDoublePoint& p) {
        const double x = p.x, y = right.height - 1 - p.y;
        const double sx = b[0] * x + b[1] * y + b[2], sy = b[3] * x + b[4] * y + b[5];
        const double det = a[0] * a[4] - a[1] * a[3];
        const double dx = sx - a[2], dy = sy - a[5];
        const double lx = (a[4] * dx - a[1] * dy) / det, ly = (-a[3] * dx + a[0] * dy) / det;
        return CDoublePoint{lx, left.height - 1 - ly};
    };
    const CDoublePoint centre{450, 350};
    const CDoublePoint expected = expectedAt(centre), along = expectedAt(centre + CDoublePoint{100, 0});
    const double expectedAngle = std::atan2(along.y - expected.y, along.x - expected.x) * 180 / M_PI;

    auto rightView = rightBitmap->CreateView(0, 0xFFFF, 0);
    auto leftView = leftBitmap->CreateView(0, 0xFFFF, 0);
    CPixelCloud cloud;
    CError report;
    ASSERT_TRUE(PlaceSamplesByZoneTemplate(*rightView, 1, 0.5, report, "7", cloud, 105 * 1 + 420, centre, PT_MOSAIC_STITCHING));
    CPositionSearchParameters parameters;
    parameters.centre = {std::floor(expected.x) + 7, std::floor(expected.y) - 5};
    parameters.extentXMinus = parameters.extentXPlus = parameters.extentYPlus = parameters.extentYMinus = 20;
    // At full resolution the forest decorrelates within a pixel or two, so the first stage's turns
    // must come within about a degree of the truth: a range of 1.5 tries -1.5, 0 and 1.5. (With the
    // mosaic default of 6 the first stage tries 3-degree steps, locks on 0 about 6 pixels off and
    // the refinement cannot leave that place: a search at this resolution needs a small range.)
    parameters.rotationRange = 1.5;
    CSearchProject project(PT_MOSAIC_STITCHING);
    CFindPosition search;
    CDoublePoint offset;
    double angle = 0;
    const auto start = std::chrono::steady_clock::now();
    const double score = search.Find(project, report, *leftView, parameters, cloud, CImageNumber(0, 2), offset, angle,
                                     nullptr, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "path-mosaic tile11 -> tile12: score " << score << ", offset error " << offset.x - expected.x << ", "
              << offset.y - expected.y << " px, angle " << angle << " (truth " << expectedAngle << "), " << seconds
              << " s\n";
    EXPECT_GT(score, 0.5);
    EXPECT_LT(std::hypot(offset.x - expected.x, offset.y - expected.y), 1.0);
    EXPECT_NEAR(angle, expectedAngle, 0.1);
}

} // namespace
