// The print size dialog: the four edits following each other in the three units, the stored unit,
// and the dialog driven by keys and focus: leaving an edit out of range or empty, the check on OK,
// the job choice.
#include "app/dialogs/DlgPrintSize.h"
#include "app/dialogs/PrintSizeModel.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgValidation.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace PrintSizeControl;
using PrintSize::CModel;
using PrintSize::ELeave;
using PrintSize::SSetup;

// A page of 8 x 10 inches at 600 dpi; the image part is 3000 x 2000 pixels, its width limits it.
SSetup Letterish()
{
    SSetup setup;
    setup.printerDpiX = setup.printerDpiY = 600;
    setup.fitToWidth = true;
    setup.maximumScale = 2;
    setup.scale = 1;
    setup.pageWidthInches = 8;
    setup.pageHeightInches = 10;
    setup.pageWidthDots = 4800;
    setup.pageHeightDots = 6000;
    setup.right = 3000;
    setup.bottom = 2000;
    return setup;
}

QString Message(int32_t id)
{
    std::string text;
    Vantor::LoadMessage(text, id);
    return QString::fromStdString(text);
}

// The default of -5 is no unit, so a value that was never written cannot be taken for a stored
// one.
int StoredUnit()
{
    return int32_t(Vantor::GetConfiguration().ReadInt(Vantor::kConfigCurrentUser, kPrinterUnitsSection,
                                                      kPrinterUnitsValue, -5));
}

void StoreUnit(int32_t unit)
{
    Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, kPrinterUnitsSection, kPrinterUnitsValue, unit);
}

TEST(PrintSizeModelTest, ScaleOneFillsTheLimitingSideInEveryUnit)
{
    const struct {
        int unit;
        QString width, height, pageWidth, pageHeight;
        int32_t label;
    } cases[] = {
        {PrintSize::kCentimetres, "20.32", "13.55", "20.32", "25.40", PrintSize::kMessageCentimetres},
        {PrintSize::kInches, "8.00", "5.33", "8.00", "10.00", PrintSize::kMessageInches},
        {PrintSize::kDots, "4800", "3200", "4800", "6000", PrintSize::kMessageDots},
    };
    for (const auto& c : cases) {
        const CModel model(Letterish(), c.unit);
        const PrintSize::STexts& texts = model.Texts();
        EXPECT_DOUBLE_EQ(model.GetResolution(), 375) << c.unit;
        EXPECT_EQ(texts.fields[PrintSize::kResolution], "375");
        EXPECT_EQ(texts.fields[PrintSize::kScale], "1.00");
        EXPECT_EQ(texts.fields[PrintSize::kPrintedWidth], c.width) << c.unit;
        EXPECT_EQ(texts.fields[PrintSize::kPrintedHeight], c.height) << c.unit;
        EXPECT_EQ(texts.pageWidth, c.pageWidth) << c.unit;
        EXPECT_EQ(texts.pageHeight, c.pageHeight) << c.unit;
        EXPECT_EQ(texts.unitLabel, Message(c.label)) << c.unit;
        EXPECT_EQ(texts.imageWidth, "3000");
        EXPECT_EQ(texts.imageHeight, "2000");
        EXPECT_EQ(texts.limitingSide, Message(PrintSize::kMessageWidthLimits));
    }
}

// Here the height decides: 2000 pixels on 10 inches give 200 dpi, and the 1000 pixels of width
// then take 5 inches of the 8 available.
TEST(PrintSizeModelTest, ATallImageTakesItsResolutionFromThePageHeight)
{
    SSetup setup = Letterish();
    setup.fitToWidth = false;
    setup.right = 1000;
    setup.bottom = 2000;
    const CModel model(setup, PrintSize::kInches);
    EXPECT_DOUBLE_EQ(model.GetResolution(), 200);
    EXPECT_EQ(model.Texts().fields[PrintSize::kPrintedWidth], "5.00");
    EXPECT_EQ(model.Texts().fields[PrintSize::kPrintedHeight], "10.00");
    EXPECT_EQ(model.Texts().limitingSide, Message(PrintSize::kMessageHeightLimits));
}

