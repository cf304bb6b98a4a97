/*
 * Checks what an execution context derives from a project: its rows of images, its main row, its
 * pixel kinds and its level scales. The fixture writes gradient files to a temporary folder and
 * builds a project from them; a test then adjusts the project, creates a context and calls
 * Initialize, which fills in the rows and kinds the getters report. Project settings therefore
 * have to be made before Initialize. The scale test sets its values directly on the context and
 * does without that call.
 */
#include "engine/render/ExecutionContext.h"

#include "engine/foundation/Error.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/render/ExecutionStitchingImageInfos.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace Vantor::Execution {
namespace {

using Testing::CTempFolder;
using namespace ::ProjectTesting;

// Supplies the two factory methods through which the context obtains its image infos, both
// answered with the panorama kind, and takes over the base constructors unchanged.
class CTestContext : public CContext {
public:
    using CContext::CContext;
    CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) override
    {
        return MakeCounted<CPanoramaImageInfo>(source);
    }
    CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override
    {
        return MakeCounted<CPanoramaImageInfo>(image, roll, tilt, warp);
    }
};

class ExecutionContextTest : public ::testing::Test {
protected:
    // Runs before a test body, and so before MakeProject writes its first raw file.
    void SetUp() override { RawLibrary(); }

    // One image per number, each a gradient file of the kind and size.
    CSmartPtr<CTestProject> MakeProject(uint32_t type, const std::vector<CImageNumber>& numbers,
                                        PixelKind kind = kPixelRGBA8, int32_t width = 40, int32_t height = 30)
    {
        auto project = MakeCounted<CTestProject>(type);
        project->outputProjection = 1;
        std::vector<CImageListEntry> entries;
        for (const CImageNumber& number : numbers) {
            // The running number keeps paths apart when a test calls MakeProject once per case in
            // the same folder: after three images in the first case, the second starts with
            // image3.qvr.
            const std::string path = (temp.Path() / ("image" + std::to_string(files++) + ".qvr")).string();
            WriteRawFile(path, *MakeGradient(width, height, kind));
            entries.emplace_back(path, number, kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the project.
        EXPECT_TRUE(project->SetImages(entries, report));
        return project;
    }

    CTestTileMemory memory;
    CTempFolder temp;
    CError errors;
    // gtest builds a new fixture for each test, so the count starts at 0 again together with a new
    // folder.
    int files = 0;
};

// Counts entries and not project images, so the clone that closes a wrapping row is included.
std::vector<size_t> RowSizes(const CContext& context)
{
    std::vector<size_t> sizes;
    for (const auto& row : context.GetRows()) sizes.push_back(row->entries.size());
    return sizes;
}

TEST_F(ExecutionContextTest, InitializeGroupsImagesIntoRowsInProjectOrder)
{
    struct SCase {
        const char* name;
        uint32_t type;
        std::vector<CImageNumber> numbers;
        bool wrapping;
        // The row number as used in the image numbers, which need not occur: the last case asks
        // for row 7 and gets the first row.
        int32_t mainRow;
        std::vector<size_t> rowSizes;
        // Position in GetRows of the row expected as the main one.
        size_t mainRowIndex;
    } cases[] = {
        {"one row", PT_PANORAMA_STITCHING_1_ROW, {{0, 0}, {0, 1}, {0, 2}}, false, 0, {3}, 0},
        {"one row wrapping", PT_PANORAMA_STITCHING_1_ROW, {{0, 0}, {0, 1}, {0, 2}}, true, 0, {4}, 0},
        {"one column", PT_PANORAMA_STITCHING_1_COL, {{0, 0}, {1, 0}, {2, 0}}, false, 0, {1, 1, 1}, 0},
        {"several rows", PT_PANORAMA_STITCHING_N_ROWS, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, false, 1, {2, 2}, 1},
        {"main row absent", PT_PANORAMA_STITCHING_N_ROWS, {{0, 0}, {1, 0}}, false, 7, {1, 1}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(c.type, c.numbers);
        project->SetWrapping360(c.wrapping);
        project->SetMainRow(c.mainRow);
        auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        context->Initialize();
        EXPECT_EQ(RowSizes(*context), c.rowSizes);
        // Stops the test here if there is no main row, since the lines below dereference it.
        ASSERT_NE(context->GetMainRow(), nullptr);
        EXPECT_EQ(context->GetMainRow(), context->GetRows()[c.mainRowIndex].Get());
        EXPECT_TRUE(context->GetMainRow()->entries.front()->GetImagePosition().IsTiltLinkedToLatitude());
        // 0.9 of the 40 x 30 diagonal (50).
        EXPECT_EQ(context->GetCorrectionRadius(), 45);
        if (c.wrapping) {
            const auto& row = context->GetRows().front()->entries;
            // When the panorama closes on itself, the row ends with a clone of its first image
            // under the same number: three images give four entries.
            EXPECT_EQ(row.back()->GetCloneSource(), row.front().Get());
            EXPECT_EQ(row.back()->GetImageNumber(), row.front()->GetImageNumber());
            // Finding by number skips nothing but the first of each row when asked to.
            EXPECT_EQ(context->FindImageInfo(CImageNumber(0, 0)), row.front().Get());
            // Both ends of the row carry the number 0, 0. Passing over the first leaves the clone
            // as the match.
            EXPECT_EQ(context->FindImageInfo(CImageNumber(0, 0), true), row.back().Get());
        }
    }
}

TEST_F(ExecutionContextTest, WorkingDepthFollowsTheImagesAndTheSixteenBitSetting)
{
    struct SCase {
        const char* name;
        PixelKind kind;
        bool sixteenBits;
        // The composite kind is grey in all these cases; just its depth varies.
        PixelKind composite;
        // The working kind keeps the images' grey or colour, while the setting can raise 8 bits to
        // 16.
        PixelKind working;
    } cases[] = {
        {"grey 8", kPixelGrey8, false, kPixelGrey8, kPixelGrey8},
        {"colour 8", kPixelRGBA8, false, kPixelGrey8, kPixelRGBA8},
        {"colour 16", kPixelRGBA16, false, kPixelGrey16, kPixelRGBA16},
        {"grey 16", kPixelGrey16, false, kPixelGrey16, kPixelGrey16},
        {"colour 8 worked in 16", kPixelRGBA8, true, kPixelGrey16, kPixelRGBA16},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {{0, 0}, {0, 1}}, c.kind);
        project->SetWorkInternallyIn16Bits(c.sixteenBits);
        auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        // Zero marks the kind as not yet determined; Initialize works it out from the images and
        // the setting.
        EXPECT_EQ(context->GetWorkingPixelKind(), PixelKind(0));
        context->Initialize();
        EXPECT_EQ(context->GetCompositePixelKind(), c.composite);
        EXPECT_EQ(context->GetWorkingPixelKind(), c.working);
    }
}

TEST_F(ExecutionContextTest, LevelScalesAreReducedForTheFirstTwoLevels)
{
    auto project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {{0, 0}});
    auto context = MakeCounted<CTestContext>(*project, errors, nullptr, true);
    context->SetReducedScale(0.25);
    context->SetResultScale(0.5);
    // Levels 0 and 1 take the reduced scale and levels from 2 on the result scale. The two values
    // differ so that a mix-up shows.
    EXPECT_EQ(context->GetLevelScale(0), 0.25);
    EXPECT_EQ(context->GetLevelScale(1), 0.25);
    EXPECT_EQ(context->GetLevelScale(2), 0.5);
    EXPECT_EQ(context->GetLevelScale(5), 0.5);
}

} // namespace
} // namespace Vantor::Execution
