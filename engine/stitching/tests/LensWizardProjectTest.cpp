#include "engine/stitching/lenswizard/LensWizardProject.h"

#include "engine/foundation/Error.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ApplicationTestSupport.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vantor {
namespace {

using namespace ::ProjectTesting;

struct SImage {
    CImageNumber number;
    int32_t width;
    int32_t height;
};

class LensWizardProjectTest : public ::testing::Test {
protected:
    // A lens wizard of the type whose images share one small picture file but declare their sizes.
    CSmartPtr<CProjectLensWizard> MakeProject(uint32_t type, const std::vector<SImage>& images)
    {
        RawLibrary();
        const std::string path = (temp.Path() / "image.qvr").string();
        WriteRawFile(path, *MakeGradient(8, 6));
        auto project = MakeCounted<CProjectLensWizard>(type);
        std::vector<CImageListEntry> entries;
        for (const SImage& image : images) {
            entries.emplace_back(path, image.number, kNoImageSerial);
            entries.back().originalWidth = image.width;
            entries.back().originalHeight = image.height;
        }
        CError report;
        EXPECT_TRUE(project->SetImages(entries, report)) << report.GetErrorText();
        return project;
    }

    static CImageNumber Number(uint32_t column) { return CImageNumber(EImageNumberKind::Number, 0, column); }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
};

TEST_F(LensWizardProjectTest, EachTypeKnowsItsLayoutImageCountAndFlagsPerJunction)
{
    struct SCase {
        uint32_t type;
        int32_t subtype;
        int32_t maximumImages;
        uint32_t flags;
        int32_t outputProjection;
    } cases[] = {
        {PT_LENS_WIZARD_1_COL_2_IMAGES, kSubtypeOneColumn, 2, 8, kOutputVerticalEquirectangular},
        {PT_LENS_WIZARD_1_ROW_2_IMAGES, kSubtypeOneRow, 2, 8, kOutputEquirectangular},
        {PT_LENS_WIZARD_1_COL_3_IMAGES, kSubtypeOneColumn, 3, 5, kOutputVerticalEquirectangular},
        {PT_LENS_WIZARD_1_ROW_3_IMAGES, kSubtypeOneRow, 3, 5, kOutputEquirectangular},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        const auto project = MakeCounted<CProjectLensWizard>(c.type);
        EXPECT_DOUBLE_EQ(project->GetLens()->GetFieldOfView(), 1.0);
        EXPECT_EQ(project->GetPanoramaSubtype(), c.subtype);
        EXPECT_EQ(project->GetMaximumImageCount(), c.maximumImages);
        EXPECT_EQ(project->GetOutputProjection(), c.outputProjection);
        EXPECT_EQ(project->GetNumberOfFlagsToUse(), c.flags);
        // Whatever is asked for, the type decides.
        for (uint32_t asked : {0u, 1u, 3u, 5u, 8u, 100u}) {
            project->SetNumberOfFlagsToUse(asked);
            EXPECT_EQ(project->GetNumberOfFlagsToUse(), c.flags) << asked;
        }
    }
}

TEST_F(LensWizardProjectTest, CloneIsALensWizardOfTheSameTypeWithALensOfItsOwn)
{
    auto project = MakeProject(PT_LENS_WIZARD_1_COL_3_IMAGES, {{Number(0), 40, 30}, {Number(1), 40, 30}});
    project->GetLens()->SetFieldOfView(47);
    project->GetLens()->GetDistortion().SetK2(6);
    project->SetProjectRoll(3);
    const CSmartPtr<CProject> copy = project->Clone();
    auto* wizard = dynamic_cast<CProjectLensWizard*>(copy.Get());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetProjectType(), uint32_t(PT_LENS_WIZARD_1_COL_3_IMAGES));
    EXPECT_EQ(wizard->GetImageCount(), 2);
    EXPECT_EQ(wizard->GetProjectRoll(), 3);
    ASSERT_NE(wizard->GetLens(), project->GetLens());
    EXPECT_DOUBLE_EQ(wizard->GetLens()->GetFieldOfView(), 47);
    EXPECT_EQ(wizard->GetLens()->GetDistortion().GetK2(), 6);
}

