// The camera position search with a scripted correlation per tilt in place of the pair search: the
// order of the tilts tried, where a direction of the coarse scan closes, the stages around a peak,
// the roll from the placed images, the messages passed on, and the cases that give no answer.
#include "engine/stitching/panorama/CameraPositionFinder.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vantor {
namespace {

using namespace ::ProjectTesting;
using Execution::CImageInfo;

constexpr int32_t kNoMatch = 10132;
constexpr int32_t kWeakMatch = 10940;

std::vector<std::string> Errors(const CError& report)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < report.GetErrorCount(); ++i)
        texts.push_back(std::to_string(report.GetErrorIdAt(i)) + " " + report.GetErrorText(uint32_t(i)));
    return texts;
}

std::vector<std::string> Warnings(const CError& report)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < report.GetWarningCount(); ++i)
        texts.push_back(std::to_string(report.GetWarningIdAt(i)) + " " + report.GetWarningText(uint32_t(i)));
    return texts;
}

// The first image is found 20 degrees left of the second and 1 degree higher, the third 20 degrees
// right and 3 degrees lower; the correlation is the script's for the tilt. Each search of the first
// image reports as a search does: a warning naming the tilt when it matched, an error when not.
class CScriptedFinder : public CCameraPositionFinder {
public:
    CScriptedFinder(CProjectPanoramaStitching& project, CError& report, std::function<double(int32_t)> score)
        : CCameraPositionFinder(project, report), m_score(std::move(score))
    {
    }

    std::vector<int32_t> tried; // the tilts (tenths) of the first image's searches
    int32_t thirdSearches = 0;
    size_t stopAfter = 0; // the project is stopped during that many first searches

protected:
    double SearchPair(CImageInfo& image, CImageInfo& reference, int32_t direction, int32_t, IProgressNotifier*) override
    {
        const CDoublePoint at = reference.GetImagePosition().GetCentre();
        const auto tenths = int32_t(std::lround(at.y * 10));
        const double score = m_score(tenths);
        if (direction == 2) {
            const std::string text = "at " + std::to_string(tenths);
            if (score == -1) GetContext().GetErrors().AddErrorText(kNoMatch, text);
            else GetContext().GetErrors().AddWarningText(kWeakMatch, text);
            tried.push_back(tenths);
            image.GetImagePosition().SetCentre(CDoublePoint(at.x - 20, at.y + 1));
            if (stopAfter && tried.size() == stopAfter) GetProject().Terminate(kTerminatedByUser);
        } else {
            ++thirdSearches;
            image.GetImagePosition().SetCentre(CDoublePoint(at.x + 20, at.y - 3));
        }
        return score;
    }

private:
    std::function<double(int32_t)> m_score;
};

class CameraPositionFinderTest : public ::testing::Test {
protected:
    CSmartPtr<CProjectPanoramaStitching> MakePanorama(int32_t images, uint32_t type = PT_PANORAMA_STITCHING_1_ROW)
    {
        RawLibrary();
        auto project = type == PT_MOSAIC_STITCHING ? CSmartPtr<CProjectPanoramaStitching>(MakeCounted<CProjectMosaicStitching>())
                                                   : MakeCounted<CProjectPanoramaStitching>(type);
        project->GetLens()->SetType(ELensType::Rectilinear);
        project->GetLens()->SetFieldOfView(40);
        const std::string path = (temp.Path() / "image.qvr").string();
        WriteRawFile(path, *MakeGradient(60, 40));
        std::vector<CImageListEntry> entries;
        for (int32_t i = 0; i < images; ++i) {
            entries.emplace_back(path, CImageNumber(EImageNumberKind::RowColumn, 0, uint32_t(i)), kNoImageSerial);
            entries.back().originalWidth = 60;
            entries.back().originalHeight = 40;
        }
        CError report;
        EXPECT_TRUE(project->SetImages(entries, report));
        return project;
    }

