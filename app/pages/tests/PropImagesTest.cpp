// The images page on real widgets: the facts about the selected image, reordering by keys and by
// dragging, the window limit question and Select All.
#include "FakeImageWindow.h"
#include "PagesTesting.h"

#include "app/desktop/ImageDocTemplate.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/pages/PropImages.h"
#include "app/dialogs/FileDialogAnswers.h"
#include "app/services/DlgOptOutMessage.h"
#include "engine/project/ProjectType.h"
#include "testing/TempFolder.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

using namespace PagesTesting;

// The channels that count as used follow from the grey and alpha flags rather than from
// channelCount: one for grey, three for colour, one more with alpha. So 32 bits with four channels
// but no alpha flag is expected to end in "(24 used)", 3 x 8, while the same 32 bits with alpha
// get no suffix. 48 bits over three channels are 16 per channel and get none either, and zero bits
// give an empty text.
TEST(BitDepthText, ComparesTheBitsWithTheChannelsOfTheFilesKind)
{
    struct SCase {
        int32_t bits, channels;
        bool grey, alpha;
        const char* text;
    };
    const SCase cases[] = {
        {24, 3, false, false, "24 bits per pixel"},
        {48, 3, false, false, "48 bits per pixel"},
        {8, 1, true, false, "8 bits per pixel"},
        {16, 1, true, false, "16 bits per pixel"},
        {32, 4, false, true, "32 bits per pixel"},
        {16, 2, true, true, "16 bits per pixel"},
        {32, 4, false, false, "32 bits per pixel (24 used)"},
        {1, 1, true, false, "1 bits per pixel (8 used)"},
        {0, 3, false, false, ""},
    };
    for (const SCase& c : cases) {
        Vantor::CBitmapFileInformation information;
        information.bitsPerPixel = c.bits;
        information.channelCount = c.channels;
        information.grey = c.grey;
        information.alpha = c.alpha;
        EXPECT_EQ(BitDepthText(information), QString::fromUtf8(c.text)) << c.bits << "/" << c.channels;
    }
}

// Most tests start with OpenImages, which fills project and page, and then drive the list through
// Select, Key and Mouse and compare the project's order through Order. Select, Key, Text and Mouse
// use page unchecked, so a page must be set first.
class ImagesPage : public CPagesFixture {
protected:
    ImagesPage()
    {
        frame->SetImageWindows(frame.get());
        frame->SetImageWindowFactory([this]() -> IImageWindow* {
            // The fixture owns each window and the frame gets only the raw pointer. The size of
            // made is therefore also the number of times the frame asked for a window.
            made.push_back(std::make_unique<CFakeImageWindow>(*frame));
            return made.back().get();
        });
    }
    // Windows still open are destroyed in the body, while the base fixture's frame is alive; the
    // members go next and the frame after them. A window that a test has already closed has no
    // frame window and is skipped.
    ~ImagesPage() override
    {
        for (auto& window : made)
            if (window->GetFrameWindow()) window->DestroyWindow();
    }