TEST_F(LensWizardProjectTest, ChecksBeforeARunNeedTheTypesImagesInOrderAndOfOneSize)
{
    struct SCase {
        const char* what;
        uint32_t type;
        std::vector<SImage> images;
        std::vector<int32_t> errors;
        std::vector<int32_t> warnings;
    } cases[] = {
        {"two images in order", PT_LENS_WIZARD_1_ROW_2_IMAGES, {{Number(0), 800, 600}, {Number(1), 800, 600}}, {}, {}},
        {"row-and-column numbers of the same places", PT_LENS_WIZARD_1_COL_2_IMAGES,
         {{CImageNumber(0, 0), 800, 600}, {CImageNumber(0, 1), 800, 600}}, {}, {}},
        {"two images where three belong", PT_LENS_WIZARD_1_COL_3_IMAGES,
         {{Number(0), 800, 600}, {Number(1), 800, 600}}, {kMessageImageGridNotFilled}, {}},
        {"one image", PT_LENS_WIZARD_1_ROW_2_IMAGES, {{Number(0), 800, 600}}, {kMessageImageGridNotFilled}, {}},
        {"a gap in the numbers", PT_LENS_WIZARD_1_ROW_3_IMAGES,
         {{Number(0), 800, 600}, {Number(1), 800, 600}, {Number(3), 800, 600}}, {kMessageImagesNotInGridOrder}, {}},
        {"not in the first row", PT_LENS_WIZARD_1_ROW_2_IMAGES,
         {{CImageNumber(1, 0), 800, 600}, {CImageNumber(1, 1), 800, 600}}, {kMessageImagesNotInGridOrder}, {}},
        {"one image larger", PT_LENS_WIZARD_1_COL_3_IMAGES,
         {{Number(0), 3000, 2000}, {Number(1), 4000, 3000}, {Number(2), 3000, 2000}}, {},
         {kMessageLensWizardImageSizesDiffer}},
        {"one image turned", PT_LENS_WIZARD_1_ROW_2_IMAGES, {{Number(0), 800, 600}, {Number(1), 600, 800}}, {},
         {kMessageLensWizardImageSizesDiffer}},
        {"too few images of different sizes", PT_LENS_WIZARD_1_ROW_3_IMAGES,
         {{Number(0), 800, 600}, {Number(1), 640, 480}}, {kMessageImageGridNotFilled},
         {kMessageLensWizardImageSizesDiffer}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto project = MakeProject(c.type, c.images);
        CError report;
        project->CheckBeforeExecution(report);
        std::vector<int32_t> errors, warnings;
        for (size_t i = 0; i < report.GetErrorCount(); ++i) errors.push_back(report.GetErrorIdAt(i));
        for (size_t i = 0; i < report.GetWarningCount(); ++i) warnings.push_back(report.GetWarningIdAt(i));
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(LensWizardProjectTest, BaseCheckFailureStopsTheChecks)
{
    // Picture files that cannot be read give no bits per pixel: the base refuses the project, and
    // the lens wizard adds nothing of its own.
    auto project = MakeCounted<CProjectLensWizard>(PT_LENS_WIZARD_1_ROW_3_IMAGES);
    std::vector<CImageListEntry> entries;
    for (uint32_t i = 0; i < 2; ++i) {
        entries.emplace_back((temp.Path() / "gone.qvr").string(), Number(i), kNoImageSerial);
        entries.back().originalWidth = 800 + i;
        entries.back().originalHeight = 600;
    }
    CError report;
    ASSERT_TRUE(project->SetImages(entries, report));
    project->CheckBeforeExecution(report);
    ASSERT_EQ(report.GetErrorCount(), 1u);
    EXPECT_NE(report.GetErrorIdAt(0), kMessageImageGridNotFilled);
    EXPECT_EQ(report.GetWarningCount(), 0u);
}

TEST_F(LensWizardProjectTest, TheApplicationMakesTheFourTypesAsLensWizardsOnceRegistered)
{
    RegisterLensWizardProjectTypes();
    AppTest::CIsolatedSettings settings;
    const auto application = MakeCounted<CApplication>(settings.Environment());
    for (uint32_t type = PT_LENS_WIZARD_1_COL_2_IMAGES; type <= PT_LENS_WIZARD_1_ROW_3_IMAGES; ++type) {
        SCOPED_TRACE(type);
        CError report;
        const CSmartPtr<IProject> made = application->CreateProject(type, false, report);
        EXPECT_NE(dynamic_cast<CProjectLensWizard*>(made.Get()), nullptr);
        EXPECT_FALSE(report.HasErrors()) << report.GetErrorText();
    }
}

} // namespace
} // namespace Vantor
