// Image windows: the document's window, markers, the save question and saving, revert and
// resize, the refinement of a dropped marker, the marker icons, the large-image warnings.
#include "ImageWindowTesting.h"

#include "app/desktop/ImageDocSave.h"
#include "app/desktop/MarkerIcons.h"
#include "app/dialogs/SaveImageAsAnswers.h"
#include "app/dialogs/SaveImageAsDialog.h"
#include "app/services/OptOutMessageBox.h"
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Messages.h"
#include "engine/project/ProjectType.h"

#include "app/widgets/BitmapResources.h"

#include <QFile>
#include <QPrinter>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace {

using namespace ImageWindowTesting;
using Vantor::CDoublePoint;

// Loads a message by its id, so expected captions follow the message texts and are not repeated
// here.
QString Message(int32_t id)
{
    std::string text;
    Vantor::LoadMessage(text, id);
    return QString::fromStdString(text);
}

// The captions of the recorded dialogs but the save question (the opt-out boxes show their caption
// as title).
std::vector<QString> DialogCaptions(const CRecordingUserInterface& ui)
{
    std::vector<QString> captions;
    // Plain message boxes are not dialogs in the records and drop out as well, so the save
    // question and failure reports do not count as warnings.
    for (const auto& record : ui.records)
        if (record.dialog && record.dialogClass != QLatin1String("CSaveImageAsDialog")) captions.push_back(record.box.caption);
    return captions;
}

// Zero means the warning is still shown and one that it has been switched off. The setting lies in
// the shared configuration, so a test that counts on a warning clears it first.
void ClearOptOut(const char* name)
{
    Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, kOptOutSection, name, 0);
}

class ImageWindowTest : public CImageWindowFixture {};

TEST_F(ImageWindowTest, AWindowShowsItsImageWithTheFlagsAsMarkersCountedFromTheTop)
{
    Vantor::CImage* image = AddImage(320, 240);
    AddFlag(*image, 1, {100, 40}, 0);
    AddFlag(*image, 2, {250, 200}, 1001);
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    QMdiSubWindow* window = document->GetFrameWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("image1.png"))) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().contains(document->GetFirstView()->GetZoomText()));

    const CImageView* view = document->GetFirstView();
    ASSERT_EQ(view->GetMarkers().size(), 2u);
    // Flag positions count y from the bottom and markers from the top, so in an image 240 high a
    // flag at y 40 has its marker at 240 - 40 = 200.
    EXPECT_EQ(view->GetMarkerPositions()[0], (CDoublePoint{100, 200}));
    EXPECT_EQ(view->GetMarkerPositions()[1], (CDoublePoint{250, 40}));
    // The pointers are compared: the view shows the image's own bitmap and not a copy.
    EXPECT_EQ(view->GetBitmap(), image->GetBitmap(nullptr, *std::make_unique<Vantor::CError>()).Get());

    // The window routes through its view, document and itself.
    auto* child = dynamic_cast<IChildFrame*>(window);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetCommandChain().size(), 3u);
    windows.imageWindowActive = true;
    EXPECT_TRUE(frame->Router().Update(kCommandZoomIn).enabled);
    // The window is active, but it shows a source image; cropping belongs to the result, as the
    // test with the unsaved result shows.
    EXPECT_FALSE(frame->Router().Update(kCommandCropResult).enabled);
}

TEST_F(ImageWindowTest, MarkerIconsFollowTheTables)
{
    struct Case {
        int32_t number;
        bool highlighted;
        int32_t id;
    };
    // Numbers 0 to 13 and 1000 to 1026 have icons of their own. Those next to the ranges, such as
    // 14 and 1027, and a negative number all fall back to icon 165, highlighted or not.
    const Case cases[] = {{0, false, 223}, {0, true, 179},  {13, false, 183},  {13, true, 175},
                          {14, false, 165}, {999, false, 165}, {1000, false, 117}, {1000, true, 193},
                          {1026, false, 210}, {1027, false, 165}, {2999, true, 165}, {3000, false, 165},
                          {-1, false, 165}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GetMarkerIconId(c.number, c.highlighted), c.id);
        const QPixmap icon = LoadMarkerIcon(c.number, c.highlighted);
        // The fallback has to be a loadable icon of the same size, too.
        EXPECT_EQ(icon.size(), QSize(32, 32));
    }
}

