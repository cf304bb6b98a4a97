// The dialogs of an image window's commands: the image size resizing the image, the file's tags,
// and the print size dialog before a sized print and before the print preview.
#include "ImageWindowTesting.h"

#include "app/dialogs/DlgImageComments.h"
#include "app/dialogs/DlgImageSize.h"
#include "app/dialogs/DlgPrintSize.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/foundation/Messages.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace ImageWindowTesting;

// Texts are compared with the loaded message and not with a literal, so a change of wording does
// not break the tests.
QString MessageText(int32_t id)
{
    std::string text;
    Vantor::LoadMessage(text, id);
    return QString::fromStdString(text);
}

// Replaces a field's text by key events, so whatever the dialog does on editing takes place as for
// a user. The selection matters: without it the keys would add to the old text. A missing control
// ends only this helper, not the calling test.
void Type(QWidget& dialog, int id, const QString& text)
{
    auto* edit = FindControlAs<QLineEdit>(&dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Clicks the button with id 1 and returns the result the click left in the dialog, which the
// prepared answers pass on as their own. A dialog that refuses to close keeps the result it had.
int ClickOk(QDialog& dialog)
{
    FindControlAs<QAbstractButton>(&dialog, 1)->click();
    return dialog.result();
}

class ImageWindowDialogsTest : public CImageWindowFixture {
protected:
    // The image's window, active in the frame.
    CImageView* OpenActiveWindow(Vantor::CImage* image)
    {
        CImageDoc* document = OpenWindow(image);
        if (!document) return nullptr;
        frame->MdiArea()->setActiveSubWindow(document->GetFrameWindow());
        return document->GetFirstView();
    }
};

TEST_F(ImageWindowDialogsTest, TheDialogCommandsAreEnabledInAnImageWindow)
{
    ASSERT_NE(OpenActiveWindow(AddImage(320, 240)), nullptr);
    for (int id : {kCommandImageSize, kCommandImageComments, kCommandPrintSized})
        EXPECT_TRUE(frame->Router().Update(id).enabled) << id;
}

TEST_F(ImageWindowDialogsTest, TheImageSizeCommandResizesToTheWidthTyped)
{
    Vantor::CImage* image = AddImage(320, 240);
    Vantor::CFlagLocation* location = AddFlag(*image, 1, {100, 60});
    CImageView* view = OpenActiveWindow(image);
    ASSERT_NE(view, nullptr);

    // One prepared answer for one dialog. The second run of the command further down finds none
    // left and so counts as cancelled.
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        EXPECT_EQ(FindControlAs<QLineEdit>(&dialog, ImageSizeControl::kWidth)->text(), "320");
        EXPECT_EQ(FindControlAs<QLineEdit>(&dialog, ImageSizeControl::kHeight)->text(), "240");
        // The unit is chosen before the number is typed, so 50 is read as a percentage of 320 and
        // not as 50 pixels.
        FindControlAs<QComboBox>(&dialog, ImageSizeControl::kWidthUnit)->setCurrentIndex(ImageSize::kPercent);
        Type(dialog, ImageSizeControl::kWidth, "50");
        return ClickOk(dialog);
    });
    EXPECT_TRUE(frame->Router().Execute(kCommandImageSize));
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.caption, DialogText(kTemplateImageSize, 0));
    // 50 percent of 320 is 160; the height was not typed and follows in proportion, 240 to 120.
    EXPECT_EQ(view->GetBitmap()->GetWidth(), 160);
    EXPECT_EQ(view->GetBitmap()->GetHeight(), 120);
    // The flag is scaled with the image: (100, 60) times 0.5.
    EXPECT_EQ(location->GetPosition(), (Vantor::CDoublePoint{50, 30}));

    // Cancelled: nothing changes.
    EXPECT_TRUE(frame->Router().Execute(kCommandImageSize));
    // The count shows that the dialog did come up a second time, so the unchanged width is due to
    // the cancel.
    EXPECT_EQ(ui.records.size(), 2u);
    EXPECT_EQ(view->GetBitmap()->GetWidth(), 160);
}

TEST_F(ImageWindowDialogsTest, TheTagsCommandShowsTheFileOfTheImage)
{
    Vantor::CImage* image = AddImage(320, 240);
    ASSERT_NE(OpenActiveWindow(image), nullptr);
    // Filled while the dialog is open and compared afterwards, when the label may no longer exist.
    QString shownFile;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        shownFile = FindControlAs<QLabel>(&dialog, ImageCommentsControl::kFileName)->text();
        EXPECT_NE(FindControlAs<QTreeWidget>(&dialog, ImageCommentsControl::kTags), nullptr);
        return ClickOk(dialog);
    });
    EXPECT_TRUE(frame->Router().Execute(kCommandImageComments));
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.caption, DialogText(kTemplateImageComments, 0));
    EXPECT_EQ(shownFile.toStdString(), image->GetFileInformation().GetFileName());
    // Guards the comparison above, which two empty names would pass as well.
    EXPECT_FALSE(shownFile.isEmpty());
}