    // A small picture file of the folder.
    std::string Picture(const std::string& name, QColor colour = Qt::gray) const
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        const std::string path = (photos / name).string();
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return path;
    }
    // A panorama of the pictures "0.png" .. "n-1.png", with the resulting image when asked, on its
    // images page.
    CPropImages& OpenImages(int count, bool result = false)
    {
        // The document is opened with a project of its own, which Replace then exchanges for the
        // scripted one. The images, their sizes and the result are set up before that, and the
        // page is looked up last, when the document already shows the final project.
        CProjectDoc& document = Open(Vantor::PT_PANORAMA_STITCHING_1_ROW);
        project = Vantor::MakeCounted<CScriptedProject>();
        std::vector<Vantor::CImageListEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.emplace_back(Picture(std::to_string(i) + ".png"),
                                 Vantor::CImageNumber(Vantor::EImageNumberKind::Number, 0, uint32_t(i)),
                                 Vantor::kNoImageSerial);
        Vantor::CError report;
        EXPECT_TRUE(project->SetImages(entries, report));
        // The files are really 64 x 48, so a page showing 640 x 480 must have taken the size from
        // the project and not from the file.
        for (int i = 0; i < count; ++i) project->GetImage(i)->SetOriginalSize(640, 480);
        // The result comes after the photographs in the list, so with three images it is row 3.
        // Only its name is set; no such file is written.
        if (result) project->CreatePreviewImage()->SetFileName("/photos/result.jpg");
        Replace(document, project.Get());
        page = Page<CPropImages>(document, 1);
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The file stem identifies a picture wherever it has moved, since OpenImages names the files
    // after their first positions: {"2", "0", "1"} means that the first two pictures went behind
    // the third.
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < project->GetImageCount(); ++i)
            names.push_back(std::filesystem::path(project->GetImage(i)->GetFilePath()).stem().string());
        return names;
    }
    void Select(std::initializer_list<int> rows)
    {
        // The old selection is dropped first, so the rows given are the whole selection and an
        // empty list leaves nothing selected.
        page->GetList().clearSelection();
        for (int row : rows) page->GetList().SelectRow(row);
    }
    // Control is the default modifier, so Key(Qt::Key_X) is Ctrl+X. A plain key such as Delete has
    // to pass Qt::NoModifier.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(&page->GetList(), key, modifiers);
        Settle();
    }
    QString Text(int id) const { return FindControlAs<QLabel>(page, id)->text(); }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // An item view takes its mouse events on the viewport, so they are sent there in viewport
        // coordinates. In Qt a move names no button of its own and reports the held ones in
        // buttons, while a release names the left button and no longer lists it in buttons.
        QWidget* viewport = page->GetList().viewport();
        QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    Testing::CTempFolder photos;
    CSmartPtr<CScriptedProject> project;
    // Null until OpenImages or the test itself sets it; the document's view owns the page.
    CPropImages* page = nullptr;
    std::vector<std::unique_ptr<CFakeImageWindow>> made;
};

TEST_F(ImagesPage, ListsTheImagesThenTheResultAndTellsAboutTheSelectedOne)
{
    CPropImages& images = OpenImages(3, true);
    ASSERT_EQ(images.GetList().count(), 4);
    EXPECT_EQ(images.GetList().GetItemLabel(0), QStringLiteral("Image 1"));
    EXPECT_EQ(images.GetList().GetSelectedRows(), (std::vector<int>{0}));
    EXPECT_TRUE(Text(kControlImageFile).contains(QStringLiteral("0.png")));
    EXPECT_EQ(Text(kControlImageSize), QStringLiteral("Size: 640 x 480 pixels"));
    EXPECT_EQ(Text(kControlImageRotation), LoadResourceString(10004));
    EXPECT_TRUE(FindControl(&images, kControlOpenImages)->isEnabled());
    EXPECT_FALSE(FindControl(&images, kControlCloseImages)->isEnabled());

    // The rotation is set directly on the project, so the page has to be told through
    // OnProjectChanged. A quarter turn swaps the sides shown, 640 x 480 to 480 x 640.
    project->SetSourceImageRotation(90);
    images.OnProjectChanged(kHintImageList);
    EXPECT_EQ(Text(kControlImageSize), QStringLiteral("Size: 480 x 640 pixels"));
    EXPECT_EQ(Text(kControlImageRotation), LoadResourceString(10231));

    Select({3});
    EXPECT_EQ(Text(kControlImageRotation), LoadResourceString(10004)); // the result is never turned
    Select({});
    EXPECT_TRUE(Text(kControlImageFile).isEmpty());
    EXPECT_FALSE(FindControl(&images, kControlRemoveImages)->isEnabled());
}

TEST_F(ImagesPage, CutRowsArePastedBeforeTheLastSelectedItemAndTheResultStandsForTheEnd)
{
    // The rows are the pictures 0, 1, 2 and the result in row 3. Cutting rows 0 and 1 and pasting
    // at row 3 puts them behind picture 2, which gives 2, 0, 1, with the result still outside the
    // project's image order.
    OpenImages(3, true);
    Select({0, 1});
    Key(Qt::Key_X);
    EXPECT_EQ(page->GetClipboardMode(), CPropImages::kClipboardCut);
    Select({3});
    Key(Qt::Key_V);
    EXPECT_EQ(Order(), (std::vector<std::string>{"2", "0", "1"}));

    // Row 1 now holds picture 0 and row 0 picture 2. Copying and pasting also moves the image
    // instead of doubling it: picture 0 goes before picture 2, the order becomes 0, 2, 1 and the
    // count stays three.
    Select({1});
    Key(Qt::Key_C);
    Select({0});
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Order(), (std::vector<std::string>{"0", "2", "1"}));
}