TEST_F(ImageWindowTest, TheRefinementMarginGrowsAsTheZoomShrinks)
{
    // A limit belongs to the smaller margin: 0.75 still gives 10 and 0.74 gives 14, 0.5 gives 14
    // and 0.49 gives 24. From below 0.15 on the margin stays at 50.
    const std::pair<double, int32_t> cases[] = {{2.0, 10}, {0.75, 10}, {0.74, 14}, {0.5, 14}, {0.49, 24},
                                                 {0.25, 24}, {0.2, 30}, {0.15, 35}, {0.14, 50}, {0.01, 50}};
    for (const auto& [zoom, margin] : cases) EXPECT_EQ(CImageView::RefinementMargin(zoom), margin) << zoom;
}

TEST_F(ImageWindowTest, ADroppedMarkerIsRefinedByTheSameFlagInAnotherOpenImage)
{
    Vantor::CImage* first = AddImage(320, 240);
    Vantor::CImage* second = AddImage(320, 240);
    AddFlag(*first, 1, {150, 120});
    // Dropped 5 pixels right of and 4 below the position of flag 1 in the first image, so the
    // right place lies within the margin of 10.
    Vantor::CFlagLocation* dropped = AddFlag(*second, 1, {155, 116});
    // The first image needs an open window: refinement takes its reference from the open windows,
    // as the end of the test shows.
    ASSERT_NE(OpenWindow(first), nullptr);
    CImageDoc* document = OpenWindow(second);
    ASSERT_NE(document, nullptr);
    CImageView* view = document->GetFirstView();
    // The zoom is set before the marker is adjusted because the margin is derived from it.
    view->SetZoom(1.0, true); // a margin of 10 pixels

    ASSERT_TRUE(view->AdjustDroppedMarker(0));
    EXPECT_NEAR(dropped->GetX(), 150, 0.5);
    EXPECT_NEAR(dropped->GetY(), 120, 0.5);
    EXPECT_NEAR(view->GetMarkerPositions()[0].y, 240 - dropped->GetY(), 1e-9);

    // The search stays within the margin of the drop: at zoom 0.5, 14 pixels.
    view->SetZoom(0.5, true);
    // 30 pixels from the matching place and so out of reach at a margin of 14. Only the distance
    // moved is checked here, not whether a match was found; the extra half pixel allows for a
    // fractional result.
    dropped->SetPosition({180, 120}, Vantor::kFlagLocationShown);
    // The position was set on the flag behind the view's back, so the view's markers must be
    // rebuilt before one is adjusted by its index.
    view->RebuildMarkers();
    view->AdjustDroppedMarker(0);
    EXPECT_LE(std::abs(dropped->GetX() - 180), 14.5);
    EXPECT_LE(std::abs(dropped->GetY() - 120), 14.5);
    // 14 pixels off in x and 10 in y: just at the edge of the margin, and still found.
    dropped->SetPosition({164, 110}, Vantor::kFlagLocationShown);
    view->RebuildMarkers();
    ASSERT_TRUE(view->AdjustDroppedMarker(0));
    EXPECT_NEAR(dropped->GetX(), 150, 0.5);
    EXPECT_NEAR(dropped->GetY(), 120, 0.5);

    // Without the flag set in another open window nothing changes.
    windows.open.clear();
    EXPECT_FALSE(view->AdjustDroppedMarker(0));
}

