// The image size dialog: the other side following a typed one in pixels and percent, a side that
// would round to 0, the unit switch, the memory texts, and the dialog driven by keys: what is
// typed stays, the checks on OK.
#include "app/dialogs/DlgImageSize.h"
#include "app/dialogs/ImageSizeModel.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgValidation.h"

#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/ApplicationConfiguration.h"
#include "testing/CommaLocale.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ImageSizeControl;
using ImageSize::CModel;
using ImageSize::kPercent;
using ImageSize::kPixels;

// Checks the size arithmetic on the model alone and then again through the dialog, where key
// presses and unit boxes drive it. The model keeps an exact size in pixels, while the fields show
// it rounded in their own units, and many expectations exist to hold those two apart. The dialog
// tests share a fixture that records message boxes, so a refusal on OK can be counted and its text
// compared. Most numbers start from 1000 x 500 at 3 bytes a pixel, which is 1500000 bytes.
constexpr int32_t kRgb8 = 2;

QString Message(int32_t id)
{
    std::string text;
    Vantor::LoadMessage(text, id);
    return QString::fromStdString(text);
}

// The new size goes in first and the starting size second; swapping them would still give a
// plausible text.
QString MemoryMessage(const QString& now, const QString& before)
{
    std::string text;
    Vantor::FormatMessageText(text, ImageSize::kMessageNewMemory, now.toStdString(), before.toStdString());
    return QString::fromStdString(text);
}

TEST(ImageSizeModelTest, TheOtherSideFollowsATypedSideInItsUnit)
{
    // The field columns hold what is shown, rounded in the field's unit; the current columns hold
    // the exact size in pixels. Width 1 on 1000 x 400 gives a height of 0.4, which would round to
    // 0, so the height becomes 1 and the width follows as 1000 / 400 = 2.5, shown as 3. On 1000 x
    // 500 the height is 0.5, which already rounds to 1, so the width stays 1.
    const struct {
        const char* what;
        int width, height;
        int widthUnit, heightUnit;
        bool typedWidth;
        int value;
        int widthField, heightField;
        double currentWidth, currentHeight;
    } cases[] = {
        {"width in percent", 1000, 500, kPercent, kPixels, true, 50, 50, 250, 500, 250},
        {"both in percent", 1000, 500, kPercent, kPercent, true, 50, 50, 50, 500, 250},
        {"height in pixels", 1000, 500, kPixels, kPixels, false, 250, 500, 250, 500, 250},
        {"height in percent, width in pixels", 1000, 500, kPixels, kPercent, false, 10, 100, 10, 100, 50},
        {"width in pixels, height in percent", 1000, 500, kPixels, kPercent, true, 250, 250, 25, 250, 125},
        {"half a pixel rounds up", 1000, 500, kPixels, kPixels, true, 1, 1, 1, 1, 0.5},
        {"a height of 0 becomes 1, the width follows", 1000, 400, kPixels, kPixels, true, 1, 3, 1, 2.5, 1},
        {"a width of 0 becomes 1, the height follows", 10, 1000, kPixels, kPixels, false, 1, 1, 100, 1, 100},
    };
    for (const auto& c : cases) {
        CModel model(c.width, c.height, kRgb8);
        // The units are set before the edit because a typed number counts in the unit in force: 50
        // means 500 pixels of 1000 once the width is in percent.
        model.SetWidthUnit(c.widthUnit);
        model.SetHeightUnit(c.heightUnit);
        if (c.typedWidth) model.WidthEdited(c.value);
        else model.HeightEdited(c.value);
        EXPECT_EQ(model.WidthField(), c.widthField) << c.what;
        EXPECT_EQ(model.HeightField(), c.heightField) << c.what;
        EXPECT_DOUBLE_EQ(model.CurrentWidth(), c.currentWidth) << c.what;
        EXPECT_DOUBLE_EQ(model.CurrentHeight(), c.currentHeight) << c.what;
    }
}

TEST(ImageSizeModelTest, ASwitchedUnitShowsTheCurrentSizeRoundedInIt)
{
    CModel model(1000, 500, kRgb8);
    model.WidthEdited(333); // 333 x 166.5
    model.SetWidthUnit(kPercent);
    model.SetHeightUnit(kPercent);
    // 333 of 1000 is 33.3 percent, and 166.5 of 500 is 33.3 percent too.
    EXPECT_EQ(model.WidthField(), 33);
    EXPECT_EQ(model.HeightField(), 33);
    model.SetWidthUnit(kPixels);
    model.SetHeightUnit(kPixels);
    // Going back gives 333, not the 330 that the shown 33 percent would make, so a switch has to
    // convert from the exact size and not from the field.
    EXPECT_EQ(model.WidthField(), 333);
    EXPECT_EQ(model.HeightField(), 167);
    EXPECT_DOUBLE_EQ(model.CurrentHeight(), 166.5) << "switching rounds only the field";
}

