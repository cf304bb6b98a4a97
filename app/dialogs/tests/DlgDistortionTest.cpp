// The distortion dialog offscreen: fast pictures while a slider is dragged with instant update and
// the fine one once the delay has passed after the last movement (a clock of the test's own),
// nothing without live preview, typed values out of range or not numbers; and the lens dialog's
// button that opens it.
#include "app/dialogs/DlgDistortion.h"
#include "app/dialogs/DlgLensAdd.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"

#include "DistortionTesting.h"

#include "engine/foundation/Messages.h"
#include "engine/project/lens/Lens.h"
#include "testing/TempFolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using namespace DistortionTesting;
using namespace DistortionControl;

// The fixture builds a project from one call of BentLines and a 60 degree lens, and opens the
// dialog on them with its timer stopped and its clock reading now. A test passes time by changing
// now and then calling OnTimer itself, so no result depends on how fast the machine is. What the
// tests compare is mostly the preview's render counts, fine ones under true and fast ones under
// false.
class DlgDistortion : public ::testing::Test {
protected:
    DlgDistortion() : m_scope(ui)
    {
        EnsureTileMemory();
        // What the dialog remembers outlives a single instance, so it is reset before and after
        // each test; otherwise a check box set in one test could change the start of the next.
        CDlgDistortion::ResetRemembered();
        project = MakeProject(folder.Path(), {BentLines(1200, 800, Distortion(0, -20, 0), {-300, 300}, {-500, 500})});
        lens.SetFieldOfView(60);
    }
    ~DlgDistortion() override { CDlgDistortion::ResetRemembered(); }

    std::unique_ptr<CDlgDistortion> Open()
    {
        auto dialog = std::make_unique<CDlgDistortion>(lens, app, *project);
        dialog->GetTimer().stop(); // the test ticks it
        // The clock captures the fixture and reads now at each call, so a later change of now
        // reaches a dialog that is already open.
        dialog->SetClock([this] { return now; });
        return dialog;
    }

    static QSlider* Slider(QWidget& dialog, int id) { return FindControlAs<QSlider>(&dialog, id); }
    static QLineEdit* Edit(QWidget& dialog, int id) { return FindControlAs<QLineEdit>(&dialog, id); }

    // A drag of the slider through the values, one per 50 ms of the test's clock.
    void Drag(QSlider* slider, std::initializer_list<int> values)
    {
        // With the slider held down, setValue counts as part of a drag. The helper leaves it down,
        // and a test that wants the end of the drag calls setSliderDown(false) itself.
        slider->setSliderDown(true);
        for (int value : values) {
            slider->setValue(value);
            // The clock also advances after the last value, so on return now is 50 ms past the
            // last move.
            now += 50;
        }
    }