TEST_F(ImagesPage, APasteAfterTheListChangedMovesNothing)
{
    OpenImages(4);
    Select({3});
    Key(Qt::Key_X);
    // The image is removed through the frame and not by the page's own command. Three rows are
    // left, so the remembered row 3 would point past the end; the page must forget it for the
    // later paste to do nothing.
    frame->RemoveProjectImage(project->GetImage(1)->GetSerialNumber());
    Settle();
    ASSERT_EQ(Order(), (std::vector<std::string>{"0", "2", "3"}));
    EXPECT_TRUE(page->GetRememberedRows().empty());
    Select({0});
    Key(Qt::Key_V);
    EXPECT_EQ(Order(), (std::vector<std::string>{"0", "2", "3"}));
}

TEST_F(ImagesPage, DeleteAsksAndRemovesTheSelectedImages)
{
    OpenImages(4);
    Select({1, 2});
    // The same key is pressed twice with different answers: after No all four images must still be
    // there, and after Yes rows 1 and 2 go, leaving pictures 0 and 3.
    ui.answers = {kAnswerNo};
    Key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(project->GetImageCount(), 4);
    ui.answers = {kAnswerYes};
    Key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(Order(), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(ui.records.back().box.text, LoadResourceString(kMessageRemoveImages));
    EXPECT_EQ(page->GetList().count(), 2);
}

TEST_F(ImagesPage, NoToTheWindowLimitQuestionOpensNothing)
{
    CPropImages& images = OpenImages(30);
    const int most = frame->GetMaximumImageWindowCount();
    // The test means something only while the limit is below the 30 images, so a higher limit
    // stops it here instead of letting the later checks mislead.
    ASSERT_LT(most, 30);
    images.RouteCommand(kCommandSelectAll);
    EXPECT_EQ(images.GetList().GetSelectedRows().size(), 30u);
    ui.answers = {kAnswerNo};
    QTest::mouseClick(FindControlAs<QPushButton>(&images, kControlOpenImages), Qt::LeftButton);
    EXPECT_TRUE(made.empty());
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(ui.records[0].box.text.contains(QString::number(most)));

    // Yes does not open all 30 images but only as many as the limit allows; both the factory calls
    // and the frame's own count must match it.
    ui.answers = {kAnswerYes};
    QTest::mouseClick(FindControlAs<QPushButton>(&images, kControlOpenImages), Qt::LeftButton);
    EXPECT_EQ(int(made.size()), most);
    EXPECT_EQ(frame->GetImageDocCount(), most);
}

TEST_F(ImagesPage, ADragReordersTheProject)
{
    CPropImages& images = OpenImages(4);
    // The drag works with positions in the list, so the page needs a real size and a finished
    // layout before the item height is used.
    images.resize(700, 500);
    images.show();
    Settle();
    Select({2});
    const int height = images.GetList().GetItemSize().height();
    // The press lands in the middle of row 2: with items 100 high that is y = 250. The drag goes
    // up in two moves, a short one and then one to y = 5 at the top of the list, so picture 2
    // drops before row 0.
    const QPoint from(100, 2 * height + height / 2);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, from + QPoint(0, -10), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPoint(100, 5), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(100, 5), Qt::NoButton);
    Settle();
    EXPECT_EQ(Order(), (std::vector<std::string>{"2", "0", "1", "3"}));
    // The selection follows the moved picture from row 2 to row 0.
    EXPECT_EQ(images.GetList().GetSelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(images.GetList().count(), 4);
}

TEST_F(ImagesPage, ImagesOpenInWindowsShowTheirPicturesTheOthersThePlaceholder)
{
    // The pictures OpenImages wrote are 64 x 48. These larger ones replace them in the project, so
    // that the thumbnail has to be scaled down.
    Testing::CTempFolder folder;
    CPropImages& images = OpenImages(3);
    for (int i = 0; i < 3; ++i) {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor(40 * i, 120, 200));
        const std::string path = (folder / (std::to_string(i) + ".png")).string();
        ASSERT_TRUE(picture.save(QString::fromStdString(path)));
        project->GetImage(i)->SetFileName(path);
    }
    // Real image windows replace the fakes from here on, because the thumbnails come from opened
    // pictures. The fixture's made stays empty in this test.
    frame->SetImageWindowFactory(MakeImageWindowFactory(*docs->FindDocTemplate(kTemplateImage)));
    images.OnProjectChanged(kHintImageList);
    CPhotoListBox& list = images.GetList();
    // Rows without an open window share one placeholder object, so the checks below compare
    // addresses and not pixels.
    CPhotoListBox::CImage* placeholder = list.GetItemThumbnail(0);
    ASSERT_NE(placeholder, nullptr);

    Select({0});
    QTest::mouseClick(FindControlAs<QPushButton>(&images, kControlOpenImages), Qt::LeftButton);
    Settle();
    ASSERT_EQ(frame->GetImageDocCount(), 1);
    // The smart pointer keeps this thumbnail alive after the window closes and the cache is
    // emptied. Its address cannot be reused meanwhile, which makes the later comparisons by
    // address reliable.
    const Vantor::CSmartPtr<CPhotoListBox::CImage> thumbnail = list.GetItemThumbnail(0);
    ASSERT_TRUE(thumbnail);
    EXPECT_NE(thumbnail.Get(), placeholder);
    // 300 x 200 scaled by 0.4 gives 120 x 80, so the proportions are kept.
    EXPECT_EQ(thumbnail->GetWidth(), 120);
    EXPECT_EQ(thumbnail->GetHeight(), 80);
    EXPECT_EQ(list.GetItemThumbnail(1), placeholder);
    EXPECT_EQ(list.GetItemThumbnail(2), placeholder);
    EXPECT_TRUE(FindControl(&images, kControlCloseImages)->isEnabled());

    // Closing shows the placeholder again; opening again takes the cached thumbnail.
    Select({0});
    QTest::mouseClick(FindControlAs<QPushButton>(&images, kControlCloseImages), Qt::LeftButton);
    Settle();
    EXPECT_EQ(frame->GetImageDocCount(), 0);
    images.OnProjectChanged(kHintImageList);
    EXPECT_EQ(list.GetItemThumbnail(0), placeholder);
    Select({0});
    QTest::mouseClick(FindControlAs<QPushButton>(&images, kControlOpenImages), Qt::LeftButton);
    Settle();
    EXPECT_EQ(list.GetItemThumbnail(0), thumbnail.Get());
    // This hint discards the cached thumbnails and the next one fills the list again, so row 0
    // gets a newly made picture: neither the old object nor the placeholder.
    images.OnProjectChanged(kHintThumbnails);
    images.OnProjectChanged(kHintImageList);
    EXPECT_NE(list.GetItemThumbnail(0), thumbnail.Get());
    EXPECT_NE(list.GetItemThumbnail(0), placeholder);
    // The fixture's destructor handles only the windows in made, so the real window has to be
    // closed here.
    frame->CloseOtherWindows();
}