    // Correlation falling off by 0.02 per degree from a peak (tenths).
    static std::function<double(int32_t)> Peak(int32_t at)
    {
        return [at](int32_t tenths) { return 1 - std::abs(tenths - at) * 0.002; };
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError report;
};

TEST_F(CameraPositionFinderTest, TheCoarseScanGoesOutFromLevelInBothDirections)
{
    auto project = MakePanorama(3);
    CScriptedFinder finder(*project, report, Peak(0));
    ASSERT_TRUE(finder.IsReady());
    EXPECT_TRUE(finder.ScanCoarse(30, nullptr, 0.3));
    ASSERT_GE(finder.tried.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(finder.tried.begin(), finder.tried.begin() + 5),
              (std::vector<int32_t>{0, 30, -30, 60, -60}));
}

// Scores at 0, +3, -3 and +6 degrees, and the tilts tried before both directions closed.
TEST_F(CameraPositionFinderTest, ADirectionClosesOnceItsCorrelationFallsToTheThreshold)
{
    struct Case {
        double best, above, atThreshold;
    };
    // 0.8: max(0.6, 0.6); 0.9: max(0.675, 0.7); below 0.6 the threshold stays 0.
    for (const Case c : {Case{0.8, 0.61, 0.6}, Case{0.9, 0.71, 0.7}, Case{0.5, 0.01, 0.0}}) {
        SCOPED_TRACE(c.best);
        auto project = MakePanorama(2);
        const std::map<int32_t, double> scores{{0, c.best}, {30, c.above}, {-30, c.atThreshold}, {60, c.atThreshold}};
        CScriptedFinder finder(*project, report, [&](int32_t t) { return scores.count(t) ? scores.at(t) : 0.99; });
        EXPECT_TRUE(finder.ScanCoarse(30, nullptr, 0.3));
        EXPECT_EQ(finder.tried, (std::vector<int32_t>{0, 30, -30, 60}));
        EXPECT_EQ(finder.GetBestCandidate(), 0);
    }
}

TEST_F(CameraPositionFinderTest, APeakIsNarrowedByADegreeThenByATenthWithTheThirdImage)
{
    auto project = MakePanorama(3);
    CScriptedFinder finder(*project, report, Peak(93));
    double roll = 77, tilt = 77;
    ASSERT_TRUE(finder.Run(nullptr, roll, tilt));

    const std::vector<int32_t>& tried = finder.tried;
    const auto middle = std::find(tried.begin(), tried.end(), 70);
    ASSERT_NE(middle, tried.end());
    // 9.0 degrees was the coarse best and is known; then 7.8 to 10.2 with the third image.
    std::vector<int32_t> expected{70, 80, 100, 110};
    for (int32_t t = 78; t <= 102; ++t) expected.push_back(t);
    EXPECT_EQ(std::vector<int32_t>(middle, tried.end()), expected);
    EXPECT_EQ(finder.thirdSearches, 25);
    EXPECT_EQ(finder.GetBestCandidate(), 93);
    EXPECT_NEAR(tilt, 9.3, 1e-9);
}

TEST_F(CameraPositionFinderTest, TheRollIsTheSlopeFromTheFirstToTheLastImagePlaced)
{
    struct Case {
        int32_t images;
        double roll;
    };
    // Images 1 and 2: 1 degree over 20; images 1 and 3: 4 degrees over 40.
    for (const Case c : {Case{2, std::atan2(1, 20) * 180 / M_PI}, Case{3, std::atan2(4, 40) * 180 / M_PI}}) {
        SCOPED_TRACE(c.images);
        auto project = MakePanorama(c.images);
        CScriptedFinder finder(*project, report, Peak(-120));
        double roll = 77, tilt = 77;
        ASSERT_TRUE(finder.Run(nullptr, roll, tilt));
        EXPECT_NEAR(roll, c.roll, 1e-9);
        EXPECT_NEAR(tilt, -12, 1e-9);
    }
}

// The caller hears of the best tilt's doubts only; a search with no match hears why at level.
TEST_F(CameraPositionFinderTest, TheBestTiltsWarningsArePassedOn)
{
    auto project = MakePanorama(2);
    CScriptedFinder finder(*project, report, Peak(-120));
    double roll = 77, tilt = 77;
    ASSERT_TRUE(finder.Run(nullptr, roll, tilt));
    EXPECT_FALSE(report.HasErrors());
    EXPECT_EQ(Warnings(report), (std::vector<std::string>{"10940 at -120"}));
}

TEST_F(CameraPositionFinderTest, NoMatchAtAnyTiltIsAnErrorAndKeepsTheCallersAngles)
{
    auto project = MakePanorama(3);
    CScriptedFinder finder(*project, report, [](int32_t) { return -1.0; });
    double roll = 77, tilt = 77;
    EXPECT_FALSE(finder.Run(nullptr, roll, tilt));
    EXPECT_EQ(roll, 77);
    EXPECT_EQ(tilt, 77);
    EXPECT_EQ(report.GetErrorId(), kMessageCameraPositionNotFound);
    const std::vector<std::string> errors = Errors(report);
    EXPECT_EQ(std::vector<std::string>(errors.begin() + 1, errors.end()), (std::vector<std::string>{"10132 at 0"}));
    EXPECT_FALSE(report.HasWarnings());
    // Every degree from -60 to 60 was tried once, and no tenth around the level afterwards.
    std::vector<int32_t> tried = finder.tried;
    std::sort(tried.begin(), tried.end());
    std::vector<int32_t> degrees;
    for (int32_t t = -600; t <= 600; t += 10) degrees.push_back(t);
    EXPECT_EQ(tried, degrees);
    EXPECT_EQ(finder.thirdSearches, 0);
}

TEST_F(CameraPositionFinderTest, AStoppedSearchWritesNothing)
{
    for (const size_t stopAfter : {size_t(1), size_t(4), size_t(12), size_t(20)}) {
        SCOPED_TRACE(stopAfter);
        auto project = MakePanorama(3);
        CScriptedFinder finder(*project, report, Peak(93));
        finder.stopAfter = stopAfter;
        double roll = 77, tilt = 77;
        EXPECT_FALSE(finder.Run(nullptr, roll, tilt));
        EXPECT_EQ(finder.tried.size(), stopAfter);
        EXPECT_EQ(roll, 77);
        EXPECT_EQ(tilt, 77);
    }
}

TEST_F(CameraPositionFinderTest, ProjectsWithoutARowToSearchFailAtOnce)
{
    struct Case {
        const char* what;
        uint32_t type;
        int32_t images;
        bool lens;
    };
    for (const Case c : {Case{"mosaic", PT_MOSAIC_STITCHING, 3, true}, Case{"one image", PT_PANORAMA_STITCHING_1_ROW, 1, true},
                         Case{"no images", PT_PANORAMA_STITCHING_N_ROWS, 0, true},
                         Case{"no lens", PT_PANORAMA_STITCHING_1_ROW, 3, false}}) {
        SCOPED_TRACE(c.what);
        auto project = MakePanorama(c.images, c.type);
        project->SetUseCorrectionLens(c.lens);
        double roll = 77, tilt = 77;
        EXPECT_FALSE(FindCameraPosition(*project, report, nullptr, roll, tilt));
        EXPECT_EQ(roll, 77);
        EXPECT_EQ(tilt, 77);
    }
}

} // namespace
} // namespace Vantor
