#include "ProjectFileReaderFixture.h"

#include "engine/project/Flag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

using namespace Vantor;
using namespace ProjectFileTesting;

namespace {

// One flag location as the user sees it: the image's place in the list, the key, the point and the
// flag's kind.
using FlagPlace = std::tuple<int32_t, std::string, double, double, int32_t>;

// Files keep points to six significant digits.
double SixDigits(double value)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%g", value);
    return std::strtod(digits, nullptr);
}

std::vector<FlagPlace> FlagPlaces(const CProject& project)
{
    std::vector<FlagPlace> places;
    for (int32_t i = 0; i < project.GetImageCount(); ++i) {
        FlagLocationList locations;
        project.GetFlags().GetFlagsOfImage(project.GetImage(i)->GetSerialNumber(), locations);
        for (const CFlagLocationRef& entry : locations)
            places.emplace_back(i, entry.flag->GetKey().GetText(), SixDigits(entry.location->GetX()),
                                SixDigits(entry.location->GetY()), entry.flag->GetKind());
    }
    std::sort(places.begin(), places.end());
    return places;
}

// Puts the flag (the image's own number, flagNumber) of image index at the point, where that flag
// has its location in the image or as a new one.
void PlaceFlag(CProject& project, int32_t keyImage, uint32_t flagNumber, int32_t index, CDoublePoint point)
{
    CFlag* flag = project.GetFlags().GetOrAddFlag(CFlagID(project.GetImage(keyImage)->GetImageNumber(), flagNumber));
    const CSerialNumber serial = project.GetImage(index)->GetSerialNumber();
    if (CFlagLocation* location = flag->FindLocation(serial)) location->SetPosition(point, location->GetState());
    else flag->AddLocation(serial, point);
}

TEST_F(ProjectFileReaderTest, ABatchCroppingFileIsReadIntoItsOwnType)
{
    CError error;
    const CSmartPtr<IProject> read =
        Read(ReadBytes(Testing::SourceFolder() / "engine/documents/tests/data/project-batch-cropping.xqv"), error);
    ASSERT_TRUE(read) << error.GetErrorText();
    auto* project = dynamic_cast<CProjectBatchCropping*>(read.Get());
    ASSERT_TRUE(project);
    EXPECT_FALSE(error.HasErrors()) << error.GetErrorText();
    // The picture is gone (its stored size stays) and the two corners the file lacks are added.
    EXPECT_EQ(WarningIds(error), (std::vector<int32_t>{10315, kMessageCornerFlagMissing, kMessageCornerFlagMissing}))
        << error.GetWarningText();
    EXPECT_EQ(project->GetFileSuffix(), "_crop");
    EXPECT_EQ(project->GetSourceImageRotation(), 270);
    EXPECT_TRUE(project->GetAntiAliasing());
    EXPECT_TRUE(project->GetLockFlags());
    EXPECT_EQ(project->GetStartTime(), 1700000000);
    ASSERT_EQ(project->GetImageCount(), 1);
    EXPECT_EQ(project->GetImage(0)->GetFilePath(), "/scans/page1.png");
    FlagLocationList locations;
    project->GetImage(0)->GetFlagLocations(locations);
    EXPECT_EQ(locations.size(), 4u);
}

TEST_F(ProjectFileReaderTest, TheExampleLensCalibrationLoadsAsALensWizardWithItsJunctionFlags)
{
    // Two photographs joined by the junction's nine flags.
    m_ownClassFamilies |= kFamilyLensWizard;
    const std::string path = (Testing::SourceFolder() / "examples/path-lens/path-lens.xqv").string();
    CError report;
    const CSmartPtr<IProject> loaded = ReadProjectFile(path, *m_application, report);
    EXPECT_FALSE(report.HasErrors()) << report.GetErrorText();
    EXPECT_EQ(report.GetWarningCount(), 0u) << report.GetWarningText();
    auto* wizard = dynamic_cast<CProjectLensWizard*>(loaded.Get());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetProjectType(), uint32_t(PT_LENS_WIZARD_1_ROW_2_IMAGES));
    EXPECT_EQ(wizard->GetImageCount(), 2);
    EXPECT_EQ(wizard->GetNumberOfFlagsToUse(), 8u);
    std::vector<CFlagID> keys;
    wizard->GetFlags().GetAllFlagIDs(keys);
    EXPECT_EQ(keys.size(), 9u);
}