    CRecordingUserInterface ui;
    Testing::CTempFolder folder;
    Vantor::CApplication& app = Vantor::CApplication::GetInstance();
    Vantor::CSmartPtr<Vantor::CProject> project;
    Vantor::CLens lens;
    int64_t now = 1000;

private:
    // Declared after ui and therefore destroyed before it, so the scope never outlives the
    // recorder it was given.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgDistortion, TheFirstPictureIsTheReducedImageRenderedFinely)
{
    auto dialog = Open();
    CDistortionSliderView& preview = dialog->GetPreview();
    ASSERT_TRUE(preview.IsReady());
    // 1200 x 800 comes down to 900 x 600, a factor of 0.75 on both sides.
    EXPECT_EQ(preview.GetSource()->GetWidth(), 900);
    EXPECT_EQ(preview.GetSource()->GetHeight(), 600);
    EXPECT_EQ(preview.GetPreview()->GetWidth(), 467);
    EXPECT_EQ(preview.GetPreview()->GetHeight(), 311);
    // The preview's lens has to carry the size of the reduced image, not the 1200 of the file.
    EXPECT_EQ(preview.GetLens().GetImageWidth(), 900u);
    EXPECT_EQ(preview.GetRenderCount(true), 1);
    EXPECT_EQ(preview.GetRenderCount(false), 0);
}

TEST_F(DlgDistortion, ADragWithInstantUpdateRendersFastAndOnceFinely200MsAfterTheLastMove)
{
    auto dialog = Open();
    CDistortionSliderView& preview = dialog->GetPreview();
    FindControlAs<QCheckBox>(dialog.get(), kInstantUpdate)->setChecked(true);
    // QSlider emits no valueChanged for a value it already has, so the second -5 renders nothing
    // and four values give three fast pictures.
    Drag(Slider(*dialog, kK2Slider), {-5, -5, -12, -20});
    EXPECT_EQ(preview.GetRenderCount(false), 3); // each new position once
    EXPECT_EQ(preview.GetRenderCount(true), 1);
    EXPECT_EQ(Edit(*dialog, kK2)->text(), "-20");
    // The last move was at now - 50.
    const struct {
        // The delay must be exceeded, not just reached: with the last move at 1150, a tick at 1350
        // still renders nothing and one at 1351 renders the fine picture. The later ticks show
        // that it is rendered once only.
        int64_t after;
        int fine;
    } ticks[] = {{100, 1}, {200, 1}, {201, 2}, {400, 2}, {1000, 2}};
    const int64_t lastMove = now - 50;
    for (const auto& tick : ticks) {
        now = lastMove + tick.after;
        dialog->OnTimer();
        EXPECT_EQ(preview.GetRenderCount(true), tick.fine) << tick.after << " ms after the last move";
    }
    Slider(*dialog, kK2Slider)->setSliderDown(false); // the end of the drag: already fine
    EXPECT_EQ(preview.GetRenderCount(true), 2);
    EXPECT_EQ(preview.GetRenderCount(false), 3);
    EXPECT_EQ(dialog->GetDistortion().GetK2(), -20);
}

TEST_F(DlgDistortion, ADragWithoutInstantUpdateRendersOnceWhenItEnds)
{
    auto dialog = Open();
    CDistortionSliderView& preview = dialog->GetPreview();
    Drag(Slider(*dialog, kK1Slider), {3, 8, 15});
    now += 1000;
    // A full second has passed with the slider still down, yet the tick must not render: without
    // instant update only the release does.
    dialog->OnTimer();
    EXPECT_EQ(preview.GetRenderCount(false), 0);
    EXPECT_EQ(preview.GetRenderCount(true), 1);
    Slider(*dialog, kK1Slider)->setSliderDown(false);
    EXPECT_EQ(preview.GetRenderCount(true), 2);
    EXPECT_EQ(preview.GetRenderCount(false), 0);
}

TEST_F(DlgDistortion, WithoutLivePreviewNothingRendersAndThePreviewShowsTheNoPictureText)
{
    auto dialog = Open();
    CDistortionSliderView& preview = dialog->GetPreview();
    // Instant update is switched on as well, to show that it renders nothing while live preview is
    // off.
    FindControlAs<QCheckBox>(dialog.get(), kInstantUpdate)->setChecked(true);
    FindControlAs<QAbstractButton>(dialog.get(), kLivePreview)->click();
    EXPECT_FALSE(preview.IsShowingPreview());
    Drag(Slider(*dialog, kK3Slider), {4, 9});
    Slider(*dialog, kK3Slider)->setSliderDown(false);
    Slider(*dialog, kK1Slider)->setValue(7); // a step by keys
    Edit(*dialog, kK2)->setText("12");
    // setText alone does not emit editingFinished, so the signal that makes the dialog read the
    // edit is sent by hand.
    emit Edit(*dialog, kK2)->editingFinished();
    now += 1000;
    dialog->OnTimer();
    EXPECT_EQ(preview.GetRenderCount(false), 0);
    EXPECT_EQ(preview.GetRenderCount(true), 1); // the first picture only
    preview.resize(300, 300);
    const QImage shot = preview.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 150), preview.GetBackground()); // no picture in the middle
    // The coefficients keep following the controls while nothing is drawn, so the picture can
    // catch up later.
    EXPECT_EQ(dialog->GetDistortion().GetK3(), 9);

    // All the changes made meanwhile cost a single fine render, which takes the count from 1 to 2.
    FindControlAs<QAbstractButton>(dialog.get(), kLivePreview)->click(); // back on: the picture again
    EXPECT_TRUE(preview.IsShowingPreview());
    EXPECT_EQ(preview.GetRenderCount(true), 2);
}

