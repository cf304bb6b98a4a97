/*
 * Checks how an image info in a stitching run renders, reuses and places its bitmaps. Build writes
 * a raw image to a temporary folder, puts it into a project and leaves the info of the first row
 * entry for the test to question, while the run's messages gather in a shared error list. Reuse is
 * judged by comparing bitmap pointers, so the same object has to come back and an equal picture
 * would not do. The mosaic test sets up its own project and constructs its infos directly.
 */
#include "engine/stitching/ExecutionImageInfo.h"

#include "engine/foundation/Error.h"
#include "engine/project/Flag.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/LensNotification.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "platform/fileio/FileFaults.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/PanoramaTestContext.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace Vantor::Execution {
namespace {

using namespace ::ProjectTesting;

class ExecutionImageInfoTest : public ::testing::Test {
protected:
    // A one-row panorama of one gradient image (40 x 30) seen through a 60 degree rectilinear lens.
    void Build(bool useLens = true, PixelKind kind = kPixelRGBA8)
    {
        RawLibrary();
        project = MakeCounted<CTestProject>(PT_PANORAMA_STITCHING_1_ROW);
        project->outputProjection = 1;
        project->SetUseCorrectionLens(useLens);
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(60);
        lens.SetImageWidth(40);
        const std::string path = (temp.Path() / "image.qvr").string();
        WriteRawFile(path, *MakeGradient(40, 30, kind));
        std::vector<CImageListEntry> entries{{path, CImageNumber(0, 0), kNoImageSerial}};
        entries.back().originalWidth = 40;
        entries.back().originalHeight = 30;
        CError report;
        // ASSERT_TRUE returns from the enclosing function, so it can only stand in a helper that
        // returns void. SetImages reports into its own local list, which keeps the fixture's list
        // for what the run reports.
        ASSERT_TRUE(project->SetImages(entries, report));
        context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        context->Initialize();
        // The pointer is borrowed from the context's row and is valid only while the context keeps
        // that entry.
        info = context->GetRows().front()->entries.front().Get();
    }

    // Members are destroyed in reverse order of declaration: the context goes before the project,
    // and both go before the error list, the temporary folder and the tile memory they were set up
    // with.
    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError errors;
    CSmartPtr<CTestProject> project;
    CSmartPtr<CTestContext> context;
    CImageInfo* info = nullptr;
};

TEST_F(ExecutionImageInfoTest, AnImageThatCannotBeLoadedIsReportedOnceInARun)
{
    Build();
    // Takes the bitmap away from the image, so the requests below have to obtain it again and run
    // into the injected fault.
    info->GetImage().SetBitmap(nullptr);
    {
        // Each Reserve operation fails with ENOSPC as if the disk were full, and other operations
        // get code 0. The injection lives only as long as this block.
        const Platform::CFileFaultInjection full([](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Reserve ? ENOSPC : 0};
        });
        EXPECT_EQ(info->GetBitmap(*context), nullptr);
        EXPECT_EQ(info->GetThumbnailSourceBitmap(*context), nullptr); // a later step of the run
        EXPECT_EQ(info->GetBitmap(*context), nullptr);
    }
    // Three requests have failed by now, through two different methods, yet a single error may be
    // listed.
    ASSERT_EQ(errors.GetErrorCount(), 1u) << errors.GetErrorText();
    EXPECT_EQ(errors.GetErrorId(), 10043);
}

