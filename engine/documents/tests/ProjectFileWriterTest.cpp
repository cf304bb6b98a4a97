#include "ProjectFileTestSupport.h"

#include "engine/documents/FileScrambler.h"
#include "engine/project/lens/Lens.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <locale>
#include <sstream>
#include <string>

using namespace Vantor;
using namespace ProjectFileTesting;

namespace {

constexpr int64_t kStartTime = 1700000000; // 2023-11-14 22:13:20 UTC

// A one-row panorama of two images turned by 90 degrees, with a circular fisheye, search options,
// a final image and flags in both images.
void MakePanorama(CSavedProject& project)
{
    project.SetTimer(true);
    project.SetAntiAliasing(true);
    project.SetAdjustColors(true);
    project.SetAlignRowsHorizontally(true);
    project.SetWorkInternallyIn16Bits(true);
    project.SetSharpenResultingImage(true);
    project.SetAutoCrop(true);
    project.SetMainRow(1);
    ASSERT_TRUE(project.SetSourceImageRotation(90));
    project.SetNumberOfFlagsToUse(3);
    project.SetImageBlending(0.4);
    SetFinalImage(project, "/results/pano.tif", 4000, 1500);
    project.SetTiltRollOverwriteStockLens(true);
    project.SetProjectRoll(-2.5);
    project.SetProjectTilt(10.25);
    project.SetPreviewSize(kPreviewFixedWidth);
    project.SetPreviewWidthOrHeight(1200);
    project.hasOptions = true;
    project.options.SetRotation(3.5);

    CLens& lens = *project.GetLens();
    lens.SetName("Fisheye 8mm");
    lens.SetDescription("circle < frame & more");
    lens.SetType(ELensType::CircularFisheye);
    lens.SetFieldOfView(180);
    lens.SetTilt(1.5);
    lens.SetRoll(-0.75);
    lens.GetDistortion().SetK1(3);
    lens.GetDistortion().SetK2(-2);
    lens.GetMisalignment().SetHorizontal(1);
    lens.GetMisalignment().SetVertical(-2);
    lens.SetCircleCentre({0.5, 0.48});
    lens.SetCircleRadius(0.45);

    AddImages(project, {{Number(0), "/photos/one.jpg", 3000, 2000}, {Number(1), "/photos/two.jpg", 3000, 2000}});
    AddFlag(project, 0, 0, 0, {100.5, 10});
    AddFlag(project, 0, 0, 1, {1900.25, 2990.125});
    AddFlag(project, 0, 1, 0, {1200, 1500});
}

// A panorama with everything that can be zero, false or empty so: only the elements that are
// always written remain, and adjustColors, the one boolean set.
void MakeBarePanorama(CSavedProject& project)
{
    project.SetAntiAliasing(false);
    project.SetAdjustColors(true);
    project.SetSharpenResultingImage(false);
    project.SetAutoCrop(false);
    project.SetImageBlending(0);
    project.hasOptions = true;
    project.options.SetHorizontalPerpendicularOverlap(0);
    project.options.SetVerticalPerpendicularOverlap(0);
    project.options.SetRotation(0);
    AddImages(project, {{Number(0), "/photos/only.jpg", 0, 0}});
}

// A mosaic of three images with its correction lens (the mosaic form: no type, angles or field of
// view) and autoCrop set.
void MakeMosaic(CSavedProject& project)
{
    project.SetAntiAliasing(false);
    project.SetAdjustColors(true);
    project.SetAlignImages(true);
    project.SetAutoCrop(true);
    project.SetNumberOfFlagsToUse(2);
    project.SetImageBlending(0);
    project.SetUseCorrectionLens(true);
    project.hasOptions = true;

    CLens& lens = *project.GetLens();
    lens.SetName("Wide");
    lens.SetDescription("wide > normal");
    lens.SetType(ELensType::FullFrameFisheye);
    lens.SetFieldOfView(150);
    lens.GetDistortion().SetK1(-4);
    lens.GetDistortion().SetK3(1);
    lens.GetMisalignment().SetVertical(3);

    AddImages(project, {{CImageNumber(0, 0), "/scans/a1.tif", 800, 600},
                        {CImageNumber(0, 1), "/scans/a2.tif", 800, 600},
                        {CImageNumber(1, 0), "/scans/b1.tif", 800, 600}});
    AddFlag(project, 0, 0, 0, {790, 300});
    AddFlag(project, 0, 0, 1, {12.5, 299});
}

void MakeBatchCropping(CSavedProject& project)
{
    ASSERT_TRUE(project.SetSourceImageRotation(270));
    project.SetFileSuffix("_crop");
    project.SetLockFlags(true);
    AddImages(project, {{Number(0), "/scans/page1.png", 1000, 1400}});
    AddFlag(project, 0, 0, 0, {50, 60});
    AddFlag(project, 0, 1, 0, {1350, 60});
}

// A lens wizard: its lens and search options stay out of the file.
void MakeLensWizard(CSavedProject& project)
{
    project.SetTimer(true);
    ASSERT_TRUE(project.SetSourceImageRotation(180));
    project.SetPreviewSize(kPreview25Percent);
    SetFinalImage(project, "/results/wizard.jpg", 1024, 768);
    project.hasOptions = true;
    project.GetLens()->SetName("not written");
    AddImages(project, {{Number(0), "/photos/top.jpg", 640, 480}, {Number(1), "/photos/bottom.jpg", 640, 480}});
    AddFlag(project, 0, 0, 0, {320, 470});
    AddFlag(project, 0, 0, 1, {321, 12});
}

struct SGoldenCase {
    const char* file;
    uint32_t type;
    std::function<void(CSavedProject&)> make;
};

const SGoldenCase kGoldenCases[] = {
    {"project-panorama.xqv", PT_PANORAMA_STITCHING_1_ROW, MakePanorama},
    {"project-panorama-bare.xqv", PT_PANORAMA_STITCHING_1_COL, MakeBarePanorama},
    {"project-mosaic.xqv", PT_MOSAIC_STITCHING, MakeMosaic},
    {"project-batch-cropping.xqv", PT_BATCH_CROPPING, MakeBatchCropping},
    {"project-lens-wizard.xqv", PT_LENS_WIZARD_1_ROW_2_IMAGES, MakeLensWizard},
};

class ProjectFileGolden : public ::testing::TestWithParam<SGoldenCase> {};

} // namespace