TEST_F(ImageWindowTest, DragStartNamesTheFlagAndCtrlTurnsTheRefinementOnForOneDrop)
{
    Vantor::CImage* image = AddImage(320, 240);
    Vantor::CFlagLocation* location = AddFlag(*image, 3, {100, 140});
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    CImageView* view = document->GetFirstView();
    view->SetZoom(1.0, true);
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    // The mode is application-wide, so it is set to a known state first; Ctrl then turns it on for
    // this one drag.
    application.SetMarkerDropMode(false);

    // The press has to hit the marker, so its hot spot is worked out in image coordinates and
    // turned into viewport pixels.
    const QPoint hotSpot = view->ImageToClient(view->GetMarkerRect(0).topLeft() + BitmapViewerGeometry::kMarkerHotSpot);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, hotSpot);
    // The flag is named on the press already, before the mouse has moved.
    EXPECT_EQ(windows.currentKey, location->GetFlag()->GetKey());
    QTest::mouseMove(view->viewport(), hotSpot + QPoint(12, 8));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, hotSpot + QPoint(12, 8));
    // Moved by the drag (no other window: the refinement changes nothing), the mode back off.
    EXPECT_NEAR(location->GetX(), 112, 1.0);
    // The pointer moved 12 right and 8 down at zoom 1. As flags count y from the bottom, down
    // lowers it: 140 - 8 = 132. The tolerance allows for rounding between pixels and image points.
    EXPECT_NEAR(location->GetY(), 132, 1.0);
    EXPECT_FALSE(application.GetMarkerDropMode());
    // Moving a marker changes the project and not the picture, so it is the project's document
    // that is marked.
    EXPECT_TRUE(documents.front()->modified);
}