TEST_F(ExecutionImageInfoTest, WarpedImageIsReusedUntilThePlacementOrTheLensChanges)
{
    Build();
    const CPlacedBitmap first = info->GetWarpedImage(*context, nullptr);
    ASSERT_NE(first.GetBitmap(), nullptr);
    EXPECT_EQ(info->GetWarpedImage(*context, nullptr).GetBitmap(), first.GetBitmap());

    // The new tilt must lead to a new bitmap, and asking again must return that one, so the reuse
    // works for the replacement as well as for the first rendering.
    info->GetImagePosition().SetTilt(10);
    const CPlacedBitmap tilted = info->GetWarpedImage(*context, nullptr);
    ASSERT_NE(tilted.GetBitmap(), nullptr);
    EXPECT_NE(tilted.GetBitmap(), first.GetBitmap());
    EXPECT_EQ(info->GetWarpedImage(*context, nullptr).GetBitmap(), tilted.GetBitmap());

    // The lens is changed through the project and not through the info, so the info has to notice
    // a change made behind its back.
    project->GetLens()->SetFieldOfView(50);
    const CPlacedBitmap narrower = info->GetWarpedImage(*context, nullptr);
    ASSERT_NE(narrower.GetBitmap(), nullptr);
    EXPECT_NE(narrower.GetBitmap(), tilted.GetBitmap());
    EXPECT_FALSE(project->IsTerminated());
}

TEST_F(ExecutionImageInfoTest, ColorCorrectedImageReusesTheRenderedOneAtTheStoredPosition)
{
    Build();
    // The stored position equals the current one here, which is why the colour corrected image can
    // share the bitmap already rendered.
    context->StorePositions();
    const CPlacedBitmap rendered = info->GetWarpedImage(*context, nullptr);
    ASSERT_NE(rendered.GetBitmap(), nullptr);
    EXPECT_EQ(info->GetColorCorrectedImage(*context, nullptr).GetBitmap(), rendered.GetBitmap());

    // Once the image moves, the colour image stays at the stored position, the rendered one follows.
    info->GetImagePosition().SetRoll(5);
    // The moved image is rendered first, so the next check shows that the colour corrected image
    // keeps the old bitmap even after the warped one has been replaced.
    EXPECT_NE(info->GetWarpedImage(*context, nullptr).GetBitmap(), rendered.GetBitmap());
    EXPECT_EQ(info->GetColorCorrectedImage(*context, nullptr).GetBitmap(), rendered.GetBitmap());
}

TEST_F(ExecutionImageInfoTest, PanoramaWithoutCorrectionLensWarpsWithTheRunsLens)
{
    Build(false);
    // A null lens would also differ from the project's lens, so this has to hold before the
    // inequality below means anything.
    ASSERT_NE(context->GetLens(), nullptr);
    EXPECT_NE(context->GetLens(), project->GetLens());
    EXPECT_EQ(info->GetWarp().GetLens(), context->GetLens());
    const CPlacedBitmap warped = info->GetWarpedImage(*context, nullptr);
    EXPECT_NE(warped.GetBitmap(), nullptr);
    EXPECT_FALSE(project->IsTerminated());
}

TEST_F(ExecutionImageInfoTest, ThumbnailsAreGreyAtTheReducedScale)
{
    Build(true, kPixelRGBA8);
    context->SetReducedScale(0.5);
    // At scale 0.5 the 40 x 30 image becomes 20 x 15, and its four colour channels become one grey
    // channel. The second request below must give the same object.
    CMultiResolutionBitmap* source = info->GetThumbnailSourceBitmap(*context);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetWidth(), 20);
    EXPECT_EQ(source->GetHeight(), 15);
    EXPECT_EQ(source->GetPixelKind(), kPixelGrey8);
    EXPECT_EQ(info->GetThumbnailSourceBitmap(*context), source);

    const CPlacedBitmap thumbnail = info->GetBWThumbnail(*context, nullptr);
    ASSERT_NE(thumbnail.GetBitmap(), nullptr);
    EXPECT_EQ(thumbnail.GetBitmap()->GetPixelKind(), kPixelGrey8);
    // Half the scale of the full warp.
    const CPlacedBitmap full = info->GetWarpedImage(*context, nullptr);
    // Asking for the thumbnail first must not turn the full warp grey or shrink it.
    EXPECT_EQ(full.GetBitmap()->GetPixelKind(), kPixelRGBA8);
    EXPECT_NEAR(thumbnail.GetScale() * 2, full.GetScale(), 1e-9);
}