// Pages of a PDF file: its page objects.
int CountPdfPages(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    return int(bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
}

TEST_F(ImageWindowDialogsTest, ASizedPrintTakesTheScaleAndTheJobsFromThePrintSizeDialog)
{
    Vantor::CImage* image = AddImage(400, 100);
    CImageView* view = OpenActiveWindow(image);
    ASSERT_NE(view, nullptr);
    // With this set, PrintImage puts the print size dialog first and takes scale and job choice
    // from it.
    view->PrintState().sizedPrint = true;
    // Prints into a PDF in the test's folder with a fresh printer each time and returns the names
    // of the jobs, so the size of the list is the number of jobs.
    const auto print = [&](const char* file) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((folder / file).string()));
        return view->PrintImage(printer);
    };

    // For an image of 400 by 100 the width limits the size on the page, and scale 1.00 is the size
    // at which it just fits.
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        EXPECT_EQ(FindControlAs<QLabel>(&dialog, PrintSizeControl::kImageWidth)->text(), "400");
        EXPECT_EQ(FindControlAs<QLabel>(&dialog, PrintSizeControl::kImageHeight)->text(), "100");
        EXPECT_EQ(FindControlAs<QLabel>(&dialog, PrintSizeControl::kLimitingSide)->text(),
                  MessageText(PrintSize::kMessageWidthLimits));
        EXPECT_EQ(FindControlAs<QLineEdit>(&dialog, PrintSizeControl::kScale)->text(), "1.00");
        Type(dialog, PrintSizeControl::kScale, "2.5");
        FindControlAs<QRadioButton>(&dialog, PrintSizeControl::kJobPerPage)->click();
        return ClickOk(dialog);
    });
    // At 2.5 the image is two and a half pages wide, so it takes three pages, and with a job per
    // page that makes three jobs.
    EXPECT_EQ(print("each.pdf").size(), 3u);
    EXPECT_DOUBLE_EQ(view->PrintState().scale, 2.5);
    EXPECT_TRUE(view->PrintState().separateJobs);
    // The three jobs write to the same file name one after another, so the file ends with the last
    // job's single page.
    EXPECT_EQ(CountPdfPages(folder / "each.pdf"), 1);

    // The next print starts from the last scale; cancelled, nothing is printed.
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        EXPECT_EQ(FindControlAs<QLineEdit>(&dialog, PrintSizeControl::kScale)->text(), "2.50");
        EXPECT_TRUE(FindControlAs<QRadioButton>(&dialog, PrintSizeControl::kJobPerPage)->isChecked());
        // Rejects after looking at the fields, so the checks above see what the dialog offers and
        // the print is still cancelled.
        dialog.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(print("none.pdf").empty());
    // The cancel is remembered as a refusal to print, while the scale of the last accepted dialog
    // stays for the next one.
    EXPECT_FALSE(view->PrintState().printingAllowed);
    EXPECT_DOUBLE_EQ(view->PrintState().scale, 2.5);
    EXPECT_EQ(ui.records.size(), 2u);
}

TEST_F(ImageWindowDialogsTest, ThePreviewOpensOnlyAfterThePrintSizeDialogsOk)
{
    Vantor::CImage* image = AddImage(400, 100);
    CImageView* view = OpenActiveWindow(image);
    ASSERT_NE(view, nullptr);

    // Cancelled: no preview.
    view->OnFilePrintPreview();
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.caption, DialogText(kTemplatePrintSize, 0));
    // The sized print stays switched on even after a cancel; it is printingAllowed that tells the
    // outcome.
    EXPECT_TRUE(view->PrintState().sizedPrint);
    EXPECT_FALSE(view->PrintState().printingAllowed);

    // OK: the preview follows, and the job choice outlives it.
    ui.records.clear();
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        FindControlAs<QRadioButton>(&dialog, PrintSizeControl::kJobPerPage)->click();
        return ClickOk(dialog);
    });
    view->OnFilePrintPreview();
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_EQ(ui.records[1].dialogClass, "QPrintPreviewDialog");
    // The choice was made in the first dialog and is still set after the preview has closed, ready
    // for a later print.
    EXPECT_TRUE(view->PrintState().separateJobs);
}

} // namespace