TEST_F(ImageWindowTest, LargeImagesWarnOnFatVolumesAndOutsideTiffWhenAsked)
{
    struct Case {
        const char* what;
        int64_t width, height;
        const char* format;
        const char* fileSystem;
        bool nonTiffWarningOn;
        std::vector<QString> captions;
    };
    const QString fat = Message(kMessageFatTooLargeCaption), nonTiff = Message(kMessageLargeNonTiffCaption);
    // The file system name is compared as a whole and in any case: fat warns, exFAT does not,
    // though it contains the letters. The format name is matched in any case too, so TIF counts as
    // TIFF. The two warnings are independent, and the FAT one comes first.
    const Case cases[] = {
        {"23200 squared on FAT", 23200, 23200, "tif", "FAT", false, {fat}},
        {"23200 squared on fat (any case)", 23200, 23200, "tif", "fat", false, {fat}},
        {"23200 squared on exFAT", 23200, 23200, "tif", "exFAT", false, {}},
        {"23200 squared on ext4", 23200, 23200, "tif", "ext4", false, {}},
        {"a small image on FAT", 1000, 1000, "tif", "FAT", false, {}},
        {"wide JPEG, warning off by default", 16383, 100, "jpg", "ext4", false, {}},
        {"wide JPEG, warning turned on", 16383, 100, "jpg", "ext4", true, {nonTiff}},
        {"tall TIFF, warning turned on", 100, 20000, "TIF", "ext4", true, {}},
        {"both", 23200, 23200, "png", "FAT", true, {fat, nonTiff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set afresh for each case, since an earlier case may have left the other value behind.
        ClearOptOut(kOptOutFatWarning);
        Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, kOptOutSection, kOptOutLargeNonTiff,
                                            c.nonTiffWarningOn ? 0 : 1);
        ui.records.clear();
        std::vector<std::filesystem::path> asked;
        // Answers in place of the real volume and notes which paths were asked about.
        WarnAboutLargeImage(c.width, c.height, c.format, folder / "out.tif", [&](const std::filesystem::path& path) {
            asked.push_back(path);
            return std::string(c.fileSystem);
        });
        EXPECT_EQ(DialogCaptions(ui), c.captions);
        // The question is about the folder and not the file, which need not exist yet. A case in
        // which nothing was asked passes here.
        for (const auto& path : asked) EXPECT_EQ(path, folder.Path()); // the volume of the folder
    }
    ClearOptOut(kOptOutLargeNonTiff);
}

TEST_F(ImageWindowTest, SavingIntoAReadableFormatShowsTheSavedFile)
{
    Vantor::CImage* image = AddImage(64, 48);
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    // Makes a change first, so that the save has a modified state to clear.
    document->Sharpen(200, nullptr);
    ASSERT_TRUE(document->IsModified());
    const std::filesystem::path target = folder / "saved.tif";
    ui.dialogAnswers.push_back(SaveImageAsFile(QString::fromStdString(target.string())));
    std::vector<std::string> systems;
    // A fixed answer keeps the machine's own volume from adding a FAT warning.
    document->SetFileSystemQuery([&](const std::filesystem::path& path) {
        systems.push_back(path.string());
        return std::string("ext4");
    });

    ASSERT_TRUE(document->SaveImageAs(0));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(document->IsModified());
    // The image now refers to the saved file; title, image folder and project follow from that.
    EXPECT_EQ(image->GetFilePath(), target.string());
    EXPECT_TRUE(document->GetFrameWindow()->windowTitle().contains(QStringLiteral("saved.tif")));
    EXPECT_EQ(Vantor::CApplication::GetInstance().GetConfiguration().GetImageDirectory(), folder.Path().string());
    EXPECT_TRUE(documents.front()->modified); // the project points at the new file
    EXPECT_TRUE(DialogCaptions(ui).empty());
}

TEST_F(ImageWindowTest, AFormatThatCannotBeReadBackWarnsAndKeepsTheWindowOnItsImage)
{
    // Cleared because the warning about an unreadable format can be switched off, and this test
    // counts on it.
    ClearOptOut(kOptOutUnreadable);
    Vantor::CImage* image = AddImage(64, 48);
    const std::string original = image->GetFilePath();
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    document->Sharpen(200, nullptr);
    // The layered formats are offered for results of several layers only: saved without the question.
    const std::filesystem::path target = folder / "saved.psb";
    // Starts from the image's own arguments, so that what is not overwritten below suits its
    // bitmap.
    Vantor::CBitmapFileSaveArguments arguments;
    image->GetSaveArguments(arguments);
    arguments.fileName = target.string();
    arguments.SetFormatName("psb-ml");
    arguments.SetCompressionName("none");

    ASSERT_TRUE(document->SaveImage(nullptr, arguments)) << ui.Texts().size();
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(DialogCaptions(ui), std::vector<QString>{Message(kMessageSavedUnreadableCaption)});
    // The file was written but cannot be loaded again, so it does not take the image's place: the
    // path stays and the changes still count as unsaved.
    EXPECT_EQ(image->GetFilePath(), original);
    EXPECT_TRUE(document->IsModified());
    EXPECT_NE(document->GetFrameWindow(), nullptr);
}

TEST_F(ImageWindowTest, TheSaveQuestionKeepsTheWindowWhenTheSaveIsCancelledOrFails)
{
    Vantor::CImage* image = AddImage(64, 48);
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    document->Sharpen(200, nullptr);
    // Turns null if the window is deleted, so the later checks on it show that it survived.
    QPointer<QMdiSubWindow> window = document->GetFrameWindow();

    // Yes, then the file question cancelled.
    ui.answers = {kAnswerYes};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window);
    EXPECT_TRUE(document->IsModified());
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_TRUE(ui.records[0].box.text.contains(QStringLiteral("image1.png")));
    EXPECT_EQ(ui.records[1].dialogClass, QStringLiteral("CSaveImageAsDialog"));

    // Yes, then a save that fails (no such folder): the report, and the window stays.
    ui.answers = {kAnswerYes};
    // The folder does not exist, so the dialog is accepted and the writing fails afterwards.
    ui.dialogAnswers.push_back(SaveImageAsFile(QString::fromStdString((folder / "missing" / "out.tif").string())));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window);
    EXPECT_TRUE(document->IsModified());

    // Cancel keeps it too; No closes it and the image is as before.
    ui.answers = {kAnswerCancel};
    EXPECT_FALSE(window->close());
    ui.answers = {kAnswerNo};
    EXPECT_TRUE(window->close());
    // Three closes were refused and one went through; the window list heard of that one alone.
    EXPECT_EQ(windows.removed, 1);
    EXPECT_TRUE(imageTemplate->GetDocuments().empty());
}

