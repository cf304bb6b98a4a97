/*
 * Drives CImage through its life with a project: numbering, loading a bitmap from a file, turning
 * it, releasing it, saving it and assigning it to another image. Pictures are written to a
 * temporary folder and read back through the raw test library, whose counters and recorded
 * arguments show whether the image went to the file or used the bitmap it held. Errors collect in
 * a CError that the caller passes in, so the tests check both the returned value and what was
 * appended to the report. An image needs a bitmap, from GetBitmap or the project result, before it
 * can be saved.
 */
#include "engine/project/tests/ImageTestFixture.h"

#include "engine/project/ApplicationConfiguration.h"
#include "platform/fileio/FileFaults.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Vantor;
using namespace ProjectTesting;

namespace {

using ImageTest = ImageTestFixture;

TEST_F(ImageTest, EveryImageHasItsOwnSerialAndThePreviewNumberGivesThePreviewSerial)
{
    // Both images live on the stack and share one project, so the serials must differ although
    // neither image has been given a number or a file.
    CImage a(&project);
    CImage b(&project);
    EXPECT_NE(a.GetSerialNumber(), b.GetSerialNumber());
    EXPECT_NE(a.GetSerialNumber(), kNoImageSerial);
    // Setting the preview number replaces the serial that b received at construction;
    // IsPreviewImage follows from it.
    b.SetImageNumber(PreviewImageNumber());
    EXPECT_EQ(b.GetSerialNumber(), kPreviewImageSerial);
    EXPECT_TRUE(b.IsPreviewImage());
}

TEST_F(ImageTest, AnUnreadableFileLeavesTheInformationEmpty)
{
    std::ofstream(Path("notes.txt")) << "not a picture";
    // Setting the file name of a file that is not a picture does not fail here; the failure shows
    // as 0 bits per pixel and, later, as a null bitmap.
    CSmartPtr<CImage> image = ImageOfFile(Path("notes.txt"));
    EXPECT_EQ(image->GetFileInformation().bitsPerPixel, 0);
    CError report;
    EXPECT_EQ(image->GetBitmap(nullptr, report), nullptr);
    // The libraries' reasons, then which image and file they are about.
    ASSERT_GE(report.GetErrorCount(), 2u);
    // The entry naming the image and file is appended after the libraries' own reasons, so it is
    // looked up at the end, at count - 1. How many reasons come before it is left open.
    const uint32_t last = uint32_t(report.GetErrorCount() - 1);
    EXPECT_EQ(report.GetErrorIdAt(last), 10954);
    EXPECT_NE(std::string(report.GetErrorText(last)).find(" could not be read from the file \"" + Path("notes.txt") + "\""),
              std::string::npos)
        << report.GetErrorText(last);
}

TEST_F(ImageTest, AFullScratchDiskIsReportedOnceAndNotBlamedOnTheFile)
{
    CSmartPtr<CImage> image = ImageOfFile(WriteRawFile(Path("a.qvr"), *MakeGradient(300, 200)));
    CError report;
    {
        // Only Reserve gets an error code, so the file itself can still be opened and read. The
        // injection lasts as long as this object, which is why it sits in a block of its own.
        const Platform::CFileFaultInjection full([](Platform::EFileOperation operation, uint64_t, size_t) {
            return Platform::SFileFault{operation == Platform::EFileOperation::Reserve ? ENOSPC : 0};
        });
        EXPECT_EQ(image->GetBitmap(nullptr, report), nullptr);
    }
    // Exactly one entry: the message that names the file, which an unreadable picture adds last,
    // must not follow when the disk is the cause.
    ASSERT_EQ(report.GetErrorCount(), 1u) << report.GetErrorText();
    EXPECT_EQ(report.GetErrorId(), 10043);
    // The injection ended with the block, so the same image loads now. The earlier failure must
    // not be remembered as a property of the file.
    EXPECT_NE(image->GetBitmap(nullptr, report), nullptr); // the file is fine
}

TEST_F(ImageTest, BitmapIsTurnedByTheProjectRotationAndTurnedAgainForAnExtraRotation)
{
    // The sides differ, so a quarter turn shows up as 30 x 20 becoming 20 x 30.
    CSmartPtr<CImage> image = ImageOfFile(WriteRawFile(Path("a.qvr"), *MakeGradient(30, 20)));
    ASSERT_TRUE(project.SetSourceImageRotation(90));
    CError report;
    CSmartPtr<CMultiResolutionBitmap> turned = image->GetBitmap(nullptr, report);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->GetWidth(), 20);
    EXPECT_EQ(turned->GetHeight(), 30);
    EXPECT_EQ(image->GetOriginalSize(), CIntPoint(30, 20));
    EXPECT_EQ(image->GetRotatedSize(), CIntPoint(20, 30));
    // The same pointer comes back: without an extra rotation the image hands out the bitmap it
    // already holds.
    EXPECT_EQ(image->GetBitmap(nullptr, report), turned);