TEST_P(ProjectFileGolden, DocumentMatchesTheGoldenFileByteForByte)
{
    const CUtcTimeZone utc;
    CSavedProject project(GetParam().type);
    project.SetStartTime(kStartTime);
    GetParam().make(project);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const std::string golden = ReadBytes(Testing::SourceFolder() / "engine/documents/tests/data" / GetParam().file);
    ASSERT_FALSE(golden.empty()) << GetParam().file;
    EXPECT_EQ(WriteToString(project), golden);

    // The same bytes reach a plain file, and the scrambled file unscrambles to them.
    const Testing::CTempFolder folder;
    CError errors;
    ASSERT_TRUE(WriteProjectFile((folder / "p.xqv").string(), true, project, errors)) << errors.GetErrorText();
    EXPECT_EQ(ReadBytes(folder / "p.xqv"), golden);
    ASSERT_TRUE(WriteProjectFile((folder / "p.zeb").string(), false, project, errors)) << errors.GetErrorText();
    const std::string scrambled = ReadBytes(folder / "p.zeb");
    ASSERT_EQ(scrambled.size(), golden.size() + 4);
    EXPECT_EQ(scrambled.substr(0, 4), std::string("\xB9\x0B\x00\x00", 4));
    std::string unscrambled;
    CFileScrambler().Transform(std::string_view(scrambled).substr(4), unscrambled);
    EXPECT_EQ(unscrambled, golden);

    // And it is a well-formed document.
    EXPECT_EQ(ParseDocument(golden).error, "");
}

