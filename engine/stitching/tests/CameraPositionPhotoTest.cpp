// The camera position search on the sample photographs: one candidate tilt of the first row is
// judged by the correlation the automatic search reaches between its pictures.
#include "engine/alignment/tests/PositionSearchTesting.h"
#include "engine/foundation/Error.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/panorama/CameraPositionFinder.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "engine/stitching/tests/PictureRawFile.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Vantor {
namespace {

using namespace ::PositionSearchTesting;

class CameraPositionPhotoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = SamplesFolder();
        if (!std::filesystem::exists(folder / "path-grid" / "truth.json"))
            QUILVANT_SAMPLES_MISSING("no sample photographs");
    }

    // A one-row or several-row panorama whose first row holds the views, with the samples' lens
    // and no tilt or roll of its own.
    CSmartPtr<CProjectPanoramaStitching> Build(uint32_t type, const std::string& set,
                                               const std::vector<std::string>& views)
    {
        ProjectTesting::RawLibrary();
        auto project = MakeCounted<CProjectPanoramaStitching>(type);
        std::vector<CImageListEntry> entries;
        int32_t width = 0;
        for (size_t column = 0; column < views.size(); ++column) {
            SPicture picture;
            EXPECT_TRUE(LoadPicture(folder / set / views[column], picture)) << views[column];
            width = picture.width;
            const std::string path = (temp.Path() / (views[column] + ".qvr")).string();
            if (!StitchingTesting::WritePictureAsRawFile(picture, path)) return nullptr;
            entries.emplace_back(path, CImageNumber(EImageNumberKind::RowColumn, 0, uint32_t(column)), kNoImageSerial);
            entries.back().originalWidth = picture.width;
            entries.back().originalHeight = picture.height;
        }
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(40);
        lens.SetImageWidth(width);
        project->SetUseCorrectionLens(true);
        CError report;
        EXPECT_TRUE(project->SetImages(entries, report));
        project->SetNumberOfFlagsToUse(0);
        project->SetProjectTilt(0);
        project->SetProjectRoll(0);
        return project;
    }

    std::filesystem::path folder;
    ProjectTesting::CTestTileMemory memory;
    Testing::CTempFolder temp;
};

// The views of the grid's upper row were taken 12 degrees up, but each with a small roll of its
// own; a pair's roll difference looks like a tilt error (a tilt off by d turns the right image
// against the left by about the yaw between them times d). The first pair (view04, view05: 22
// degrees apart, rolls -0.07 and -1.27) comes into line at 12 + 1.2 / (0.384 cos 12) = 15.2
// degrees, which is where its correlation peaks. The whole search (bench/bench_camera_position)
// takes longer than a unit test.
TEST_F(CameraPositionPhotoTest, APairCorrelatesBestAtTheTiltThatBringsItIntoLine)
{
    CSmartPtr<CProjectPanoramaStitching> project =
        Build(PT_PANORAMA_STITCHING_N_ROWS, "path-grid", {"view04.jpg", "view05.jpg", "view06.jpg"});
    ASSERT_TRUE(project);
    CError report;
    CCameraPositionFinder finder(*project, report);
    ASSERT_TRUE(finder.IsReady());
    const double level = finder.EvaluateCandidate(120, nullptr);
    const double inLine = finder.EvaluateCandidate(152, nullptr);
    const double beyond = finder.EvaluateCandidate(184, nullptr);
    EXPECT_GT(inLine, 0.5);
    EXPECT_GT(inLine, level + 0.2);
    EXPECT_GT(inLine, beyond + 0.2);
    EXPECT_EQ(finder.GetBestCandidate(), 152);
}

} // namespace
} // namespace Vantor