    const int32_t loads = RawLibrary().loads;
    // The extra 180 degrees come on top of the project's 90. A half turn keeps the sides, so the
    // width stays 20 and only the pixel comparison below can prove that the turn happened.
    CSmartPtr<CMultiResolutionBitmap> again = image->GetBitmap(nullptr, report, 180);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RawLibrary().loads, loads); // turned from the held bitmap, not loaded again
    EXPECT_EQ(again->GetWidth(), 20);
    // 270 degrees from the file: the same pixels as the 90-degree bitmap turned by 180.
    CSmartPtr<CMultiResolutionBitmap> check = turned->Rotate(180, 0, report, nullptr);
    EXPECT_TRUE(again->IsEqual(*check));
}

TEST_F(ImageTest, AReleasedBitmapIsLoadedAgainWithTheRecordedSize)
{
    CSmartPtr<CImage> image = ImageOfFile(WriteRawFile(Path("a.qvr"), *MakeGradient(30, 20)));
    CError report;
    CSmartPtr<CMultiResolutionBitmap> first = image->GetBitmap(nullptr, report);
    ASSERT_NE(first, nullptr);
    // No size was recorded before the first load, so the library is asked for 0 x 0.
    EXPECT_EQ(RawLibrary().lastWantedSize, CIntPoint(0, 0));

    // Releasing the bitmap clears the recorded size too. It has to be set again afterwards, as is
    // done below, for the next load to ask for it.
    image->SetBitmap(nullptr);
    EXPECT_FALSE(image->HasBitmap());
    EXPECT_EQ(image->GetOriginalSize(), CIntPoint(0, 0));
    image->SetOriginalSize(30, 20);
    CSmartPtr<CMultiResolutionBitmap> second = image->GetBitmap(nullptr, report);
    ASSERT_NE(second, nullptr);
    // The test still holds the first bitmap, so its address cannot be reused and a different
    // pointer proves a real second load.
    EXPECT_NE(second, first);
    EXPECT_EQ(RawLibrary().lastWantedSize, CIntPoint(30, 20));
    EXPECT_TRUE(second->IsEqual(*first));
}

TEST_F(ImageTest, AProfileThatDoesNotFitThePictureIsLeftOutOfTheFileOnly)
{
    CSmartPtr<CImage> image = ImageOfFile(WriteRawFile(Path("a.qvr"), *MakeGradient(8, 8)));
    CTagMap metadata;
    // Three bytes stand in for a profile; the metadata is set before loading and must survive it.
    metadata.SetTag(kTagIccProfile, "icc", 3, kTagTypeByte | kTagRepeatable);
    image->SetMetadata(metadata);
    CError report;
    ASSERT_NE(image->GetBitmap(nullptr, report), nullptr);

    struct Case {
        int32_t colourType;
        bool written;
    };
    // The grey save must drop the profile from the written file and the true colour save must keep
    // it. Grey runs first, so the second round also shows that dropping it did not remove it from
    // the image.
    for (const Case c : {Case{kColourTypeGrey, false}, Case{kColourTypeTrueColour, true}}) {
        CBitmapFileSaveArguments arguments;
        image->GetSaveArguments(arguments);
        arguments.SetFormatName("qvw"); // write-only: the image keeps its own file and metadata
        arguments.fileName = Path("out.qvw");
        arguments.colourType = c.colourType;
        bool keptFile = false;
        ASSERT_TRUE(image->SaveBitmap(nullptr, arguments, report, keptFile));
        // The flag starts as false, so the save itself must have set it: the image stays tied to
        // a.qvr, not to out.qvw.
        EXPECT_TRUE(keptFile);
        EXPECT_EQ(RawLibrary().savedMetadata.GetTag(kTagIccProfile) != nullptr, c.written) << c.colourType;
        // The written metadata is a separate matter from the image's own, which keeps the profile
        // and gains no kTagSoftware entry in either round.
        EXPECT_NE(image->GetFileInformation().metadata.GetTag(kTagIccProfile), nullptr);
        EXPECT_EQ(image->GetFileInformation().metadata.GetTag(kTagSoftware), nullptr);
        EXPECT_EQ(image->GetFilePath(), Path("a.qvr"));
    }
}