TEST_F(ImageWindowTest, NoOnAnUnsavedResultRemovesItFromTheProject)
{
    Vantor::CImage* preview = project->CreatePreviewImage();
    preview->SetBitmap(BitmapFromImage(Texture(80, 60)).Get());
    // The second argument opens the image as a result, which brings the unsaved mark in the title
    // and the crop command.
    CImageDoc* document = OpenWindow(preview, true);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetFrameWindow()->windowTitle().contains(QStringLiteral("(unsaved)")));
    // Without changes there would be no question to answer with No.
    document->SetModifiedFlag(true);
    EXPECT_TRUE(frame->Router().Update(kCommandCropResult).handled);

    ui.answers = {kAnswerNo};
    ASSERT_TRUE(document->GetFrameWindow()->close());
    // A result that was not saved has no file to return to, so No takes the image itself out of
    // the project. For a source image the same answer only closes the window.
    EXPECT_EQ(project->GetExistingPreviewImage(), nullptr);
    EXPECT_TRUE(imageTemplate->GetDocuments().empty());
}

TEST_F(ImageWindowTest, AColourResultSavedWithTheDialogsDefaultsReloadsInColour)
{
    // The dialog remembers choices from one use to the next; a format or depth left by an earlier
    // test would hide the defaults checked here.
    CSaveImageAsDialog::ForgetRememberedChoices();
    Vantor::CApplication::GetInstance().GetConfiguration().SetImageDirectory(folder.Path().string());
    Vantor::CImage* preview = project->CreatePreviewImage();
    preview->SetBitmap(BitmapFromImage(Texture(80, 60)).Get());
    CImageDoc* document = OpenWindow(preview, true);
    ASSERT_NE(document, nullptr);
    // Filled by the prepared answer with the folder and name the dialog offered before the answer
    // chose the target.
    std::vector<SFileDialogSeen> seen;
    const std::filesystem::path target = folder / "result.tif";
    ui.dialogAnswers.push_back(SaveImageAsFile(QString::fromStdString(target.string()), &seen));

    ASSERT_TRUE(document->SaveImageAs(0));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].folder.toStdString(), folder.Path().string()); // the image folder
    EXPECT_TRUE(seen[0].name.endsWith(QStringLiteral(".tif"))) << seen[0].name.toStdString();
    // The file itself is inspected first and the reloaded bitmap after it, so a loss of colour can
    // be placed in the writing or the reading.
    Vantor::CBitmapFileInformation information;
    ASSERT_TRUE(Vantor::BitmapIO::TryGetFileInformation(target.string(), information));
    EXPECT_FALSE(information.grey);
    EXPECT_EQ(information.channelCount, 3);
    ASSERT_NE(document->GetBitmap(), nullptr);
    EXPECT_FALSE(Vantor::IsGrayPixelKind(document->GetBitmap()->GetPixelKind()));
}

