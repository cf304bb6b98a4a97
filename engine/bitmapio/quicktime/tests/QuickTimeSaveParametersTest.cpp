#include "engine/bitmapio/AuxiliaryImageInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/bitmapio/quicktime/QuickTimeLibrary.h"
#include "engine/bitmapio/template/TemplateVariables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

class QuickTimeSaveParametersTest : public ::testing::Test {
protected:
    void SetUp() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }
    void TearDown() override { CQuickTimeVROptions::RestoreBuiltInDefaults(); }
};

const CQuickTimeVROptions& OptionsOf(const CBitmapFileSaveArguments& arguments)
{
    const auto* parameters = dynamic_cast<const CQuickTimeFileSaveParameters*>(arguments.GetFormatParameters());
    EXPECT_TRUE(parameters);
    static const CQuickTimeVROptions none;
    return parameters ? parameters->GetOptions() : none;
}

// The source height of a movie whose movie tilt is +-f with the source width over the pan angle.
int32_t HeightFor(double f, int32_t width, double pan)
{
    return int32_t(2 * std::tan(f * 0.01745329252) * 57.29577951289617 * width / pan + 0.5);
}

} // namespace

TEST_F(QuickTimeSaveParametersTest, WithoutAPlacementAFullTurnOfSquarePixels)
{
    CBitmapFileSaveArguments arguments;
    arguments.width = 3600;
    arguments.height = 900;
    const CQuickTimeFileSaveParameters parameters(arguments);
    const CQuickTimeVROptions& o = parameters.GetOptions();
    EXPECT_EQ(o.panAngle, 360);
    EXPECT_EQ(o.imageExtent, 360);
    EXPECT_DOUBLE_EQ(o.pictureTilt.lower, -45);
    EXPECT_DOUBLE_EQ(o.pictureTilt.upper, 45);
    EXPECT_DOUBLE_EQ(o.movieTilt.lower, -45);
    EXPECT_DOUBLE_EQ(o.movieTilt.upper, 45);
    EXPECT_EQ(o.sourceWidth, 3600);
    EXPECT_EQ(o.sourceHeight, HeightFor(45, 3600, 360));
    EXPECT_EQ(o.sourceHeight, 1146);
}

TEST_F(QuickTimeSaveParametersTest, APlacementGivesThePanAngleLimitsAndCapsTheStartAngle)
{
    {
        CQuickTimeVROptions last;
        last.startAngle = 200;
    }
    const CSmartPtr<CAuxiliaryImageInformation> placement = MakeCounted<CAuxiliaryImageInformation>(
        CQuadrilateral{{0, -20}, {180, -20}, {0, 40}, {180, 40}}, kAuxiliaryProjectionEquirectangular);
    CBitmapFileSaveArguments arguments;
    arguments.width = 1800;
    arguments.height = 600;
    arguments.imageReference = placement.Get();
    const CQuickTimeFileSaveParameters parameters(arguments);
    const CQuickTimeVROptions& o = parameters.GetOptions();
    EXPECT_EQ(o.panAngle, 180);
    EXPECT_EQ(o.startAngle, 180);
    EXPECT_DOUBLE_EQ(o.pictureTilt.lower, -20);
    EXPECT_DOUBLE_EQ(o.pictureTilt.upper, 40);
    EXPECT_DOUBLE_EQ(o.movieTilt.upper, 30); // mode 0: half the span
    EXPECT_EQ(o.sourceHeight, HeightFor(30, 1800, 180));
}

TEST_F(QuickTimeSaveParametersTest, EndingParametersBecomeTheDefaultsAndGiveTheirSizesToPages)
{
    CBitmapFileSaveArguments arguments;
    arguments.width = 2400;
    arguments.height = 600;
    {
        CQuickTimeFileSaveParameters parameters(arguments);
        parameters.GetOptions().viewWidth = 640;
        CTemplateVariables variables;
        parameters.SetTemplateVariables(variables);
        EXPECT_EQ(variables.Get("movViewWidth"), "640");
        EXPECT_EQ(variables.Get("movViewHeight"), "300");
        EXPECT_EQ(variables.Get("movImageWidth"), "2400");
        EXPECT_EQ(variables.Get("movImageHeight"), std::to_string(parameters.GetOptions().sourceHeight));
    }
    EXPECT_EQ(CQuickTimeVROptions::GetDefaults().viewWidth, 640);
}