INSTANTIATE_TEST_SUITE_P(Families, ProjectFileGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(8, name.size() - 12);
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(ProjectFileWriter, FlagsCountFromTheBottomOfTheTurnedImage)
{
    struct SCase {
        int32_t rotation;
        const char* line;
    };
    // An image 1500 wide and 1000 high; a flag 10 pixels from the top of the image as shown.
    for (const SCase& c : {SCase{0, "<location>20,990</location>"}, SCase{90, "<location>20,1490</location>"},
                           SCase{180, "<location>20,990</location>"}, SCase{270, "<location>20,1490</location>"}}) {
        CSavedProject project(PT_PANORAMA_STITCHING_1_ROW);
        ASSERT_TRUE(project.SetSourceImageRotation(c.rotation));
        AddImages(project, {{Number(0), "/photos/a.jpg", 1500, 1000}});
        AddFlag(project, 0, 7, 0, {20, 10});
        const std::string text = WriteToString(project);
        EXPECT_NE(text.find(std::string("\t\t<flag><flagID>1:7</flagID>") + c.line + "</flag>\n"), std::string::npos)
            << "rotation " << c.rotation << "\n" << text;
    }
}

TEST(ProjectFileWriter, MosaicWithoutCorrectionLensWritesNoLensButKeepsAutoCrop)
{
    CSavedProject project(PT_MOSAIC_STITCHING);
    project.SetUseCorrectionLens(false);
    project.SetAutoCrop(true);
    const std::string text = WriteToString(project);
    EXPECT_EQ(text.find("vantorLens"), std::string::npos);
    EXPECT_EQ(text.find("UseCorrectionLens"), std::string::npos);
    EXPECT_NE(text.find("\t<autoCrop>1</autoCrop>\n"), std::string::npos);
}

TEST(ProjectFileWriter, LensTypeZeroWritesNeitherTypeNorCircle)
{
    CSavedProject project(PT_PANORAMA_STITCHING_1_ROW);
    project.GetLens()->SetType(ELensType::FullFrameFisheye);
    std::string text = WriteToString(project);
    EXPECT_NE(text.find("<type>1</type>"), std::string::npos);
    EXPECT_EQ(text.find("circle"), std::string::npos);

    project.GetLens()->SetType(ELensType::Rectilinear);
    text = WriteToString(project);
    EXPECT_EQ(text.find("<type>"), std::string::npos);
    EXPECT_EQ(text.find("rectilinear lens type"), std::string::npos);
}

TEST(ProjectFileWriter, TypeOutsideTheKnownOnesWritesOnlyTheHeadAndImages)
{
    const CUtcTimeZone utc;
    CSavedProject project(12);
    project.SetStartTime(0);
    EXPECT_EQ(WriteToString(project),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<vantorProject>\n"
              "\t<!-- 0:no project; 1:Lens Wizard 2 images in 1 column; 2:Lens Wizard 2 images in 1 row; 3:Lens "
              "Wizard 3 images in 1 column; 4:Lens Wizard 3 images in 1 row; 5:Mosaic Stitching; 6:Panorama "
              "Stitching 1 column; 7:Panorama Stitching 1 row; 9:Batch Cropping  -->\n\t<projectType>12</projectType>\n"
              "\t<startTime>1970-01-01 00:00:00</startTime>\n"
              "\t<!-- Place all your custom tags inside the \"userCustomTags\" tag, Quilvant will ignore them -->\n"
              "\t<userCustomTags>\n\t</userCustomTags>\n</vantorProject>\n");
}

// Texts a user or a file system may hand over: markup, the CDATA end, line ends, characters beyond
// Latin-1 and control characters. The document stays well formed and gives each text back.
TEST(ProjectFileWriter, HostileTextsComeBackFromTheDocumentUnchanged)
{
    struct SCase {
        const char* text;
        const char* parsed; // what a reader gets back
    };
    const SCase cases[] = {
        {"a>b", "a>b"},
        {"a<b", "a<b"},
        {"x]]>y", "x]]>y"},
        {"<![CDATA[ ]]> & ]]>", "<![CDATA[ ]]> & ]]>"},
        {"caf\xC3\xA9 \xE2\x82\xAC 5 \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE2\x82\xAC 5 \xF0\x9F\x93\xB7"},
        {"line\r\nnext\tcolumn", "line\r\nnext\tcolumn"},
        {"bell\x07", "bell\xEF\xBF\xBD"},
        {"</description><name>x</name>", "</description><name>x</name>"},
    };
    for (const SCase& c : cases) {
        CSavedProject project(PT_BATCH_CROPPING);
        project.SetFileSuffix(c.text);
        AddImages(project, {{Number(0), std::string("/photos/") + c.text, 10, 10}});
        const std::string text = WriteToString(project);
        const SParsedDocument document = ParseDocument(text);
        ASSERT_EQ(document.error, "") << c.text << "\n" << text;
        EXPECT_EQ(document.All("vantorProject/fileSuffix"), std::vector<std::string>{c.parsed});
        EXPECT_EQ(document.All("vantorProject/image/filename"),
                  std::vector<std::string>{std::string("/photos/") + c.parsed});
    }
}

TEST(ProjectFileWriter, CDataOnlyWhereTheTextNeedsIt)
{
    struct SCase {
        const char* text;
        const char* element;
    };
    const SCase cases[] = {
        {"a>b", "<fileSuffix>a>b</fileSuffix>"},
        {"a<b", "<fileSuffix><![CDATA[a<b]]></fileSuffix>"},
        {"a&b", "<fileSuffix><![CDATA[a&b]]></fileSuffix>"},
        {"a]]>b<", "<fileSuffix><![CDATA[a]]]]><![CDATA[>b<]]></fileSuffix>"},
        {"\xC3\xA9", "<fileSuffix>\xE9</fileSuffix>"},
    };
    for (const SCase& c : cases) {
        CSavedProject project(PT_BATCH_CROPPING);
        project.SetFileSuffix(c.text);
        EXPECT_NE(WriteToString(project).find(std::string("\t") + c.element + "\n"), std::string::npos) << c.text;
    }
}

TEST(ProjectFileWriter, NumbersIgnoreTheStreamLocaleAndFormat)
{
    struct CCommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    CSavedProject project(PT_PANORAMA_STITCHING_1_ROW);
    project.SetImageBlending(0.125);
    project.SetPreviewWidthOrHeight(12000);
    AddImages(project, {{Number(0), "/photos/a.jpg", 1500, 1000}});
    AddFlag(project, 0, 0, 0, {1234.5, 0.25});

    std::ostringstream stream;
    stream.imbue(std::locale(std::locale::classic(), new CCommaDecimal));
    stream.precision(2);
    stream.setf(std::ios_base::fixed);
    CError errors;
    ASSERT_TRUE(WriteProjectXml(stream, project, "memory", errors));
    const std::string text = stream.str();
    EXPECT_NE(text.find("<imageBlending>0.125</imageBlending>"), std::string::npos) << text;
    EXPECT_NE(text.find("<PreviewWidthOrHeight>12000</PreviewWidthOrHeight>"), std::string::npos);
    EXPECT_NE(text.find("<location>1234.5,999.75</location>"), std::string::npos);
    EXPECT_EQ(stream.precision(), 2);
    EXPECT_TRUE(stream.flags() & std::ios_base::fixed);
}

TEST(ProjectFileWriter, StartTimeIsLocalTimeAndLeftOutWhenItCannotBeConverted)
{
    const CUtcTimeZone utc;
    EXPECT_EQ(FormatProjectTime(0), "1970-01-01 00:00:00");
    EXPECT_EQ(FormatProjectTime(kStartTime), "2023-11-14 22:13:20");
    EXPECT_EQ(FormatProjectTime(INT64_MAX), "");

    CSavedProject project(PT_BATCH_CROPPING);
    project.SetStartTime(INT64_MAX);
    EXPECT_EQ(WriteToString(project).find("startTime"), std::string::npos);
}

TEST(ProjectFileWriter, FailedStreamReports10229)
{
    CSavedProject project(PT_BATCH_CROPPING);
    std::ostringstream stream;
    stream.setstate(std::ios_base::badbit);
    CError errors;
    EXPECT_FALSE(WriteProjectXml(stream, project, "memory", errors));
    EXPECT_EQ(errors.GetErrorId(), kMessageProjectNotWritten);
}