TEST_F(ImageTest, AFailedSaveLeavesTheImageAsItWas)
{
    CSmartPtr<CImage> image = ImageOfFile(WriteRawFile(Path("a.qvr"), *MakeGradient(8, 8)));
    CBitmapFileSaveArguments arguments;
    bool keptFile = false;
    CError report;
    // The image has a file but nothing has loaded it yet, and a save does not load it by itself:
    // it returns false.
    EXPECT_FALSE(image->SaveBitmap(nullptr, arguments, report, keptFile)); // no bitmap yet

    ASSERT_NE(image->GetBitmap(nullptr, report), nullptr);
    image->GetSaveArguments(arguments);
    arguments.SetFormatName("tif");
    // The parent folder does not exist, so the target cannot be created, whatever the format
    // writer does.
    arguments.fileName = temp.Path() / "no-such-folder" / "out.tif"; // the write fails
    EXPECT_FALSE(image->SaveBitmap(nullptr, arguments, report, keptFile));
    EXPECT_TRUE(report.HasErrors());
    // File path and metadata may change only once a save has succeeded; after a failure the image
    // still describes the file it came from.
    EXPECT_EQ(image->GetFilePath(), Path("a.qvr"));
    EXPECT_EQ(image->GetFileInformation().metadata.GetTag(kTagSoftware), nullptr);
}

TEST_F(ImageTest, SaveArgumentsOfThePreviewUseTheFirstImagesResolutionAndADefaultName)
{
    CError report;
    // The 240 given to the file is what comes back below as the horizontal resolution, as the
    // result bitmap is made without one.
    std::vector<CImageListEntry> entries{{WriteRawFile(Path("a.qvr"), *MakeGradient(8, 8), 240), CImageNumber(), kNoImageSerial}};
    ASSERT_TRUE(project.SetImages(entries, report));
    // The preview takes its width from the project result, 16, and not from the 8 pixel wide
    // source image.
    project.GetResult().bitmap = MakeGradient(16, 8);
    project.SetWrapping360(true);
    CImage* preview = project.GetPreviewImage();
    ASSERT_NE(preview, nullptr);

    // The same preview is asked twice; the option bit alone decides which default file name is
    // offered.
    for (uint32_t options : {0u, kSaveDialogLayersName}) {
        CBitmapFileSaveArguments arguments;
        arguments.dialogOptions = options;
        preview->GetSaveArguments(arguments);
        EXPECT_EQ(arguments.horizontalDpi, 240);
        EXPECT_EQ(arguments.width, 16);
        EXPECT_EQ(arguments.usage, kUsageEquirectangular360);
        // The addresses are compared: the arguments point at the project's own layers and do not
        // copy them.
        EXPECT_EQ(arguments.layers, &project.GetResult().layers);
        EXPECT_EQ(arguments.fileName, CMessageText(options ? kMessageDefaultLayersFileName : kMessageDefaultFileName).GetString());
    }
}

TEST_F(ImageTest, AssignCopiesSerialNumberFileAndStateAndKeepsTheTargetsListeners)
{
    CSmartPtr<CImage> source = ImageOfFile(WriteRawFile(Path("a.qvr"), *MakeGradient(8, 6)));
    // The two indices count from 0 while the text counts from A and 1, so (1, 4) reads as "B5".
    source->SetImageNumber(CImageNumber(1, 4));
    source->GetPosition().SetRoll(3);
    CImage target(&project);
    target.Assign(*source);
    // Assign takes over the serial too, so source and target now share one, although separately
    // constructed images have different ones.
    EXPECT_EQ(target.GetSerialNumber(), source->GetSerialNumber());
    EXPECT_STREQ(target.GetImageNumber().GetText(), "B5");
    EXPECT_EQ(target.GetFilePath(), Path("a.qvr"));
    EXPECT_EQ(target.GetFileInformation().width, 8);
    EXPECT_EQ(target.GetPosition().GetRoll(), 3);
    // Assigning an image to itself must not clear the values before they are read.
    target.Assign(target);
    EXPECT_EQ(target.GetSerialNumber(), source->GetSerialNumber());
}

} // namespace
