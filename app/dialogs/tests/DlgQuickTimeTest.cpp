// The movie options dialog offscreen: its checks and handlers on one table of cases, what OK and
// Cancel leave in the movie parameters and the defaults of the next movie, and the parameter check
// of the movie library in the desktop.
#include "app/dialogs/DlgQuickTime.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"

#include "engine/bitmapio/AuxiliaryImageInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/quicktime/QuickTimeLibrary.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace QuickTimeControl;
using Vantor::CQuickTimeVROptions;

// Drives the movie options dialog with key and button events and compares its controls, the
// recorded message boxes and the stored options. Prepare attaches new movie parameters to the
// shared save arguments, the dialog works on those, and Stored reads them back, so Prepare has to
// run first. Option objects leave their values behind as the defaults of the next movie, which is
// why the built-in defaults are restored around the tests and before each table case. The editor
// installed in the movie library is tested last, through the library's own preparation of a save.
QString Message(int32_t id)
{
    std::string text;
    Vantor::FormatMessageText(text, id);
    return QString::fromStdString(text);
}

// The limits reach the formatter with the types given here, so callers pass ints for the int range
// message and doubles such as 10.0 for the double range message.
template <class A, class B>
QString Message(int32_t id, A minimum, B maximum)
{
    std::string text;
    Vantor::FormatMessageText(text, id, minimum, maximum);
    return QString::fromStdString(text);
}

// The id must belong to a line edit of the dialog, because callers use the result without testing
// it for null.
QLineEdit* Edit(QWidget& dialog, int id)
{
    return FindControlAs<QLineEdit>(&dialog, id);
}

QAbstractButton* Button(QWidget& dialog, int id)
{
    return FindControlAs<QAbstractButton>(&dialog, id);
}

