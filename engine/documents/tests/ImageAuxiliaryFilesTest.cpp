// An image reads and writes its auxiliary information through the installed document services.
#include "engine/documents/AuxiliaryImageInformationFile.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/documents/ImageAuxiliaryInformation.h"
#include "engine/project/ApplicationConfiguration.h"
#include "engine/project/ProjectFileServices.h"
#include "engine/project/tests/ImageTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vantor;
using namespace ProjectTesting;

namespace {

namespace fs = std::filesystem;

// Reads the tag as text up to its first zero byte, so the data must contain one. A missing tag
// gives an empty string, which a test sees as a failed comparison.
std::string TagText(const CTagMap& metadata, uint32_t id)
{
    const CTag* tag = metadata.GetTag(id);
    return tag ? std::string(static_cast<const char*>(tag->GetData())).c_str() : std::string();
}

// Covers -10 to 10 vertically; the tests vary the left and right edges only.
CSmartPtr<CAuxiliaryImageInformation> Extent(double left, double right)
{
    return MakeCounted<CAuxiliaryImageInformation>(CQuadrilateral::FromRect(left, -10, right, 10),
                                                   kAuxiliaryProjectionEquirectangular);
}

// With the document services installed while a test runs.
class ImageTest : public ImageTestFixture {
protected:
    void SetUp() override
    {
        ImageTestFixture::SetUp();
        Documents::InstallDocumentFileServices();
    }
    // Clears the services again so that they do not stay in place for a later test.
    void TearDown() override { SetProjectFileServices(nullptr); }
};

// The image keeps what it read at first use until a state with a cleared read mark is set. The
// test makes the file and the kept information differ, so each width tells where it came from: 30
// is the old reading, 40 the file on disk.
TEST_F(ImageTest, FileInformationIsReadWhenTheFileIsSetAndAgainAfterTheReadMarkIsCleared)
{
    const std::string path = WriteRawFile(Path("a.qvr"), *MakeGradient(30, 20), 300);
    CSmartPtr<CImage> image = ImageOfFile(path);
    CBitmapFileInformation information = image->GetFileInformation();
    EXPECT_EQ(information.width, 30);
    EXPECT_EQ(information.horizontalDpi, 300);
    EXPECT_EQ(image->GetAuxiliaryInformation(), nullptr);

    // A state handed back with its mark cleared reads the (now changed) file on the next use.
    WriteRawFile(path, *MakeGradient(40, 20), 150);
    CError written;
    ASSERT_TRUE(WriteAuxiliaryImageInformationFile(GetAuxiliaryImageInformationFileName(path), *Extent(0, 90), written));
    EXPECT_EQ(image->GetFileInformation().width, 30);
    CSmartPtr<CImage::CImageState> state = image->GetStateCopy();
    state->ClearFileInformationRead();
    image->SetState(state.Get());
    EXPECT_EQ(image->GetFileInformation().width, 40);
    ASSERT_NE(image->GetAuxiliaryInformation(), nullptr);
    // The right edge passed to Extent above, so the .xii file written after the first reading was
    // found.
    EXPECT_DOUBLE_EQ(image->GetAuxiliaryInformation()->GetQuadrilateral().topRight.x, 90);
}

// The source is 30 by 20 and turned by 90 degrees, so the width alone tells the two pictures
// apart: 30 is unturned, as expected in the file, and 20 is turned, as expected after reloading.
TEST_F(ImageTest, SavingATurnedImageWritesTheUnturnedPictureWithSaveMetadataAndFollowsTheFile)
{
    CSmartPtr<CImage> image = ImageOfFile(WriteRawFile(Path("a.qvr"), *MakeGradient(30, 20)));
    image->SetAuxiliaryInformation(Extent(-180, 180).Get());
    ASSERT_TRUE(project.SetSourceImageRotation(90));
    CError report;
    ASSERT_NE(image->GetBitmap(nullptr, report), nullptr);

    CBitmapFileSaveArguments arguments;
    image->GetSaveArguments(arguments);
    arguments.SetFormatName("qvr");
    arguments.fileName = Path("out.qvr");
    arguments.reload = true;
    // Starts as true so that the check after the save proves that SaveBitmap set it.
    bool keptFile = true;
    ASSERT_TRUE(image->SaveBitmap(nullptr, arguments, report, keptFile)) << report.GetErrorText();
    EXPECT_FALSE(keptFile);

    // The file holds the picture as the camera took it, with the program as its software and the
    // auxiliary information beside it.
    EXPECT_EQ(TagText(RawLibrary().savedMetadata, kTagSoftware), kProductTitle);
    EXPECT_NE(RawLibrary().savedMetadata.GetTag(kTagDateTime), nullptr);
    EXPECT_NE(RawLibrary().savedMetadata.GetTag(kTagExifMakerNote), nullptr);
    // Fits the extent set above, which runs from -180 to 180 and so spans 360 degrees.
    EXPECT_EQ(RawLibrary().savedUsage, kUsageEquirectangular360);
    EXPECT_TRUE(fs::exists(Path("out.qvr.xii")));
    CBitmapFileInformation written;
    CError ignored;
    ASSERT_TRUE(RawLibrary().GetFileInformation(Path("out.qvr"), written, ignored));
    EXPECT_EQ(written.width, 30);

    // The image now is that file, reloaded and turned as before.
    EXPECT_EQ(image->GetFilePath(), Path("out.qvr"));
    EXPECT_EQ(TagText(image->GetFileInformation().metadata, kTagSoftware), kProductTitle);
    CSmartPtr<CMultiResolutionBitmap> reloaded = image->GetBitmap(nullptr, report);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetWidth(), 20);
}

} // namespace