TEST_F(QuickTimeSaveParametersTest, CommandLineOptionsReplaceAllButWhatCameFromThePicture)
{
    const struct {
        const char* options;
        int32_t codec;
        double pan;
        double start;
        int32_t viewWidth;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"", 0, 360, 0, 400, 3600, HeightFor(45, 3600, 360)},
        {"-qtc:jpg -qtw:640 -qts:30", 2, 360, 30, 640, 3600, HeightFor(45, 3600, 360)},
        {"-qtiw:1200", 0, 360, 0, 400, 1200, HeightFor(45, 1200, 360)},
        // Half the picture's extent: its tilt is halved too.
        {"-qtiw:1200 -qtp:180 -qts:500", 0, 180, 180, 400, 1200, HeightFor(22.5, 1200, 180)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        CQuickTimeVROptions::RestoreBuiltInDefaults(); // the last case's blocks ended into them
        CStandardBitmapFileSaveArguments options;
        options.SetOutputFileName("/out/pano.mov");
        CError refused;
        ASSERT_TRUE(options.ParseOptions(c.options, refused)) << refused.GetErrorText();
        ASSERT_TRUE(options.NormalizeCompression());
        CBitmapFileSaveArguments arguments;
        arguments.width = 3600;
        arguments.height = 900;
        options.ApplyTo(arguments);
        EXPECT_STREQ(arguments.GetFormatName(), "mov");
        EXPECT_STREQ(arguments.GetCompressionName(), "default");
        const CQuickTimeVROptions& o = OptionsOf(arguments);
        EXPECT_EQ(o.codec, c.codec);
        EXPECT_EQ(o.panAngle, c.pan);
        EXPECT_EQ(o.startAngle, c.start);
        EXPECT_EQ(o.viewWidth, c.viewWidth);
        EXPECT_EQ(o.imageExtent, 360);
        EXPECT_DOUBLE_EQ(o.pictureTilt.upper, 45);
        EXPECT_EQ(o.sourceWidth, c.width);
        EXPECT_EQ(o.sourceHeight, c.height);
    }
}

TEST_F(QuickTimeSaveParametersTest, OtherFormatsGetNoMovieParameters)
{
    for (const char* format : {"-f:tif", "-f:Gallery:jpg", "-f:mov:jpg"}) {
        SCOPED_TRACE(format);
        CStandardBitmapFileSaveArguments options;
        options.SetOutputFileName("/out/pano.htm");
        CError refused;
        ASSERT_TRUE(options.ParseOptions(format, refused)) << refused.GetErrorText();
        CBitmapFileSaveArguments arguments;
        options.ApplyTo(arguments);
        EXPECT_EQ(arguments.GetFormatParameters(), nullptr);
    }
}

TEST_F(QuickTimeSaveParametersTest, APageTemplateOfMoviesGetsTheMovieOptions)
{
    CQuickTimeVROptions::RestoreBuiltInDefaults();
    CStandardBitmapFileSaveArguments options;
    options.SetOutputFileName("/out/pano.htm");
    options.ParseOption("f:HTML Quicktime:MOV");
    CError refused;
    ASSERT_TRUE(options.ParseOptions("-qtc:jpg -qtw:640", refused)) << refused.GetErrorText();
    CBitmapFileSaveArguments arguments;
    arguments.width = 3600;
    arguments.height = 900;
    options.ApplyTo(arguments);
    const CQuickTimeVROptions& o = OptionsOf(arguments);
    EXPECT_EQ(o.codec, 2);
    EXPECT_EQ(o.viewWidth, 640);
    EXPECT_EQ(o.sourceWidth, 3600);
}

TEST_F(QuickTimeSaveParametersTest, TheQtLibraryWritesMovFilesAndComesAfterPsd)
{
    const CBitmapFileFormat* format = BitmapIO::FindFormat("MOV");
    ASSERT_TRUE(format);
    EXPECT_STREQ(format->name, "mov");
    EXPECT_STREQ(format->defaultExtension, ".mov");
    EXPECT_EQ(format->usageMask, kUsageAll);
    EXPECT_EQ(format->openFilterId, 0u);
    ASSERT_EQ(format->GetCompressions().size(), 1u);
    EXPECT_STREQ(format->GetCompressions()[0].name, "default");
    EXPECT_EQ(format->GetCompressions()[0].colourTypes8, uint32_t(kColourTypeGrey));

    const LibraryList& libraries = GetRegistry().GetLibraries();
    ASSERT_GE(libraries.size(), 2u);
    EXPECT_STREQ(libraries[0]->GetName(), "MLPSD");
    EXPECT_STREQ(libraries[1]->GetName(), "QT");

    CBitmapFileSaveArguments arguments;
    arguments.SetFormatName("Mov");
    const CSmartPtr<CBitmapIOLibrary> library = FindLibraryForSave(arguments);
    ASSERT_TRUE(library);
    EXPECT_STREQ(library->GetName(), "QT");
}

TEST_F(QuickTimeSaveParametersTest, PreparingMakesParametersAndAsksTheInstalledEditor)
{
    CBitmapFileSaveArguments arguments;
    arguments.SetFormatName("mov");
    arguments.width = 2400;
    arguments.height = 600;
    // Without an editor the parameters pass.
    ASSERT_TRUE(BitmapIO::PrepareSaveParameters(arguments));
    const CSpecifiCBitmapFileSaveParameters* made = arguments.GetFormatParameters();
    EXPECT_EQ(OptionsOf(arguments).sourceWidth, 2400);

    int asked = 0;
    SetQuickTimeSaveParametersEditor([&](CBitmapFileSaveArguments& edited) {
        ++asked;
        EXPECT_EQ(edited.GetFormatParameters(), made);
        return false;
    });
    EXPECT_FALSE(BitmapIO::PrepareSaveParameters(arguments));
    EXPECT_EQ(asked, 1);
    SetQuickTimeSaveParametersEditor({});
    EXPECT_TRUE(BitmapIO::PrepareSaveParameters(arguments));

    // Making them again replaces them.
    GetQuickTimeLibrary()->MakeSaveParameters(arguments);
    EXPECT_NE(arguments.GetFormatParameters(), made);
}