TEST(ImageSizeModelTest, PixelKindsGiveBytesAndFormatNames)
{
    // Kind 6 stands for a kind without a size of its own: it gives 0 bytes but still falls back to
    // the 8-bit colour text.
    const struct {
        int32_t kind;
        int bytes;
        int32_t message;
    } cases[] = {
        {1, 1, ImageSize::kMessageGrey8},    {2, 3, ImageSize::kMessageColour8}, {3, 2, ImageSize::kMessageGrey16},
        {4, 6, ImageSize::kMessageColour16}, {6, 0, ImageSize::kMessageColour8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageSize::BytesPerPixel(c.kind), c.bytes) << c.kind;
        EXPECT_EQ(ImageSize::PixelFormatMessage(c.kind), c.message) << c.kind;
    }
}

TEST(ImageSizeModelTest, SizesAreShownInKilobytesBelowAMebibyteThenMegabytesThenGigabytes)
{
    const QString kb = Message(ImageSize::kMessageKilobytes);
    const QString mb = Message(ImageSize::kMessageMegabytes);
    const QString gb = Message(ImageSize::kMessageGigabytes);
    // The unit is chosen from the byte count before rounding, so one byte below a step still reads
    // 1024.0 in the smaller unit. The divisor is 1024: 375000 / 1024 = 366.2, and 1500000 /
    // 1048576 = 1.43, shown as 1.4.
    const struct {
        double bytes;
        QString text;
    } cases[] = {
        {0, "0.0 " + kb},
        {375000, "366.2 " + kb},
        {1048575, "1024.0 " + kb},
        {1048576, "1.0 " + mb},
        {1500000, "1.4 " + mb},
        {1073741823, "1024.0 " + mb},
        {1073741824, "1.0 " + gb},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageSize::SizeText(c.bytes), c.text) << c.bytes;

    // While this object lives, numbers may be formatted with a decimal comma; the size text must
    // keep its point regardless. The checks above have already run when the rest is skipped.
    Testing::CCommaNumberLocale comma;
    if (!comma.IsInForce()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    EXPECT_EQ(ImageSize::SizeText(1500000), "1.4 " + mb);
}

TEST(ImageSizeModelTest, TheMemoryTextComparesTheNewSizeWithTheStart)
{
    CModel model(1000, 500, kRgb8);
    const QString start = ImageSize::SizeText(1500000);
    EXPECT_EQ(model.MemoryText(), start);
    model.SetWidthUnit(kPercent);
    model.WidthEdited(50);
    // Half the width also halves the height, so the new size is 500 x 250 x 3 = 375000 bytes.
    EXPECT_EQ(model.MemoryText(), MemoryMessage(ImageSize::SizeText(375000), start));
    // Percent counts from the starting size, not from the current one, so 100 restores 1000 x 500
    // and the text drops the comparison.
    model.WidthEdited(100);
    EXPECT_EQ(model.MemoryText(), start);
}

class DlgImageSizeTest : public ::testing::Test {
protected:
    DlgImageSizeTest() : m_scope(ui) {}

    static QLineEdit* Edit(QWidget& dialog, int id) { return FindControlAs<QLineEdit>(&dialog, id); }
    static void Type(QWidget& dialog, int id, const QString& text)
    {
        QLineEdit* edit = Edit(dialog, id);
        // With everything selected, the first key replaces the old number. The keys arrive one by
        // one, so the dialog also sees the values in between: typing 50 passes through 5. Unlike
        // setText, key presses make the line edit report a user's edit.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void ClickOk(QWidget& dialog) { FindControlAs<QAbstractButton>(&dialog, kOk)->click(); }

    CRecordingUserInterface ui;

private:
    // Declared after ui, so it is built after the recorder and destroyed before it.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgImageSizeTest, TypingHalfTheWidthInPercentHalvesTheHeightAndTellsTheMemory)
{
    CDlgImageSize dialog(1000, 500, kRgb8);
    EXPECT_EQ(FindControlAs<QLabel>(&dialog, kPixelFormat)->text(), Message(ImageSize::kMessageColour8));
    EXPECT_EQ(FindControlAs<QLabel>(&dialog, kMemory)->text(), ImageSize::SizeText(1500000));
    // The unit constants double as the indices of the combo box entries.
    FindControlAs<QComboBox>(&dialog, kWidthUnit)->setCurrentIndex(kPercent);
    EXPECT_EQ(Edit(dialog, kWidth)->text(), "100");

    Type(dialog, kWidth, "50");
    // The height is still in pixels here, so it shows 250; only after its own unit is switched
    // does it show 50.
    EXPECT_EQ(Edit(dialog, kHeight)->text(), "250");
    EXPECT_EQ(FindControlAs<QLabel>(&dialog, kMemory)->text(),
              MemoryMessage(ImageSize::SizeText(375000), ImageSize::SizeText(1500000)));
    FindControlAs<QComboBox>(&dialog, kHeightUnit)->setCurrentIndex(kPercent);
    EXPECT_EQ(Edit(dialog, kHeight)->text(), "50");

    ClickOk(dialog);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.GetCurrentWidth(), 500);
    EXPECT_DOUBLE_EQ(dialog.GetCurrentHeight(), 250);
}

TEST_F(DlgImageSizeTest, WhatIsTypedStaysAndTheOtherSideIsNotRoundTripped)
{
    // 333 x 166.5 shows the height as 167; were the written height taken as typed, the width
    // would come back as 334.
    CDlgImageSize dialog(1000, 500, kRgb8);
    // Passes through 3 and 33 with heights of 1.5 and 16.5, so every key tries the rounding of the
    // written height.
    Type(dialog, kWidth, "333");
    EXPECT_EQ(Edit(dialog, kWidth)->text(), "333");
    EXPECT_EQ(Edit(dialog, kHeight)->text(), "167");
    EXPECT_DOUBLE_EQ(dialog.GetCurrentWidth(), 333);
    EXPECT_DOUBLE_EQ(dialog.GetCurrentHeight(), 166.5);
}

TEST_F(DlgImageSizeTest, AWidthOfOnePixelOnAWideImageMakesTheHeightOne)
{
    CDlgImageSize dialog(1000, 400, kRgb8);
    Type(dialog, kWidth, "1");
    EXPECT_EQ(Edit(dialog, kHeight)->text(), "1");
    // The one case here where the typed field itself is rewritten: the height is lifted from 0.4
    // to 1 and the width has to follow it.
    EXPECT_EQ(Edit(dialog, kWidth)->text(), "3");
    EXPECT_DOUBLE_EQ(dialog.GetCurrentWidth(), 2.5);
    EXPECT_DOUBLE_EQ(dialog.GetCurrentHeight(), 1);
}

TEST_F(DlgImageSizeTest, AnEmptiedFieldChangesNothingAndIsRefusedOnOk)
{
    CDlgImageSize dialog(1000, 500, kRgb8);
    // Emptied by a key so that it counts as a user's edit; the size must stay at the last valid
    // one, and the other field must not move.
    Edit(dialog, kHeight)->selectAll();
    QTest::keyClick(Edit(dialog, kHeight), Qt::Key_Backspace);
    EXPECT_EQ(Edit(dialog, kWidth)->text(), "1000");
    EXPECT_DOUBLE_EQ(dialog.GetCurrentHeight(), 500);
    ClickOk(dialog);
    ASSERT_EQ(ui.records.size(), 1u);
    std::string text;
    // The upper limit in the text is that of the height, read from the configuration, so the test
    // does not depend on a fixed number.
    Vantor::FormatMessageText(text, kMessageIntRange, 1,
                              Vantor::CApplication::GetInstance().GetConfiguration().GetMaximumImageHeight());
    EXPECT_EQ(ui.records[0].box.text, QString::fromStdString(text));
    // The dialog is never run with exec, and a QDialog's result starts as rejected, so anything
    // but accepted means that OK did not close it.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(DlgImageSizeTest, AWidthBeyondTheLargestImageIsRedAndRefused)
{
    const int maximum = Vantor::CApplication::GetInstance().GetConfiguration().GetMaximumImageWidth();
    CDlgImageSize dialog(1000, 500, kRgb8);
    Type(dialog, kWidth, QString::number(maximum + 1));
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(Edit(dialog, kWidth)));
    // The height follows at half of maximum + 1. It can stay unmarked only while that half lies
    // within the height limit.
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(Edit(dialog, kHeight)));
    ClickOk(dialog);
    ASSERT_EQ(ui.records.size(), 1u);
    std::string text;
    Vantor::FormatMessageText(text, kMessageIntRange, 1, maximum);
    EXPECT_EQ(ui.records[0].box.text, QString::fromStdString(text));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // The limit itself is allowed: the same dialog loses the mark and is accepted once the value
    // is exactly the maximum.
    Type(dialog, kWidth, QString::number(maximum));
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(Edit(dialog, kWidth)));
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.GetCurrentWidth(), maximum);
}

} // namespace