TEST(PrintSizeModelTest, TypingOneEditChangesTheScaleInProportionAndShowsTheOthers)
{
    const struct {
        PrintSize::EField field;
        QString typed;
        double scale;
        QString width, height, resolution, scaleText;
    } cases[] = {
        {PrintSize::kPrintedWidth, "4", 0.5, "4", "2.67", "750", "0.50"},
        {PrintSize::kPrintedHeight, "10.66", 2, "16.00", "10.66", "188", "2.00"},
        {PrintSize::kResolution, "750", 0.5, "4.00", "2.67", "750", "0.50"},
        {PrintSize::kScale, "1.5", 1.5, "12.00", "8.00", "250", "1.5"},
        {PrintSize::kScale, "", 1, "8.00", "5.33", "375", ""}, // a text reading 0 changes nothing
        {PrintSize::kPrintedWidth, "abc", 1, "abc", "5.33", "375", "1.00"},
    };
    for (const auto& c : cases) {
        CModel model(Letterish(), PrintSize::kInches);
        model.TextEdited(c.field, c.typed);
        const PrintSize::STexts& texts = model.Texts();
        // The tolerance is tight enough to matter: 10.66 against the shown 5.33 is 2, but against
        // the unrounded 5.3333 it would be 1.99875 and fail.
        EXPECT_NEAR(model.GetScale(), c.scale, 0.001) << c.field << " " << c.typed.toStdString();
        EXPECT_EQ(texts.fields[PrintSize::kPrintedWidth], c.width) << c.field << " " << c.typed.toStdString();
        EXPECT_EQ(texts.fields[PrintSize::kPrintedHeight], c.height) << c.field << " " << c.typed.toStdString();
        EXPECT_EQ(texts.fields[PrintSize::kResolution], c.resolution) << c.field << " " << c.typed.toStdString();
        EXPECT_EQ(texts.fields[PrintSize::kScale], c.scaleText) << c.field << " " << c.typed.toStdString();
    }
}

TEST(PrintSizeModelTest, TheEditedTextIsComparedWithItsLastValueThatWasNotZero)
{
    CModel model(Letterish(), PrintSize::kInches);
    model.TextEdited(PrintSize::kPrintedWidth, "");  // 8 is kept as the last width
    model.TextEdited(PrintSize::kPrintedWidth, "2"); // a quarter of 8
    EXPECT_DOUBLE_EQ(model.GetScale(), 0.25);
    model.TextEdited(PrintSize::kPrintedWidth, "20"); // ten times 2
    // The scale grows from 0.25 by 20 / 2 to 2.5, above the maximum of 2. Nothing is limited while
    // typing; that happens when the edit is left.
    EXPECT_DOUBLE_EQ(model.GetScale(), 2.5);
}

TEST(PrintSizeModelTest, LeavingAnEditBringsTheScaleIntoRangeOrBackToOne)
{
    const struct {
        const char* what;
        PrintSize::EField field;
        QString typed;
        ELeave outcome;
        double scale;
    } cases[] = {
        {"scale above the maximum", PrintSize::kScale, "5", ELeave::Clamped, 2},
        {"scale below the minimum", PrintSize::kScale, "0.05", ELeave::Clamped, 0.1},
        {"scale emptied", PrintSize::kScale, "", ELeave::Clamped, 0.1},
        {"width too large", PrintSize::kPrintedWidth, "40", ELeave::Clamped, 2},
        {"width too small", PrintSize::kPrintedWidth, "0.4", ELeave::Clamped, 0.1},
        {"width emptied", PrintSize::kPrintedWidth, "", ELeave::Reset, 1},
        {"resolution emptied", PrintSize::kResolution, "", ELeave::Reset, 1},
        {"resolution too high", PrintSize::kResolution, "7500", ELeave::Clamped, 0.1},
        {"height small but allowed", PrintSize::kPrintedHeight, "0.27", ELeave::Kept, 0.27 / 5.33},
        {"height below its own minimum", PrintSize::kPrintedHeight, "0.02", ELeave::Clamped, 0.01},
        {"height emptied", PrintSize::kPrintedHeight, "", ELeave::Reset, 1},
        {"width within range", PrintSize::kPrintedWidth, "12", ELeave::Kept, 1.5},
    };
    for (const auto& c : cases) {
        CModel model(Letterish(), PrintSize::kInches);
        model.TextEdited(c.field, c.typed);
        // Called after TextEdited, in the order a user causes: typing first, then leaving. The
        // call itself corrects the scale, so the outcome is read before the scale is compared.
        EXPECT_EQ(model.Left(c.field), c.outcome) << c.what;
        EXPECT_NEAR(model.GetScale(), c.scale, 1e-9) << c.what;
        if (c.outcome != ELeave::Kept) {
            EXPECT_EQ(model.Texts().fields[PrintSize::kScale], QString::asprintf("%.2f", c.scale)) << c.what;
        }
    }
}