TEST_F(DlgDistortion, TypedCoefficientsAreReadAsLeadingWholeNumbersAndCheckedOnOk)
{
    const struct {
        QString typed;
        // The edit is rewritten with a sign and padded to three characters, so 0 becomes " +0".
        QString shown;
        int32_t value;
        int slider;
        bool accepted;
    } cases[] = {
        // The lens's coefficients stop at -50 and 50; the edit keeps what was typed for the check.
        {"60", "+60", 50, 50, false},
        {"abc", " +0", 0, 0, true},
        {"-7x", " -7", -7, -7, true},
        {"-51", "-51", -50, -50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ui.records.clear();
        auto dialog = Open();
        // The opening picture is already counted, so the check below looks at the difference only.
        const int renders = dialog->GetPreview().GetRenderCount(true);
        Edit(*dialog, kK1)->setText(c.typed);
        emit Edit(*dialog, kK1)->editingFinished();
        EXPECT_EQ(Edit(*dialog, kK1)->text(), c.shown);
        EXPECT_EQ(dialog->GetDistortion().GetK1(), c.value);
        EXPECT_EQ(Slider(*dialog, kK1Slider)->value(), c.slider);
        // A render follows only a coefficient that really changes: "abc" reads as 0, which the
        // lens already has, while "60" moves it from 0 to 50.
        EXPECT_EQ(dialog->GetPreview().GetRenderCount(true), renders + (c.value != 0 ? 1 : 0));
        dialog->show();
        FindControlAs<QAbstractButton>(dialog.get(), 1)->click();
        // OK checks the number left in the edit, not the limited one in the lens: "60" is refused
        // although the lens holds 50.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            std::string text;
            Vantor::FormatMessageText(text, kMessageIntRange, -50, 50);
            ASSERT_EQ(ui.Texts().size(), 1u);
            EXPECT_EQ(ui.Texts()[0], QString::fromStdString(text));
        }
    }
}

TEST_F(DlgDistortion, TheLensDialogTakesTheCoefficientsOfAnAcceptedDistortionDialogOnly)
{
    lens.GetDistortion().SetK2(4);
    const struct {
        bool accept;
        int32_t k1, k2;
    } cases[] = {{true, -9, 15}, {false, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        CDlgLensAdd add(lens, app, project.Get());
        EXPECT_TRUE(FindControl(&add, LensAddControl::kDistortion)->isEnabled());
        // The answer runs in place of the user when the click below opens the distortion dialog,
        // and what it returns is the result the lens dialog sees.
        ui.dialogAnswers.push_back([&](QDialog& dialog) {
            auto& distortion = dynamic_cast<CDlgDistortion&>(dialog);
            // Still 4 in the second pass, so the first pass, though accepted, must not have
            // written to the caller's lens.
            EXPECT_EQ(Slider(distortion, kK2Slider)->value(), 4);
            Edit(distortion, kK1)->setText("-9");
            emit Edit(distortion, kK1)->editingFinished();
            Slider(distortion, kK2Slider)->setValue(15);
            // Both coefficients are already changed here, so a rejected dialog has something to
            // discard.
            if (!c.accept) return int(QDialog::Rejected);
            distortion.accept();
            return distortion.result();
        });
        FindControlAs<QAbstractButton>(&add, LensAddControl::kDistortion)->click();
        EXPECT_EQ(add.GetLens().GetDistortion().GetK1(), c.accept ? -9 : 0);
        EXPECT_EQ(add.GetLens().GetDistortion().GetK2(), c.accept ? 15 : 4);
        std::string line;
        // The expected label is built from the lens dialog's own coefficients, so the text must
        // match them after a rejection too.
        Vantor::FormatMessageText(line, kMessageDistortionLine, add.GetLens().GetDistortion().GetK1(),
                                  add.GetLens().GetDistortion().GetK2(), 0);
        EXPECT_EQ(FindControlAs<QLabel>(&add, LensAddControl::kDistortionLine)->text(), QString::fromStdString(line));
    }
}

} // namespace
