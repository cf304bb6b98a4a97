// The row renderer over a panorama wrapping 360 degrees: the closing copy of a later row's first
// image is tied to the row before it across the seam before it is rendered.
#include "engine/foundation/Error.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/PanoramaTestContext.h"

#include <gtest/gtest.h>

namespace Vantor::Execution {
namespace {

using namespace ::ProjectTesting;

// Two rows of nine 200 x 150 images through a 60 degree lens, 40 degrees apart, wrapping 360
// degrees; no colour correction and no blending. Row 1 lies 30 degrees below row 0, shifted by 5
// degrees and rolled by 2; row 0's closing copy sits one turn after its first image.
TEST(PanoramaRowRendering, AWrappingRowsClosingCopyIsTiedToTheRowBeforeAcrossTheSeam)
{
    CTestTileMemory memory;
    Testing::CTempFolder temp;
    RawLibrary();
    auto project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_N_ROWS);
    CLens& lens = *project->GetLens();
    lens.SetType(ELensType::Rectilinear);
    lens.SetFieldOfView(60);
    lens.SetImageWidth(200);
    project->SetAdjustColors(false);
    project->SetImageBlending(0);
    project->SetNumberOfFlagsToUse(1);
    const std::string path = WriteRawFile((temp.Path() / "image.qvr").string(), *MakeGradient(200, 150));
    std::vector<CImageListEntry> entries;
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t column = 0; column < 9; ++column) {
            entries.emplace_back(path, CImageNumber(row, column), kNoImageSerial);
            entries.back().originalWidth = 200;
            entries.back().originalHeight = 150;
        }
    CError errors;
    ASSERT_TRUE(project->SetImages(entries, errors));
    project->SetWrapping360(true);
    auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
    context->Initialize();
    const auto& rows = context->GetRows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1]->entries.size(), 10u);
    for (uint32_t row = 0; row < 2; ++row)
        for (size_t column = 0; column < 9; ++column) {
            CImagePosition& position = rows[row]->entries[column]->GetImagePosition();
            position.SetCentre({40.0 * column + 5 * row, row == 0 ? 15.0 : -15.0});
            position.SetRoll(row == 0 ? 0 : 2);
        }
    rows[0]->entries.back()->GetImagePosition().SetCentre({360, 15});
    CImagePosition& closing = rows[1]->entries.back()->GetImagePosition();
    closing.SetRoll(-7);

    ASSERT_TRUE(project->RenderResult(*context, 0));
    EXPECT_NEAR(closing.GetCentre().x, 365, 1e-9);
    EXPECT_NEAR(closing.GetCentre().y, -15, 1e-9);
    EXPECT_EQ(closing.GetTilt(), -15);
    EXPECT_EQ(closing.GetRoll(), 2);
    // The result covers both turns' images, from the first image's left edge to the closing copy's
    // right edge, and reaches to the horizon's origin.
    const CDoubleRect box = context->GetPlacedResult().GetQuadrilateral().GetBoundingBox();
    EXPECT_LT(box.left, -20);
    EXPECT_GT(box.right, 385);
    EXPECT_FALSE(errors.HasErrors());
}

} // namespace
} // namespace Vantor::Execution