TEST_F(ProjectFileReaderTest, ProjectsOfEveryFamilyComeBackFromTheirFiles)
{
    struct SCase {
        const char* name;
        uint32_t type;
        bool plain;
    };
    const SCase cases[] = {
        {"lens wizard", PT_LENS_WIZARD_1_ROW_2_IMAGES, true},
        {"mosaic", PT_MOSAIC_STITCHING, false},
        {"panorama of several rows", PT_PANORAMA_STITCHING_N_ROWS, true},
        {"panorama of one column", PT_PANORAMA_STITCHING_1_COL, false},
        {"batch cropping", PT_BATCH_CROPPING, true},
        {"batch cropping, scrambled", PT_BATCH_CROPPING, false},
    };
    m_ownClassFamilies |= kFamilyPanorama | kFamilyLensWizard | kFamilyMosaic;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool batch = c.type == PT_BATCH_CROPPING;
        const bool rows = c.type == PT_MOSAIC_STITCHING || c.type == PT_PANORAMA_STITCHING_N_ROWS;
        CError made;
        const CSmartPtr<IProject> creation = m_application->CreateProject(c.type, false, made);
        auto* written = dynamic_cast<CProject*>(creation.Get());
        ASSERT_TRUE(written) << made.GetErrorText();

        // Two 40 by 30 pictures turned a quarter, so that their flags lie in 30 by 40.
        ASSERT_TRUE(written->SetSourceImageRotation(90));
        const std::string first = (m_folder / (std::to_string(c.type) + "a.tif")).string();
        const std::string second = (m_folder / (std::to_string(c.type) + "b.tif")).string();
        WriteTiff(first, 40, 30);
        WriteTiff(second, 40, 30);
        const auto number = [rows](uint32_t column) {
            return rows ? CImageNumber(EImageNumberKind::RowColumn, 1, column) : Number(column);
        };
        AddImages(*written, {{number(0), first, 40, 30}, {number(1), second, 40, 30}});
        ASSERT_FALSE(HasFatalFailure());
        // A mosaic keeps a vertex flag only near its corner (the top-left one for the image's own).
        const double userY = GetProjectFamily(c.type) == kFamilyMosaic ? 30.0 : 3.0;
        // The four corners of each image, and for the stitching families a flag the two share.
        for (int32_t i = 0; i < 2; ++i) {
            PlaceFlag(*written, i, 0, i, {2.5 + i, i == 1 ? userY : 3.0});
            PlaceFlag(*written, i, 1, i, {27, 3.25});
            PlaceFlag(*written, i, 2, i, {2, 37.5});
            PlaceFlag(*written, i, 3, i, {28, 36.125});
        }
        if (!batch) {
            PlaceFlag(*written, 0, 4, 0, {15.5, 20.125});
            PlaceFlag(*written, 0, 4, 1, {4, 20});
        }
        // Each family keeps the flags its scheme allows (a panorama only those of its junctions,
        // with kinds of its own); the file must bring back exactly those.
        written->CheckFlagsNoReport(kCheckFlagsDefault);
        written->SetLockFlags(true);
        written->SetAntiAliasing(true);
        written->SetFileSuffix(" cut");

        const std::string path = (m_folder / (std::to_string(c.type) + (c.plain ? ".xqv" : ".zeb"))).string();
        CError error;
        ASSERT_TRUE(WriteProjectFile(path, c.plain, *written, error)) << error.GetErrorText();
        const CSmartPtr<IProject> read = ReadProjectFile(path, *m_application, error);
        ASSERT_TRUE(read) << error.GetErrorText();
        EXPECT_FALSE(error.HasErrors() || error.HasWarnings()) << error.GetErrorText() << error.GetWarningText();
        auto& project = dynamic_cast<CProject&>(*read);

        EXPECT_EQ(project.GetProjectType(), c.type);
        EXPECT_EQ(project.GetSourceImageRotation(), 90);
        ASSERT_EQ(project.GetImageCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_STREQ(project.GetImage(i)->GetImageNumber().GetText(), written->GetImage(i)->GetImageNumber().GetText());
            EXPECT_EQ(project.GetImage(i)->GetFilePath(), written->GetImage(i)->GetFilePath());
            EXPECT_EQ(project.GetImage(i)->GetOriginalSize().x, 40);
            EXPECT_EQ(project.GetImage(i)->GetOriginalSize().y, 30);
        }
        EXPECT_EQ(FlagPlaces(project), FlagPlaces(*written));
        if (batch) {
            EXPECT_EQ(FlagPlaces(project).size(), 8u);
        } else {
            // The flag moved away from its default place keeps the user's point.
            const std::string key = std::string(written->GetImage(1)->GetImageNumber().GetText()) + ":0";
            const auto places = FlagPlaces(project);
            EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const FlagPlace& place) {
                return std::get<0>(place) == 1 && std::get<1>(place) == key && std::get<2>(place) == 3.5 && std::get<3>(place) == userY;
            }));
        }
        EXPECT_FALSE(project.GetModifiedWhileLoading());
        if (batch) {
            // The options the family keeps in its file.
            auto* cropping = dynamic_cast<CProjectBatchCropping*>(read.Get());
            ASSERT_TRUE(cropping);
            EXPECT_EQ(cropping->GetFileSuffix(), " cut");
            EXPECT_TRUE(cropping->GetLockFlags());
            EXPECT_TRUE(cropping->GetAntiAliasing());
        } else if (GetProjectFamily(c.type) == kFamilyMosaic) {
            EXPECT_TRUE(dynamic_cast<CProjectMosaicStitching*>(read.Get()));
        } else if (GetProjectFamily(c.type) == kFamilyLensWizard) {
            EXPECT_TRUE(dynamic_cast<CProjectLensWizard*>(read.Get()));
        } else {
            EXPECT_TRUE(dynamic_cast<CProjectPanoramaStitching*>(read.Get()));
        }
    }
}

} // namespace