// Types the text into the edit as the user does (the edit has the focus).
void Type(QWidget& dialog, int id, const QString& text)
{
    QLineEdit* edit = Edit(dialog, id);
    // Taking the focus also takes it from the edit typed in before, so that edit is left just as
    // when a user moves on.
    edit->setFocus(Qt::TabFocusReason);
    // The keys replace the selection; without it a typed 7 would join the digits already in the
    // edit.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Moves the focus on to the viewer width (leaving the edit typed last).
void Leave(QWidget& dialog)
{
    // The callers type into the source width or the pan angle last, so this is a real change of
    // focus. Were the viewer width focused already, nothing would be left.
    Edit(dialog, kViewWidth)->setFocus(Qt::TabFocusReason);
}

// A picture of 3600 x 1200 pixels covering 180 degrees between the limits (degrees).
struct SPicture {
    // 3600 pixels over 180 degrees are 20 pixels a degree across. The limits set the vertical
    // span, and their distances from 0 decide which vertical modes are offered.
    double lower = -30;
    double upper = 30;
};

class DlgQuickTimeTest : public ::testing::Test {
protected:
    DlgQuickTimeTest() : m_scope(ui) { CQuickTimeVROptions::RestoreBuiltInDefaults(); }
    ~DlgQuickTimeTest() override
    {
        // The parameters go before the defaults are restored, since options that end here would
        // otherwise put their own values back as defaults.
        arguments.SetFormatParameters(nullptr);
        CQuickTimeVROptions::RestoreBuiltInDefaults();
        Vantor::CApplication::GetInstance().SetCouldUseGUI(m_couldUseGUI);
    }

    // Movie parameters made for the picture, as the movie library makes them.
    void Prepare(SPicture picture, bool placed = true)
    {
        reference = Vantor::MakeCounted<Vantor::CAuxiliaryImageInformation>(
            Vantor::CQuadrilateral::FromRect(-90, picture.lower, 90, picture.upper), 0);
        // The parameters are constructed from the arguments, so the size and the image reference
        // have to be in place before the last line.
        arguments.SetFormatName("mov");
        arguments.width = 3600;
        arguments.height = 1200;
        arguments.imageReference = placed ? reference.Get() : nullptr;
        arguments.SetFormatParameters(Vantor::MakeCounted<Vantor::CQuickTimeFileSaveParameters>(arguments).Get());
    }
    // Returns the live options, not a copy, and casts without a check: the arguments must hold
    // movie parameters. A later Prepare replaces them, so a reference must not be kept across it.
    CQuickTimeVROptions& Stored()
    {
        return static_cast<Vantor::CQuickTimeFileSaveParameters*>(arguments.GetFormatParameters())->GetOptions();
    }
    static void Show(QDialog& dialog)
    {
        // Focus changes and hasFocus work only in an active window, so the tests that type wait
        // for activation before the first key.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Declared before m_scope, so the recorder exists before the scope takes it and outlives the
    // scope on destruction.
    CRecordingUserInterface ui;
    Vantor::CBitmapFileSaveArguments arguments;
    Vantor::CSmartPtr<Vantor::CAuxiliaryImageInformation> reference;

private:
    CUserInterfaceScope m_scope;
    // Read while the fixture is constructed, before a test body can change the flag of the shared
    // application object.
    bool m_couldUseGUI = Vantor::CApplication::GetInstance().GetCouldUseGUI();
};

TEST_F(DlgQuickTimeTest, ChecksHandlersAndOkOnOneTable)
{
    struct SCase {
        const char* name;
        SPicture picture;
        int defaultVerticalMode; // of the movie before
        std::function<void(CDlgQuickTime&)> act;
        std::vector<int> redControls; // shown invalid before OK
        // Without a value, OK has to be accepted and no box may appear.
        std::optional<QString> refusal; // the box of a refused OK
        int focusAfterRefusal = 0;
        // Runs after OK, for refused cases too; an empty function is skipped.
        std::function<void(CDlgQuickTime&, const CQuickTimeVROptions& stored)> check = {};
    };
    const SCase cases[] = {
        {"quality 7", {}, 0, [](CDlgQuickTime& d) { Type(d, kQuality, "7"); }, {kQuality},
         Message(kMessageIntRange, 1, 6), kQuality,
         [](CDlgQuickTime& d, const CQuickTimeVROptions&) {
             // The typed 7 does reach the slider, which stops at its maximum of 6 while the edit
             // keeps the 7 and is shown invalid.
             EXPECT_EQ(FindControlAs<QSlider>(&d, kQualitySlider)->value(), 6) << "the slider offers 1 to 6 only";
         }},
        {"quality 0", {}, 0, [](CDlgQuickTime& d) { Type(d, kQuality, "0"); }, {kQuality},
         Message(kMessageIntRange, 1, 6), kQuality},
        {"pan 9", {}, 0, [](CDlgQuickTime& d) { Type(d, kPanAngle, "9"); }, {kPanAngle},
         Message(kMessageDoubleRange, 10.0, 360.0), kPanAngle},
        {"pan 361", {}, 0, [](CDlgQuickTime& d) { Type(d, kPanAngle, "361"); }, {kPanAngle},
         Message(kMessageDoubleRange, 10.0, 360.0), kPanAngle},
        {"initial 200 after pan 180 typed", {}, 0,
         [](CDlgQuickTime& d) {
             Type(d, kInitialAngle, "200");
             Type(d, kPanAngle, "360");
             // The pan angle is the upper limit of the initial angle: 200 is valid at 360 and
             // becomes invalid again at 180, although its own edit was not touched in between.
             EXPECT_FALSE(CDlgValidation::IsShownInvalid(Edit(d, kInitialAngle)));
             Type(d, kPanAngle, "180");
         },
         {kInitialAngle}, Message(kMessageDoubleRange, 0.0, 180.0), kInitialAngle},
        {"view width 2049", {}, 0, [](CDlgQuickTime& d) { Type(d, kViewWidth, "2049"); }, {kViewWidth},
         Message(kMessageIntRange, 0, 2048), kViewWidth},
        {"source height 2048 with Sorenson Video", {}, 0,
         [](CDlgQuickTime& d) {
             // 2048 is within the range of the height edit, so nothing turns red. The conflict
             // with the codec shows up at OK, and the focus goes to the codec button instead of
             // the edit.
             Button(d, kSorenson)->click();
             Type(d, kSourceHeight, "2048");
         },
         {}, Message(kMessageSorensonTooHigh), kSorenson},
        {"source height 2048 with Cinepak", {}, 0,
         [](CDlgQuickTime& d) {
             Button(d, kCinepak)->click();
             Type(d, kSourceHeight, "2048");
         },
         {}, std::nullopt, 0, [](CDlgQuickTime&, const CQuickTimeVROptions& s) { EXPECT_EQ(s.codec, 1); }},
        {"source height 2048 with Photo JPEG", {}, 0,
         [](CDlgQuickTime& d) {
             Button(d, kPhotoJpeg)->click();
             Type(d, kSourceHeight, "2048");
         },
         {}, std::nullopt, 0, [](CDlgQuickTime&, const CQuickTimeVROptions& s) { EXPECT_EQ(s.codec, 2); }},
        {"source width 1000 left", {}, 0,
         [](CDlgQuickTime& d) {
             // The width is adjusted when the edit is left, not while typing, so Leave must come
             // before the comparison.
             Type(d, kSourceWidth, "1000");
             Leave(d);
             EXPECT_EQ(Edit(d, kSourceWidth)->text(), "1008");
             // On a cylinder the radius is 1008 / pi = 320.9 pixels, and 2 x 320.9 x tan 30
             // degrees = 370.5, shown as 370.
             EXPECT_EQ(Edit(d, kSourceHeight)->text(), "370"); // +-30 degrees over 180 at 5.6 pixels a degree
         },
         {}, std::nullopt, 0,
         [](CDlgQuickTime&, const CQuickTimeVROptions& s) {
             EXPECT_EQ(s.sourceWidth, 1008);
             EXPECT_EQ(s.sourceHeight, 370);
         }},
        {"pan 90 left", {}, 0,
         [](CDlgQuickTime& d) {
             Type(d, kPanAngle, "90");
             Leave(d);
             EXPECT_EQ(Edit(d, kSourceWidth)->text(), "3600");
             // 3600 pixels over 90 degrees give a radius of 2291.8, and the limits shrink to +-15
             // degrees: 2 x 2291.8 x tan 15 degrees = 1228.2.
             EXPECT_EQ(Edit(d, kSourceHeight)->text(), "1228"); // the limits halve with the angle
         },
         {}, std::nullopt, 0,
         [](CDlgQuickTime&, const CQuickTimeVROptions& s) {
             EXPECT_EQ(s.panAngle, 90);
             EXPECT_EQ(s.sourceHeight, 1228);
         }},
        {"limits -30/+30 leave mode 0 only", {-30, 30}, 2,
         [](CDlgQuickTime& d) {
             // Both limits lie 30 degrees from 0, so the smaller and the larger one would give the
             // same view. The inherited mode 2 therefore falls back to 0.
             EXPECT_FALSE(Button(d, kVerticalSmaller)->isEnabled());
             EXPECT_FALSE(Button(d, kVerticalLarger)->isEnabled());
             EXPECT_TRUE(Button(d, kVerticalHalfSpan)->isChecked());
         },
         {}, std::nullopt, 0, [](CDlgQuickTime&, const CQuickTimeVROptions& s) { EXPECT_EQ(s.verticalViewMode, 0); }},
        {"limits 10/50 leave mode 0 only", {10, 50}, 2,
         [](CDlgQuickTime& d) {
             EXPECT_FALSE(Button(d, kVerticalLarger)->isEnabled());
             Button(d, kPhotoJpeg)->click(); // the source made for mode 2 is too high for Sorenson Video
         },
         {}, std::nullopt, 0,
         [](CDlgQuickTime&, const CQuickTimeVROptions& s) {
             EXPECT_EQ(s.verticalViewMode, 0);
             // Half of the 40 degree span is 20: 2 x 1145.9 x tan 20 degrees = 834. With 50
             // degrees the same sum would be about 2731.
             EXPECT_EQ(s.sourceHeight, 834); // +-20 degrees, not +-50
         }},
        {"limits -20/+40 offer every mode", {-20, 40}, 2,
         [](CDlgQuickTime& d) {
             EXPECT_TRUE(Button(d, kVerticalSmaller)->isEnabled());
             EXPECT_TRUE(Button(d, kVerticalLarger)->isChecked());
             // Mode 1 takes the limit nearer to 0, here 20 of 20 and 40 degrees, and the height is
             // recomputed at the click without leaving an edit.
             Button(d, kVerticalSmaller)->click();
             EXPECT_EQ(Edit(d, kSourceHeight)->text(), "834"); // +-20 degrees at 20 pixels a degree
         },
         {}, std::nullopt, 0,
         [](CDlgQuickTime&, const CQuickTimeVROptions& s) {
             EXPECT_EQ(s.verticalViewMode, 1);
             EXPECT_EQ(s.sourceHeight, 834);
         }},
        {"slider and quality edit follow each other", {}, 0,
         [](CDlgQuickTime& d) {
             FindControlAs<QSlider>(&d, kQualitySlider)->setValue(2);
             EXPECT_EQ(Edit(d, kQuality)->text(), "2");
             Type(d, kQuality, "5");
             EXPECT_EQ(FindControlAs<QSlider>(&d, kQualitySlider)->value(), 5);
             Button(d, kOpenWhenDone)->click();
             Type(d, kInitialAngle, "45");
             Type(d, kViewHeight, "480");
         },
         {}, std::nullopt, 0,
         [](CDlgQuickTime&, const CQuickTimeVROptions& s) {
             EXPECT_EQ(s.quality, 5);
             EXPECT_EQ(s.openMovie, 1);
             EXPECT_EQ(s.startAngle, 45);
             EXPECT_EQ(s.viewHeight, 480);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui.records.clear();
        CQuickTimeVROptions::RestoreBuiltInDefaults();
        {
            // The inner block ends this object before Prepare, so its mode is the default that the
            // new parameters start from.
            CQuickTimeVROptions before;
            before.verticalViewMode = c.defaultVerticalMode;
        }
        Prepare(c.picture);
        // A copy, because the dialog may change the live options and a refused OK is compared with
        // the values from before.
        const CQuickTimeVROptions original = Stored();
        CDlgQuickTime dialog(arguments);
        Show(dialog);
        EXPECT_EQ(Edit(dialog, kViewHeight)->text(), QString::number(original.viewHeight));
        c.act(dialog);
        // Goes through the seven edits, so one turning red unexpectedly fails as well as one
        // staying normal.
        for (int id : {kQuality, kPanAngle, kInitialAngle, kViewWidth, kViewHeight, kSourceWidth, kSourceHeight}) {
            const bool red = std::find(c.redControls.begin(), c.redControls.end(), id) != c.redControls.end();
            EXPECT_EQ(CDlgValidation::IsShownInvalid(Edit(dialog, id)), red) << id;
        }
        Button(dialog, kOk)->click();
        if (c.refusal) {
            // One box and no more: a second message would make the lists differ.
            ASSERT_EQ(ui.Texts(), std::vector<QString>{*c.refusal});
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(FindControl(&dialog, c.focusAfterRefusal)->hasFocus());
            EXPECT_EQ(Stored().quality, original.quality);
            EXPECT_EQ(Stored().sourceHeight, original.sourceHeight);
            EXPECT_EQ(Stored().panAngle, original.panAngle);
        } else {
            EXPECT_TRUE(ui.records.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        if (c.check) c.check(dialog, Stored());
        // A refused dialog is still open here and must give way to the next case's dialog, which
        // has to become the active window.
        dialog.hide();
    }
}

TEST_F(DlgQuickTimeTest, CancelKeepsTheParametersAndTheNextMovieStartsFromTheDialog)
{
    Prepare({});
    const CQuickTimeVROptions original = Stored();
    {
        // The dialog ends with this block, before next is constructed. Cancelling leaves the
        // movie's own parameters alone, yet the adjusted width of 1008 carries over as a default.
        CDlgQuickTime dialog(arguments);
        Show(dialog);
        Type(dialog, kSourceWidth, "1000");
        Leave(dialog);
        Button(dialog, 2)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Stored().sourceWidth, original.sourceWidth);
    EXPECT_EQ(Stored().sourceHeight, original.sourceHeight);
    const CQuickTimeVROptions next;
    EXPECT_EQ(next.sourceWidth, 1008);
}

TEST_F(DlgQuickTimeTest, TheParameterCheckWarnsAboutAPictureWithoutPlacementFirst)
{
    const struct {
        bool placed;
        // When false, the warning box is left out but the options dialog still runs.
        bool userInterface;
        int answer;
        std::vector<bool> records; // true: a dialog, false: a box
        bool result;
    } cases[] = {
        {false, true, QDialog::Accepted, {false, true}, true},
        {false, true, QDialog::Rejected, {false, true}, false},
        {false, false, QDialog::Accepted, {true}, true},
        {true, true, QDialog::Accepted, {true}, true},
    };
    for (const auto& c : cases) {
        ui.records.clear();
        CQuickTimeVROptions::RestoreBuiltInDefaults();
        Vantor::CApplication::GetInstance().SetCouldUseGUI(c.userInterface);
        Prepare({}, c.placed);
        ui.dialogAnswers.push_back([&c](QDialog& dialog) {
            // Set for both answers, so a rejected dialog has a changed value that must not reach
            // the parameters.
            Edit(dialog, kQuality)->setText("2");
            if (c.answer == QDialog::Accepted) Button(dialog, kOk)->click();
            // After OK the dialog's own result is returned, so a refused OK would not pass for an
            // accepted one.
            return c.answer == QDialog::Accepted ? dialog.result() : int(QDialog::Rejected);
        });
        EXPECT_EQ(EditQuickTimeSaveParameters(arguments), c.result);
        ASSERT_EQ(ui.records.size(), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(ui.records[i].dialog, c.records[i]);
        if (!c.records.front()) {
            EXPECT_EQ(ui.records.front().box.text, Message(kMessageMovieWithoutPlacement));
        }
        // 4 is the built-in quality, which stays when the dialog is rejected.
        EXPECT_EQ(Stored().quality, c.result ? 2 : 4);
        ui.dialogAnswers.clear();
    }
}

TEST_F(DlgQuickTimeTest, ArgumentsWithoutMovieParametersFailTheCheckWithoutAsking)
{
    // The interface is switched on, so the absence of records comes from the missing parameters
    // and not from this flag.
    Vantor::CApplication::GetInstance().SetCouldUseGUI(true);
    arguments.SetFormatName("mov");
    EXPECT_FALSE(EditQuickTimeSaveParameters(arguments));
    EXPECT_TRUE(ui.records.empty());
}

TEST_F(DlgQuickTimeTest, PreparingAMovieAsksForItsOptionsOnceTheEditorIsInstalled)
{
    Vantor::CApplication::GetInstance().SetCouldUseGUI(true);
    Prepare({});
    // Keeps the size and placement set by Prepare but drops the parameters.
    arguments.SetFormatParameters(nullptr); // the library makes them
    // The editor is a global setting; the previous one is put back at the end for the tests that
    // follow.
    const Vantor::QuickTimeSaveParametersEditor previous =
        Vantor::SetQuickTimeSaveParametersEditor(EditQuickTimeSaveParameters);
    ui.dialogAnswers.push_back([](QDialog& dialog) {
        Button(dialog, kPhotoJpeg)->click();
        Button(dialog, kOk)->click();
        return dialog.result();
    });
    EXPECT_TRUE(Vantor::BitmapIO::PrepareSaveParameters(arguments));
    ASSERT_EQ(ui.records.size(), 1u) << "the picture is placed: no warning";
    EXPECT_TRUE(ui.records[0].dialog);
    EXPECT_EQ(Stored().codec, 2);
    // The single queued answer was used by the first call, and a dialog without an answer counts
    // as cancelled.
    EXPECT_FALSE(Vantor::BitmapIO::PrepareSaveParameters(arguments)) << "cancelled";
    Vantor::SetQuickTimeSaveParametersEditor(previous);
}

} // namespace
