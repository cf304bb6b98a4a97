/*
 * Tests the lens estimation of a one-row panorama on made-up data. The fixture sends a grid of
 * output points back into both images of each neighbouring pair, through known positions and a 60
 * degree lens, so that the flags agree with those values. The tests then call
 * OptimizeLensAndImagePositions and judge it by the context's lens, the error list and a counter
 * in a project subclass that stands in for the step that follows.
 */
#include "FlagRowTesting.h"
#include "engine/project/ProjectType.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

namespace Vantor {
namespace {

using namespace ::FlagRowTesting;

// Records the hand-over to the horizon step instead of running it.
class CRecordingPanorama : public CProjectPanoramaStitching {
public:
    using CProjectPanoramaStitching::CProjectPanoramaStitching;
    // The count shows whether a run got this far, and true stands for a horizon step that
    // succeeded.
    bool AdjustFinalAttitude(Execution::CContext&) override
    {
        ++handedOver;
        return true;
    }
    int handedOver = 0;
};

class PanoramaLensOptimizationTest : public ::testing::Test {
protected:
    // Three images of a row placed 30 degrees apart, flags made through their positions.
    void SetUp() override
    {
        RawLibrary();
        project = MakeCounted<CRecordingPanorama>(PT_PANORAMA_STITCHING_1_ROW);
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(60);
        lens.SetImageWidth(200);
        const std::string path = (temp.Path() / "image.qvr").string();
        WriteRawFile(path, *MakeGradient(200, 150));
        std::vector<CImageListEntry> entries;
        for (int32_t i = 0; i < 3; ++i) {
            entries.emplace_back(path, CImageNumber(0, i), kNoImageSerial);
            entries.back().originalWidth = 200;
            entries.back().originalHeight = 150;
        }
        CError report;
        ASSERT_TRUE(project->SetImages(entries, report));
        context = MakeCounted<CRowContext>(*project, errors, nullptr, false);
        context->Initialize();
        for (const auto& entry : context->GetRows().front()->entries) images.push_back(entry.Get());
        ASSERT_EQ(images.size(), 3u);
        for (size_t i = 0; i < images.size(); ++i) {
            images[i]->GetImagePosition().SetTilt(0);
            images[i]->GetImagePosition().SetCentre({30.0 * double(i), 0});
        }
        uint32_t serial = 0;
        for (size_t i = 1; i < images.size(); ++i)
            for (double dx : {-12.0, -6.0, 0.0, 6.0, 12.0})
                for (double dy : {-20.0, -10.0, 0.0, 10.0, 20.0}) {
                    // For i = 1 the grid is centred on 15 degrees and runs from 3 to 27, for i = 2
                    // from 33 to 57. Each image reaches 30 degrees either side of its centre, so
                    // both images of a pair see the points; a point outside one would end the
                    // set-up at the asserts.
                    const CDoublePoint sphere{30.0 * double(i) - 15 + dx, dy};
                    CDoublePoint first;
                    CDoublePoint second;
                    ASSERT_TRUE(images[i - 1]->MapOutputToImage(sphere, first));
                    ASSERT_TRUE(images[i]->MapOutputToImage(sphere, second));
                    // Each pair gets 25 flags: the serials run from 0 to 24 for the first pair and
                    // go on from 25 to 49 for the second.
                    CFlag* flag = project->GetFlags().GetOrAddFlag(CFlagID(images[i - 1]->GetImageNumber(), serial++));
                    flag->AddLocation(images[i - 1]->GetImageSerial(), first);
                    flag->AddLocation(images[i]->GetImageSerial(), second);
                }
    }

    // Members are destroyed in reverse order: the context goes before the project and the error
    // list it was made with, and the tile memory goes last.
    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError errors;
    CSmartPtr<CRecordingPanorama> project;
    CSmartPtr<CRowContext> context;
    std::vector<Execution::CImageInfo*> images;
};

TEST_F(PanoramaLensOptimizationTest, EstimatesTheLensThenHandsOverToTheHorizonStep)
{
    // The flags were made at 60 degrees, so from 80 the estimate has to move by 20 to come within
    // 0.25 of the truth.
    context->GetWarp()->GetLens()->SetFieldOfView(80);
    EXPECT_TRUE(project->OptimizeLensAndImagePositions(*context));
    EXPECT_EQ(project->handedOver, 1);
    EXPECT_NEAR(context->GetWarp()->GetLens()->GetFieldOfView(), 60, 0.25);
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(PanoramaLensOptimizationTest, StoppedRunIsNotHandedOnToBeRendered)
{
    // The stop is requested before the call. It must give false with an empty error list, which
    // tells a user's stop from a failure.
    project->Terminate(kTerminatedByUser);
    EXPECT_FALSE(project->OptimizeLensAndImagePositions(*context));
    EXPECT_EQ(project->handedOver, 0);
    EXPECT_FALSE(errors.HasErrors());
}

} // namespace
} // namespace Vantor