TEST_F(ExecutionImageInfoTest, CloneHasItsOwnPositionAndWarp)
{
    Build();
    auto clone = MakeCounted<CPanoramaImageInfo>(*info);
    EXPECT_EQ(clone->GetCloneSource(), info);
    // A centre one full turn on is kept as 360 and not folded back to 0, so the clone's extent
    // lies 360 to the right of its source's.
    clone->GetImagePosition().SetCentre({360, 0});
    EXPECT_NE(info->GetImagePosition().GetCentre().x, 360);
    EXPECT_NEAR(clone->GetExtent().left - info->GetExtent().left, 360, 1e-6);
}

// Keeps the codes in the order they arrive, so a test can check how many notifications came as
// well as which.
class CNotificationLog final : public ILensNotificationHandler {
public:
    void OnLensChanged(ELensNotification code) override { codes.push_back(code); }
    std::vector<ELensNotification> codes;
};

TEST_F(ExecutionImageInfoTest, MosaicImageStartsOnItsOwnFrame)
{
    RawLibrary();
    project = MakeCounted<CTestProject>(PT_MOSAIC_STITCHING);
    project->outputProjection = 2;
    project->SetUseCorrectionLens(false);
    const std::string path = (temp.Path() / "image.qvr").string();
    WriteRawFile(path, *MakeGradient(40, 30));
    std::vector<CImageListEntry> entries{{path, CImageNumber(0, 0), kNoImageSerial}};
    entries.back().originalWidth = 40;
    entries.back().originalHeight = 30;
    CError report;
    ASSERT_TRUE(project->SetImages(entries, report));
    // This context is not initialised: the test takes only its warp and makes the image infos by
    // hand.
    auto mosaic = MakeCounted<CTestContext>(*project, errors, nullptr, false);
    ASSERT_NE(mosaic->GetWarp(), nullptr);
    CImage& image = *project->GetImage(0);
    // Starts the image away from its frame, so the constructor below has something to correct and
    // to announce.
    image.GetPosition().SetCorners(CQuadrilateral::FromRect(5, 5, 9, 9));
    image.GetPosition().SetRoll(0);

    CNotificationLog log;
    // The log is registered by address and the image outlives it, so it has to be removed again
    // before the test returns.
    image.GetPosition().AddHandler(&log);
    auto placed = MakeCounted<CMosaicImageInfo>(image, 30, 40, *mosaic->GetWarp());
    EXPECT_EQ(image.GetPosition().GetCorners(), CQuadrilateral::FromRect(0, 0, 40, 30));
    EXPECT_EQ(image.GetPosition().GetRoll(), 0);
    EXPECT_EQ(image.GetPosition().GetTilt(), 0); // the given roll and tilt are not used
    // All four corners move, but the handler hears of it once.
    EXPECT_EQ(log.codes, std::vector<ELensNotification>{ELensNotification::Centre});
    const CDoubleRect extent = placed->GetExtent();
    EXPECT_NEAR(extent.left, 0, 1e-9);
    EXPECT_NEAR(extent.right, 40, 1e-9);
    EXPECT_NEAR(extent.bottom, 30, 1e-9);

    // Already on its frame: nothing changes, nobody is told.
    log.codes.clear();
    auto again = MakeCounted<CMosaicImageInfo>(image, 0, 0, *mosaic->GetWarp());
    EXPECT_TRUE(log.codes.empty());
    image.GetPosition().RemoveHandler(&log);

    // A flag location maps like its point.
    auto location = MakeCounted<CFlagLocation>(nullptr, image.GetSerialNumber(), CDoublePoint(10, 20));
    CDoublePoint viaLocation, viaPoint;
    ASSERT_TRUE(placed->MapFlagLocation(*location, viaLocation));
    ASSERT_TRUE(placed->MapImageToOutput({10, 20}, viaPoint));
    EXPECT_EQ(viaLocation, viaPoint);
    // On its own frame the mosaic image maps pixels straight to output coordinates: (10, 20) stays
    // (10, 20).
    EXPECT_EQ(viaPoint, CDoublePoint(10, 20));
}

} // namespace
} // namespace Vantor::Execution