class DlgPrintSizeTest : public ::testing::Test {
protected:
    // The unit is kept in the configuration between dialogs, so it is set to inches here;
    // otherwise the sizes expected below would depend on the test run before.
    DlgPrintSizeTest() : m_scope(ui) { StoreUnit(PrintSize::kInches); }

    static QLineEdit* Edit(QWidget& dialog, int id) { return FindControlAs<QLineEdit>(&dialog, id); }
    static QString LabelText(QWidget& dialog, int id) { return FindControlAs<QLabel>(&dialog, id)->text(); }
    static void Show(QDialog& dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Focus changes need an active window. A fatal failure in a helper ends the helper alone,
        // so the calling test still goes on after it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Types into the edit with the focus in it, then moves the focus to the control `next`.
    static void TypeAndLeave(QWidget& dialog, int id, const QString& text, int next)
    {
        QLineEdit* edit = Edit(dialog, id);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        // Sending an empty text would press no key and leave the old value standing, so the
        // selected text is deleted with Backspace.
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        else QTest::keyClicks(edit, text);
        FindControl(&dialog, next)->setFocus(Qt::TabFocusReason);
        // Lets anything the focus change has queued run before the test looks at the texts and
        // boxes.
        QApplication::processEvents();
    }
    static void ClickOk(QWidget& dialog) { FindControlAs<QAbstractButton>(&dialog, kOk)->click(); }

    CRecordingUserInterface ui;

private:
    CUserInterfaceScope m_scope;
};

TEST_F(DlgPrintSizeTest, TheStoredUnitIsClampedAndWrittenBack)
{
    const struct {
        // Values outside the three units are brought to the nearest one, 7 to 2 and -1 to 0, and
        // the corrected value is stored as soon as the dialog is built.
        int32_t stored, shown;
    } cases[] = {{7, 2}, {-1, 0}, {0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        StoreUnit(c.stored);
        CDlgPrintSize dialog(Letterish(), 0);
        EXPECT_EQ(FindControlAs<QComboBox>(&dialog, kUnit)->currentIndex(), c.shown) << c.stored;
        EXPECT_EQ(StoredUnit(), c.shown) << c.stored;
    }
    // The last row has left unit 2, dots, in the configuration, so this dialog shows 8 inches as
    // 4800.
    CDlgPrintSize dialog(Letterish(), 0);
    EXPECT_EQ(Edit(dialog, kPrintedWidth)->text(), "4800");
    EXPECT_EQ(LabelText(dialog, kPageWidth), "4800");
}

TEST_F(DlgPrintSizeTest, ChoosingAUnitShowsTheSizesInItAndRemembersIt)
{
    CDlgPrintSize dialog(Letterish(), 0);
    EXPECT_EQ(LabelText(dialog, kImageWidth), "3000");
    EXPECT_EQ(LabelText(dialog, kPrinterDpiY), "600");
    EXPECT_EQ(Edit(dialog, kPrintedWidth)->text(), "8.00");
    FindControlAs<QComboBox>(&dialog, kUnit)->setCurrentIndex(PrintSize::kCentimetres);
    // Stored at the moment of choosing, without waiting for OK.
    EXPECT_EQ(StoredUnit(), PrintSize::kCentimetres);
    EXPECT_EQ(Edit(dialog, kPrintedWidth)->text(), "20.32");
    EXPECT_EQ(Edit(dialog, kPrintedHeight)->text(), "13.55");
    EXPECT_EQ(LabelText(dialog, kPageHeight), "25.40");
    for (int id : {kPageUnit, kPrintedWidthUnit, kPrintedHeightUnit})
        EXPECT_EQ(LabelText(dialog, id), Message(PrintSize::kMessageCentimetres)) << id;
    // Dots per inch do not depend on the unit of the sizes, so this text must stay the same.
    EXPECT_EQ(Edit(dialog, kResolution)->text(), "375");
}

TEST_F(DlgPrintSizeTest, AScaleAboveTheMaximumIsSetToItWhenLeft)
{
    CDlgPrintSize dialog(Letterish(), 0);
    Show(dialog);
    // The focus goes to the resolution, but the range message brings it back to the scale, as the
    // last check shows. The width follows the corrected scale, 8 * 2 = 16 inches, and not the
    // typed 5.
    TypeAndLeave(dialog, kScale, "5", kResolution);
    EXPECT_EQ(Edit(dialog, kScale)->text(), "2.00");
    EXPECT_DOUBLE_EQ(dialog.GetScale(), 2);
    EXPECT_EQ(Edit(dialog, kPrintedWidth)->text(), "16.00");
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text,
              QString::fromStdString(Vantor::CMessageText(PrintSize::kMessageScaleRange, 2.0).GetString()));
    EXPECT_TRUE(Edit(dialog, kScale)->hasFocus());
}

TEST_F(DlgPrintSizeTest, AnEmptiedWidthSetsTheScaleBackToOneWhenLeft)
{
    CDlgPrintSize dialog(Letterish(), 0);
    Show(dialog);
    // Moves the scale away from 1 first, without a message since 1.5 is allowed; otherwise the
    // reset below could not be told from the initial state.
    TypeAndLeave(dialog, kScale, "1.5", kPrintedWidth);
    ASSERT_TRUE(ui.records.empty());
    EXPECT_EQ(Edit(dialog, kPrintedWidth)->text(), "12.00");

    // The reset goes to scale 1 and its 8 inches, not back to the 12 inches shown before the width
    // was emptied.
    TypeAndLeave(dialog, kPrintedWidth, "", kResolution);
    EXPECT_DOUBLE_EQ(dialog.GetScale(), 1);
    EXPECT_EQ(Edit(dialog, kScale)->text(), "1.00");
    EXPECT_EQ(Edit(dialog, kPrintedWidth)->text(), "8.00");
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(PrintSize::kMessageSizeZero));
    EXPECT_TRUE(Edit(dialog, kPrintedWidth)->hasFocus());
}

