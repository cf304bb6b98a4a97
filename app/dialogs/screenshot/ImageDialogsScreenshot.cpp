// Shows the dialogs of an image window and saves a screenshot of each: image_dialogs_shot FOLDER
// (image-size.png, image-size-percent.png, print-size.png, print-size-dots.png, image-tags.png).
// Run under a display server (the tests use Xvfb). Exit status 0 when all are saved.
#include "app/dialogs/DlgImageComments.h"
#include "app/dialogs/DlgImageSize.h"
#include "app/dialogs/DlgPrintSize.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/Tag.h"
#include "engine/imagestore/PixelKind.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <filesystem>

namespace {

// Types into the edit of the id as a user would.
void Type(QWidget& window, int id, const QString& text)
{
    auto* edit = FindControlAs<QLineEdit>(&window, id);
    if (!edit) return;
    // Focus comes first because the text is sent as key presses, and the selection makes the first
    // key replace the old content. Unlike setText, typing passes through the edit's validator and
    // emits textEdited, so the dialog reacts as it does to a user.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Builds the information in memory; the named picture is never opened.
Vantor::CBitmapFileInformation TaggedFile()
{
    Vantor::CBitmapFileInformation information;
    information.SetFileName("/home/user/Pictures/harbour/IMG_4711.JPG");
    Vantor::CTagMap& tags = information.metadata;
    tags.SetStringTag(271, "Camera Maker");
    tags.SetStringTag(272, "Model 50D");
    tags.SetStringTag(Vantor::kTagDateTime, "2025:06:14 18:02:11");
    tags.SetStringTag(Vantor::MakeTagId(Vantor::kTagGroupExif, 0x9003), "2025:06:14 18:02:11");
    tags.SetStringTag(Vantor::MakeIptcTagId(2, 25), "harbour");
    // This is the same tag id as in the line above, passed to AddTag as a further value beside
    // "harbour". The 7 matches the letters of "evening" without the terminating zero.
    tags.AddTag(Vantor::CTag::Create(Vantor::kTagTypeString, Vantor::MakeIptcTagId(2, 25), "evening", 7));
    tags.SetStringTag(Vantor::kTagCopyright, "A. Photographer");
    return information;
}

} // namespace

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();
    bool saved = true;

    {
        CDlgImageSize size(1000, 500, Vantor::kPixelRGBA8);
        saved = Testing::ShootWindow(size, folder / "image-size.png") && saved;
        // The unit is changed before the typing, so that 50 is entered as a percentage, half of
        // the 1000 pixel width, and not as 50 pixels.
        FindControlAs<QComboBox>(&size, ImageSizeControl::kWidthUnit)->setCurrentIndex(ImageSize::kPercent);
        Type(size, ImageSizeControl::kWidth, QStringLiteral("50"));
        // The dialog is still on screen from the ShootWindow call above, so it is enough to save
        // it again after a short wait.
        saved = Testing::SaveWindow(size, folder / "image-size-percent.png", 200) && saved;
    }
    {
        PrintSize::SSetup setup;
        setup.printerDpiX = setup.printerDpiY = 600;
        setup.fitToWidth = true;
        setup.maximumScale = 2;
        setup.pageWidthInches = 8;
        setup.pageHeightInches = 10;
        // The page in dots has to agree with its inches and the printer resolution: 8 * 600 = 4800
        // across and 10 * 600 = 6000 down.
        setup.pageWidthDots = 4800;
        setup.pageHeightDots = 6000;
        setup.right = 3000;
        setup.bottom = 2000;
        CDlgPrintSize print(setup, 0);
        FindControlAs<QComboBox>(&print, PrintSizeControl::kUnit)->setCurrentIndex(PrintSize::kCentimetres);
        saved = Testing::ShootWindow(print, folder / "print-size.png") && saved;
        FindControlAs<QComboBox>(&print, PrintSizeControl::kUnit)->setCurrentIndex(PrintSize::kDots);
        // The typed scale stays below the maximumScale of 2 given in the setup.
        Type(print, PrintSizeControl::kScale, QStringLiteral("1.5"));
        saved = Testing::SaveWindow(print, folder / "print-size-dots.png", 200) && saved;
    }
    {
        CDlgImageComments tags(TaggedFile());
        saved = Testing::ShootWindow(tags, folder / "image-tags.png") && saved;
    }
    return saved ? 0 : 1;
}