TEST_F(ImageWindowTest, AResultIsOfferedUnderTheProjectsNameAtItsOwnDepthWhereTheLastResultWent)
{
    Vantor::CApplicationConfiguration& configuration = Vantor::CApplication::GetInstance().GetConfiguration();
    const std::filesystem::path results = folder / "results";
    const std::filesystem::path photos = folder / "photos";
    std::filesystem::create_directories(results);
    std::filesystem::create_directories(photos);
    // The offered name comes from the project file's name without its extension, which is replaced
    // by the format's.
    project->SetProjectPath((folder / "coast walk.xqv").string());
    // No result folder is remembered at the start, so the first round has to fall back on the
    // image folder.
    configuration.GetStore().DeleteValue(Vantor::kConfigCurrentUser, Vantor::kFolderSelectionKey, "ResultDirectory");
    const struct {
        Vantor::PixelKind kind;
        bool sixteenBits;
        // The expected depths are three colour channels of 8 or 16 bits, 24 and 48: the fourth
        // channel of these pixel kinds is not in the file.
        int32_t bitsPerPixel;
    } cases[] = {{Vantor::kPixelRGBA8, false, 24}, {Vantor::kPixelRGBA16, true, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CSaveImageAsDialog::ForgetRememberedChoices();
        // Set again in each round, since saving also moves the image folder. In the second round
        // it points to photos while the dialog must open in results, so the two sources cannot be
        // confused.
        configuration.SetImageDirectory(photos.string()); // where the last photographs came from
        Vantor::CError errors;
        Vantor::CImage* preview = project->CreatePreviewImage();
        preview->SetBitmap(BitmapFromImage(Texture(80, 60))->ConvertPixelKind(c.kind, 0, errors, nullptr).Get());
        CImageDoc* document = OpenWindow(preview, true);
        ASSERT_NE(document, nullptr);
        std::vector<SFileDialogSeen> seen;
        // Starts as the opposite of what is expected, so the check below fails if the answer does
        // not run.
        bool offeredSixteenBits = !c.sixteenBits;
        // Reads the depth from the dialog's arguments while it is open, then passes the dialog on
        // to the usual answer.
        ui.dialogAnswers.push_back([&](QDialog& dialog) {
            offeredSixteenBits = dynamic_cast<CSaveImageAsDialog&>(dialog).GetArguments().sixteenBits;
            return SaveImageAsFile(QString::fromStdString((results / "coast walk.tif").string()), &seen)(dialog);
        });

        ASSERT_TRUE(document->SaveImageAs(0));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].name, QStringLiteral("coast walk.tif"));
        EXPECT_EQ(offeredSixteenBits, c.sixteenBits);
        Vantor::CBitmapFileInformation information;
        ASSERT_TRUE(Vantor::BitmapIO::TryGetFileInformation((results / "coast walk.tif").string(), information));
        EXPECT_EQ(information.bitsPerPixel, c.bitsPerPixel);
        // The first result starts in the image folder; the next where the first went.
        EXPECT_EQ(seen[0].folder.toStdString(), (c.kind == Vantor::kPixelRGBA8 ? photos : results).string());
        // The window goes before the image it shows, and the image goes so that the next round
        // starts with a new result.
        document->DestroyWindow();
        project->RemoveImage(Vantor::kPreviewImageSerial);
    }
}

TEST_F(ImageWindowTest, RevertingTwiceScalesTheFlagsBackOnce)
{
    Vantor::CImage* image = AddImage(320, 240);
    Vantor::CFlagLocation* location = AddFlag(*image, 1, {100, 60});
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    // Kept to compare identity: the revert must bring back this very bitmap, not one scaled up
    // again.
    const Vantor::CMultiResolutionBitmap* original = document->GetBitmap().Get();

    Vantor::CProgressNotifier notifier(nullptr, nullptr, "");
    // Half size takes the flag from (100, 60) to (50, 30) and leaves the document with a state to
    // go back to.
    ASSERT_TRUE(document->Resize(0.5, &notifier));
    EXPECT_EQ(location->GetPosition(), (CDoublePoint{50, 30}));
    EXPECT_EQ(document->GetBitmap()->GetWidth(), 160);

    // No at the image's question, Cancel at the project's (its flags come back), No again.
    ui.answers = {kAnswerNo};
    const std::vector<bool> noted{true};
    // No reverts the image but leaves the window open, as closing is a separate step.
    ASSERT_TRUE(document->AskSaveModified(0, nullptr));
    EXPECT_EQ(location->GetPosition(), (CDoublePoint{100, 60}));
    // Puts the modified mark back, as happens when the project's question is cancelled after the
    // image's was answered; the second question would not come up otherwise.
    document->SetModifiedFlag(noted[0]);
    ui.answers = {kAnswerNo};
    ASSERT_TRUE(document->AskSaveModified(0, nullptr));
    // Scaling back a second time would give (200, 120). It does not happen because the first
    // revert reset the scale to 1 and dropped the saved state.
    EXPECT_EQ(location->GetPosition(), (CDoublePoint{100, 60}));
    EXPECT_EQ(document->GetScale(), 1.0);
    EXPECT_EQ(document->GetStateCopy(), nullptr);
    EXPECT_EQ(document->GetBitmap().Get(), original);
    EXPECT_EQ(document->GetFirstView()->GetBitmap(), original);
}