TEST_F(DlgPrintSizeTest, ATinyScaleFromTheHeightPassesWhenLeftButNotOnOk)
{
    CDlgPrintSize dialog(Letterish(), 0);
    Show(dialog);
    // Leaving the height for OK: in any other edit the tiny scale would be brought into range.
    TypeAndLeave(dialog, kPrintedHeight, "0.27", kOk);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(Edit(dialog, kScale)->text(), "0.05");
    // The height was left without a box, but the scale of 0.27 / 5.33, shown as 0.05, is already
    // marked as out of range.
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(Edit(dialog, kScale)));

    // OK checks the scale against the general minimum, which the height's own lower limit let it
    // pass under, and so refuses with the range message and puts the focus on the scale.
    ClickOk(dialog);
    QApplication::processEvents();
    ASSERT_EQ(ui.records.size(), 1u);
    std::string text;
    Vantor::FormatMessageText(text, kMessageDoubleRange, PrintSize::kMinimumScale, 2.0);
    EXPECT_EQ(ui.records[0].box.text, QString::fromStdString(text));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Edit(dialog, kScale)->hasFocus());
}

TEST_F(DlgPrintSizeTest, OkGivesTheTypedScaleAndTheJobChoice)
{
    CDlgPrintSize dialog(Letterish(), 1);
    EXPECT_TRUE(FindControlAs<QRadioButton>(&dialog, kJobPerPage)->isChecked());
    EXPECT_EQ(dialog.GetRadioChoice(), 1);
    Edit(dialog, kResolution)->selectAll();
    // The typed resolution reaches the scale without the edit being left: 375 / 250 = 1.5 is
    // within range, so OK accepts it without a box.
    QTest::keyClicks(Edit(dialog, kResolution), "250");
    FindControlAs<QRadioButton>(&dialog, kOneJob)->click();
    ClickOk(dialog);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.GetScale(), 1.5);
    // The dialog opened with choice 1, one job per page, so 0 here shows that the click on the
    // other button was taken over.
    EXPECT_EQ(dialog.GetRadioChoice(), 0);
}

} // namespace