TEST_F(ImagesPage, MissingImagesAreReportedTogetherMarkedAndPointedAtTheirNewFiles)
{
    // A project whose first photograph is where it names it and whose other two went elsewhere.
    const std::string kept = Picture("kept.png");
    const std::string image = "\t<image><imageNumber>%1</imageNumber><filename>%2</filename>"
                              "<originalWidth>64</originalWidth><originalHeight>48</originalHeight></image>\n";
    QString body;
    int number = 1;
    // The first arg fills %1 with the number and the second fills %2, the lowest marker left, with
    // the file. The images are thus numbered 1 to 3.
    for (const std::string& file : {kept, std::string("/gone/a.png"), std::string("/gone/b.png")})
        body += QString::fromStdString(image).arg(number++).arg(QString::fromStdString(file));
    const std::filesystem::path projectFile = photos / "moved.xqv";
    {
        // The inner block closes the stream, so the whole project is on disk before the document
        // is opened.
        std::ofstream out(projectFile);
        out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<vantorProject>\n"
               "\t<projectType>7</projectType>\n"
            << body.toStdString() << "</vantorProject>\n";
    }
    Testing::CTempFolder moved;
    const std::string newA = (moved / "a.png").string();
    ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(QString::fromStdString(newA)));
    const std::string notes = (moved / "notes.png").string();
    // The name ends in .png but the content is text, so only reading the file can show that it is
    // no picture. The temporary stream is closed at the end of the statement.
    std::ofstream(notes) << "a text file, not a picture\n";

    // Both are named in the one question whether to go on.
    ui.answers = {kAnswerYes};
    ASSERT_NE(docs->OpenDocumentFile(projectFile.string()), nullptr);
    ASSERT_EQ(ui.records.size(), 1u);
    const QString question = ui.records[0].box.text;
    EXPECT_TRUE(question.contains(QStringLiteral("/gone/a.png")) && question.contains(QStringLiteral("/gone/b.png")))
        << question.toStdString();
    // This document comes from a file and not from OpenImages, so the fixture's project stays null
    // and Order cannot be used; page is set by hand below.
    CProjectDoc& document = *Active();
    EXPECT_FALSE(document.IsModified());

    page = Page<CPropImages>(document, 1);
    ASSERT_NE(page, nullptr);
    CPhotoListBox& list = page->GetList();
    EXPECT_EQ(list.GetItemLabel(0), QStringLiteral("Image 1"));
    EXPECT_EQ(list.GetItemLabel(1), QStringLiteral("Image 2 (file not found)"));
    EXPECT_EQ(list.GetItemLabel(2), QStringLiteral("Image 3 (file not found)"));
    const auto locate = [this] { return FindControlAs<QPushButton>(page, kControlLocateImage); };
    Select({0});
    EXPECT_FALSE(locate()->isEnabled());
    Select({1, 2});
    EXPECT_FALSE(locate()->isEnabled()); // one image at a time
    Select({1});
    EXPECT_TRUE(Text(kControlImageFile).contains(LoadResourceString(11466)));
    EXPECT_EQ(Text(kControlImageSize), QStringLiteral("Size: 64 x 48 pixels")); // the stored size
    ASSERT_TRUE(locate()->isEnabled());

    // A file without a picture is refused; the image keeps its file.
    Vantor::CProject& project = *dynamic_cast<Vantor::CProject*>(document.GetProject());
    // The question asked on opening is dropped, so the counts below cover only the attempt to
    // locate the file.
    ui.records.clear();
    std::vector<SFileDialogSeen> seen;
    ui.dialogAnswers.push_back(ChooseFile(QString::fromStdString(notes), &seen));
    QTest::mouseClick(locate(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, QStringLiteral("Locate the File of Image 2"));
    EXPECT_EQ(seen[0].folder, QString::fromStdString(photos.Path().string())); // the old folder is gone
    EXPECT_EQ(seen[0].name, QStringLiteral("a.png"));
    // Two records are expected: the file dialog first, then the message that names the refused
    // file.
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_TRUE(ui.records[1].box.text.contains(QString::fromStdString(notes))) << ui.records[1].box.text.toStdString();
    EXPECT_EQ(project.GetImage(1)->GetFilePath(), "/gone/a.png");
    EXPECT_FALSE(document.IsModified());

    // Its new place is taken.
    ui.dialogAnswers.push_back(ChooseFile(QString::fromStdString(newA)));
    QTest::mouseClick(locate(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(project.GetImage(1)->GetFilePath(), newA);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(list.GetItemLabel(1), QStringLiteral("Image 2"));
    EXPECT_EQ(list.GetItemLabel(2), QStringLiteral("Image 3 (file not found)"));
    // The new file changes the row's label but must leave the row selected. The image is no longer
    // missing, so the button is disabled again.
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1}));
    EXPECT_FALSE(Text(kControlImageFile).contains(LoadResourceString(11466)));
    EXPECT_FALSE(locate()->isEnabled());
}

} // namespace