TEST_F(ImageWindowTest, SharpeningWorksOnAPrivateCopyThatNoGivesUp)
{
    Vantor::CImage* image = AddImage(64, 48);
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    // A counted reference, so the original stays alive and its address cannot be reused while
    // pointers are compared.
    const Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> original = document->GetBitmap();

    document->GetFirstView()->SharpenImage(300);
    Vantor::CMultiResolutionBitmap* sharpened = document->GetBitmap().Get();
    ASSERT_NE(sharpened, original.Get());
    ASSERT_NE(document->GetStateCopy(), nullptr);
    // The first change sets the original aside in the state copy and works on a new bitmap, so the
    // original's pixels stay untouched.
    EXPECT_EQ(document->GetStateCopy()->bitmap.Get(), original.Get());
    EXPECT_FALSE(sharpened->IsEqual(*original));
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(document->GetFrameWindow()->windowTitle().contains(QStringLiteral("image1.png*")));
    // Softening works on the copy already made.
    document->GetFirstView()->SharpenImage(-300);
    // The same pointer as after sharpening: a second copy would cost memory and could push the
    // original out of the saved state.
    EXPECT_EQ(document->GetBitmap().Get(), sharpened);

    ui.answers = {kAnswerNo};
    ASSERT_TRUE(document->AskSaveModified(0, nullptr));
    Vantor::CError errors;
    // After No the image, and not just its window, is back on the original bitmap.
    EXPECT_EQ(image->GetBitmap(nullptr, errors).Get(), original.Get());
    EXPECT_EQ(document->GetFirstView()->GetBitmap(), original.Get());
}

TEST_F(ImageWindowTest, ResizingTheResultScalesItsFlagsOnce)
{
    Vantor::CImage* image = AddImage(320, 240);
    Vantor::CFlagLocation* location = AddFlag(*image, 1, {100, 60});
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    CImageView* view = document->GetFirstView();

    // Only the width is given; the factor 160 / 320 = 0.5 also applies to the height and the
    // flags.
    ASSERT_TRUE(view->ApplyImageSize(160));
    EXPECT_EQ(location->GetPosition(), (CDoublePoint{50, 30}));
    // The marker is worked out from the new height: 120 - 30 = 90. With the old height of 240 it
    // would land at 210, outside the image.
    EXPECT_EQ(view->GetMarkerPositions()[0], (CDoublePoint{50, 90}));
    EXPECT_EQ(image->GetBitmap(nullptr, *std::make_unique<Vantor::CError>())->GetWidth(), 160);
    // The project's document is told once; a second hint could mean that the flags were handled
    // twice.
    EXPECT_EQ(documents.front()->CountHints(kHintImageWindows), 1);
    EXPECT_FALSE(view->ApplyImageSize(160)); // the same width changes nothing
}

TEST_F(ImageWindowTest, TheResultsCropFollowsTheResultsSizeAndComesBackWithIt)
{
    Vantor::CImage* preview = project->CreatePreviewImage();
    preview->SetBitmap(BitmapFromImage(Texture(80, 60)).Get());
    // Size and corners agree: 70 - 10 = 60 wide and 56 - 4 = 52 high. Both are stored, so both
    // have to be scaled.
    project->GetResult().crop = {true, Vantor::CQuadrilateral::FromRect(10, 4, 70, 56), 60, 52};
    CImageDoc* document = OpenWindow(preview, true);
    ASSERT_NE(document, nullptr);
    // A reference and not a copy, so the checks below see the crop as it is after each step.
    const Vantor::SCropPlacement& crop = project->GetResult().crop;

    Vantor::CProgressNotifier notifier(nullptr, nullptr, "");
    ASSERT_TRUE(document->Resize(0.5, &notifier));
    // Each corner is halved, and the stored size with it: 60 by 52 becomes 30 by 26.
    EXPECT_EQ(crop.quadrilateral, Vantor::CQuadrilateral::FromRect(5, 2, 35, 28));
    EXPECT_EQ(crop.width, 30);
    EXPECT_EQ(crop.height, 26);

    // The crop returns with the bitmap, so the two still fit each other after a revert.
    document->RevertImage();
    EXPECT_EQ(crop.quadrilateral, Vantor::CQuadrilateral::FromRect(10, 4, 70, 56));
    EXPECT_EQ(crop.width, 60);
    EXPECT_EQ(crop.height, 52);
}

// Pages of a PDF file: its page objects.
int CountPdfPages(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    return int(bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
}

TEST_F(ImageWindowTest, PrintingSpreadsTheVisiblePartOverPagesInOneJobOrAJobEach)
{
    Vantor::CImage* image = AddImage(400, 100);
    CImageDoc* document = OpenWindow(image);
    ASSERT_NE(document, nullptr);
    CImageView* view = document->GetFirstView();
    const QString number = QString::fromLatin1(image->GetImageNumber().GetText(Vantor::CImageNumber::kLongText));
    // Builds the expected name from the same message the program uses, with the page and the total
    // of 3 pages filled in.
    const auto jobName = [&](int32_t id, int page) {
        std::string name;
        Vantor::FormatMessageText(name, id, number.toStdString(), "image1.png", page, 3);
        return QString::fromStdString(name);
    };
    // Switched off so that no print size dialog comes up; the test sets scale and job choice
    // directly instead.
    view->PrintState().sizedPrint = false; // as the plain print commands leave it
    const auto print = [&](const char* file) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((folder / file).string()));
        return view->PrintImage(printer);
    };

    // A window never printed prints on one page.
    EXPECT_EQ(print("plain.pdf").size(), 1u);
    EXPECT_EQ(CountPdfPages(folder / "plain.pdf"), 1);

    // At 2.5 (as the print size dialog leaves it): three pages in one job...
    view->PrintState().scale = 2.5;
    // One job holds all the pages, so there is a single name, and it is the one made for the first
    // page.
    EXPECT_EQ(print("one.pdf"), std::vector<QString>{jobName(kMessagePrintJob, 1)});
    EXPECT_EQ(CountPdfPages(folder / "one.pdf"), 3);
    EXPECT_EQ(view->PrintState().lastPrintedPage, 3);
    // At 2.5 a page shows 400 / 2.5 = 160 image pixels, so the pages begin at 0, 160 and 320. The
    // last one ends at the image's edge, 400, and is only half full.
    EXPECT_EQ(view->PrintState().sourceRect, (PrintGeometry::SRect{320, 0, 400, 100}));

    // ...or a job each, named by its page (the file keeps the last job's one page).
    view->PrintState().separateJobs = true;
    EXPECT_EQ(print("each.pdf"), (std::vector<QString>{jobName(kMessagePrintJobPage, 1),
                                                       jobName(kMessagePrintJobPage, 2),
                                                       jobName(kMessagePrintJobPage, 3)}));
    EXPECT_EQ(CountPdfPages(folder / "each.pdf"), 1);
    EXPECT_TRUE(DialogCaptions(ui).empty());
}

} // namespace
