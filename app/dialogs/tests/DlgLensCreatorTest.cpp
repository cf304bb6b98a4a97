// The lens creator offscreen: lines photographed through a lens of known K1, K2, K3, marked and
// confirmed, give that lens back; markers left at their defaults reset the lens; points on top of
// each other and a missing picture are refused with the dialog open; a typed image number the
// project lacks is put back.
#include "app/dialogs/DistortionFinderView.h"
#include "app/dialogs/DlgLensCreator.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"

#include "DistortionTesting.h"

#include "engine/foundation/Messages.h"
#include "engine/project/FlagSet.h"
#include "engine/project/lens/Lens.h"
#include "testing/TempFolder.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace DistortionTesting;
using Vantor::CDoublePoint;

// Looks the text up by id with no arguments to fill in, so the tests compare a box with the
// message table itself and keep passing when the wording changes.
QString Message(int32_t id)
{
    std::string text;
    Vantor::FormatMessageText(text, id);
    return QString::fromStdString(text);
}

class DlgLensCreator : public ::testing::Test {
protected:
    // The marker flags and the remembered dialog state are reached through static functions and so
    // outlive a dialog. They are reset here and again in the destructor, so a test starts without
    // markers or an image choice from a test before it and leaves none behind.
    DlgLensCreator() : m_scope(ui)
    {
        EnsureTileMemory();
        CDistortionFinderView::ResetMarkerFlags();
        CDlgLensCreator::ResetRemembered();
    }
    ~DlgLensCreator() override
    {
        CDistortionFinderView::ResetMarkerFlags();
        CDlgLensCreator::ResetRemembered();
    }

    // The twelve markers where the user left them (picture coordinates, y downward), as flags.
    static void PlaceMarkers(const CDoublePoint (&points)[12], int32_t height)
    {
        Vantor::CFlagSet& flags = CDistortionFinderView::MarkerFlags();
        // The index serves both as the flag's number and as its marker code. The callers fill the
        // points line by line, so markers 0 to 2 belong to the first line, 3 to 5 to the second,
        // and so on.
        for (int i = 0; i < 12; ++i) {
            Vantor::CFlag* flag = flags.GetOrAddFlag(Vantor::CFlagID(Vantor::CImageNumber(0, 0), uint32_t(i)));
            flag->SetMarkerCode(i);
            // Flags count y upward from the bottom edge, so the picture's y is turned over. The
            // undistorted start of the first line, (-300, -220) from the centre, is (100, 80) in
            // the picture and is stored as (100, 520).
            flag->AddLocation(Vantor::kNoImageSerial, {points[i].x, height - points[i].y});
        }
    }

    CRecordingUserInterface ui;
    Testing::CTempFolder folder;
    Vantor::CLens lens;

private:
    // Declared after ui, so it is built after it and destroyed before it; the scope refers to ui
    // and must not outlive it.
    CUserInterfaceScope m_scope;
};

// Four lines of the scene near the edges of an 800 x 600 picture (ideal plane, relative to the
// centre), each marked at its ends and its middle.
constexpr CDoublePoint kLines[4][3] = {{{-300, -220}, {0, -220}, {300, -220}},
                                       {{330, -200}, {330, 0}, {330, 200}},
                                       {{-300, 220}, {0, 220}, {300, 220}},
                                       {{-330, -200}, {-330, 0}, {-330, 200}}};

// The largest distance of a line's middle point from the chord through its ends, after the
// distortion's correction about the misaligned centre (pixels).
double LargestSagitta(const CDoublePoint (&marked)[12], const Vantor::CLensDistortion& distortion,
                      int32_t horizontal, int32_t vertical)
{
    Vantor::CRawDistortionProj projection(distortion, 800, 600);
    // One step of misalignment counts as a hundredth of the picture's side: 8 of 800 pixels
    // across, 6 of 600 down. The size is fixed here and in the projection, so the function suits
    // 800 x 600 pictures only.
    const CDoublePoint centre{400 + 8.0 * horizontal, 300 + 6.0 * vertical};
    double largest = 0;
    for (int line = 0; line < 4; ++line) {
        CDoublePoint p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = {marked[line * 3 + k].x - centre.x, marked[line * 3 + k].y - centre.y};
            // The correction works in place and on coordinates relative to the centre, which is
            // why the centre is subtracted first. The distances below do not depend on the origin,
            // so it is not added back.
            projection.ApplyDirect(p[k]);
        }
        const double dx = p[2].x - p[0].x, dy = p[2].y - p[0].y;
        // The cross product divided by the chord's length is the distance of the middle point from
        // the chord. With ends (-300, -220) and (300, -220) and the middle at (0, -210) it is 600
        // * 10 = 6000, and 6000 / 600 gives 10 pixels. The two ends must differ, since their
        // distance is the divisor.
        const double cross = dx * (p[1].y - p[0].y) - dy * (p[1].x - p[0].x);
        largest = std::max(largest, std::abs(cross) / std::hypot(dx, dy));
    }
    return largest;
}

TEST_F(DlgLensCreator, LinesBentByAKnownLensComeOutStraightUnderTheMeasuredLens)
{
    // The three whole coefficients partly stand in for each other: a lens of K2 alone comes back
    // as it was; for the others the measured lens leaves at most 0.75 pixels (and a tenth) of a
    // bend of 3.5 to 17 pixels (measured: 0.06 to 0.72).
    const struct {
        int32_t k1, k2, k3;
        // Set where the coefficients themselves must come back; the other rows are judged by the
        // remaining bend alone.
        bool exact;
    } truths[] = {{0, -12, 0, true}, {0, 9, 0, false}, {-8, 0, 0, false}, {4, -10, 2, false}, {-6, -20, 5, false}};
    for (const auto& truth : truths) {
        SCOPED_TRACE(testing::Message() << "K " << truth.k1 << ", " << truth.k2 << ", " << truth.k3);
        CDistortionFinderView::ResetMarkerFlags();
        const Vantor::CLensDistortion distortion = Distortion(truth.k1, truth.k2, truth.k3);
        // The lines are drawn with the same offsets, 220 and 330, and the same distortion as the
        // markers below.
        auto project = MakeProject(folder.Path(), {BentLines(800, 600, distortion, {-220, 220}, {-330, 330})});
        CDoublePoint marked[12];
        for (int i = 0; i < 12; ++i) marked[i] = Bent(kLines[i / 3][i % 3], 800, 600, distortion);
        PlaceMarkers(marked, 600);

        lens.Reset();
        // Starts from the other lens type, so that finding Rectilinear afterwards proves that OK
        // wrote the type.
        lens.SetType(Vantor::ELensType::FullFrameFisheye);
        CDlgLensCreator dialog(lens, *project);
        // The markers were computed for this size, so the rest of the test means nothing if
        // another picture is shown.
        ASSERT_EQ(dialog.GetView().GetImageSize(), QSize(800, 600));
        FindControlAs<QAbstractButton>(&dialog, LensCreatorControl::kOk)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(ui.records.empty());
        EXPECT_EQ(lens.GetType(), Vantor::ELensType::Rectilinear);
        EXPECT_FALSE(lens.IsUnchanged());
        // A lens without distortion or misalignment leaves the points where they are, so this is
        // the bend as marked and the yardstick for the corrected one.
        const double bent = LargestSagitta(marked, Distortion(0, 0, 0), 0, 0);
        const double straightened = LargestSagitta(marked, lens.GetDistortion(), lens.GetMisalignment().GetHorizontal(),
                                                   lens.GetMisalignment().GetVertical());
        EXPECT_GE(bent, 3.5);
        EXPECT_LE(straightened, 0.75);
        // The two limits cover different bends. At a bend of 3.5 pixels the tenth, 0.35, is the
        // stricter one; from 7.5 pixels upward the fixed 0.75 is.
        EXPECT_LE(straightened, bent / 10);
        if (truth.exact) {
            EXPECT_EQ(lens.GetDistortion().GetK1(), truth.k1);
            EXPECT_EQ(lens.GetDistortion().GetK2(), truth.k2);
            EXPECT_EQ(lens.GetDistortion().GetK3(), truth.k3);
            EXPECT_TRUE(lens.GetMisalignment().IsNull());
        }
    }
}

// No markers are placed here, and the fixture has emptied the flags. The lens gets a K1 and a
// misalignment first, so that both being null afterwards shows that OK cleared them and did not
// just leave an untouched lens alone.
TEST_F(DlgLensCreator, MarkersLeftAtTheirDefaultsResetTheLens)
{
    auto project = MakeProject(folder.Path(), {Plain(800, 600)});
    lens.GetDistortion().SetK1(7);
    lens.GetMisalignment().SetHorizontal(3);
    CDlgLensCreator dialog(lens, *project);
    FindControlAs<QAbstractButton>(&dialog, LensCreatorControl::kOk)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(lens.GetDistortion().IsNull());
    EXPECT_TRUE(lens.GetMisalignment().IsNull());
}

TEST_F(DlgLensCreator, UnusablePointsOrNoPictureAreToldAndTheDialogStaysOpen)
{
    const struct {
        const char* what;
        bool picture;
        int32_t message;
    } cases[] = {{"two points of a line on top of each other", true, kMessageLensCreatorFitFailed},
                 {"no picture", false, kMessageLensCreatorNoPicture}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDistortionFinderView::ResetMarkerFlags();
        ui.records.clear();
        auto project = MakeProject(folder.Path(), {Plain(800, 600)});
        // The file goes after the project was made, so the project still lists an image whose
        // picture can no longer be loaded.
        if (!c.picture) std::filesystem::remove(folder / "picture1.png");
        CDoublePoint marked[12];
        for (int i = 0; i < 12; ++i) marked[i] = Bent(kLines[i / 3][i % 3], 800, 600, Distortion(0, 0, 0));
        // The middle of the third line is moved onto its first end, leaving two different points
        // on that line. This applies to the case without a picture too, so its expected message
        // also shows that the missing picture is reported in place of the failed fit.
        marked[7] = marked[6];
        PlaceMarkers(marked, 600);
        lens.Reset();
        // A value to recognise: it must still be there after the refusal, which shows that a
        // failed OK does not touch the lens.
        lens.GetDistortion().SetK2(5);
        CDlgLensCreator dialog(lens, *project);
        // The dialog has to be shown before the click, or its visibility afterwards would say
        // nothing about whether it stayed open.
        dialog.show();
        FindControlAs<QAbstractButton>(&dialog, LensCreatorControl::kOk)->click();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(ui.Texts().size(), 1u);
        EXPECT_EQ(ui.Texts()[0], Message(c.message));
        EXPECT_EQ(lens.GetDistortion().GetK2(), 5);
        dialog.reject();
    }
}

TEST_F(DlgLensCreator, ImageChoiceByButtonsAndByNumberIsKeptForTheNextUse)
{
    auto project = MakeProject(folder.Path(), {Plain(800, 600), Plain(640, 480), Plain(600, 400)});
    {
        CDlgLensCreator dialog(lens, *project);
        auto* number = FindControlAs<QLineEdit>(&dialog, ImageNavigationControl::kNumber);
        auto* go = FindControlAs<QPushButton>(&dialog, ImageNavigationControl::kGo);
        EXPECT_EQ(number->text(), "1");
        EXPECT_FALSE(go->isEnabled());
        // The caption tells the zoom of the picture.
        EXPECT_EQ(dialog.windowTitle(), "Create Lens (" + dialog.GetView().GetZoomText() + "%)");
        FindControlAs<QAbstractButton>(&dialog, ImageNavigationControl::kRight)->click();
        EXPECT_EQ(number->text(), "2");
        EXPECT_EQ(dialog.GetView().GetImageSize(), QSize(640, 480));

        const struct {
            QString typed;
            QString shown;
            QSize size;
        } cases[] = {{"3", "3", {600, 400}}, {"9", "3", {600, 400}}, {"x", "3", {600, 400}}, {"1", "1", {800, 600}}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            number->selectAll();
            // Typed as keys because a line edit reports user edits differently from text set by
            // the program. The old number was selected, so the typed text replaces it.
            QTest::keyClicks(number, c.typed);
            EXPECT_TRUE(go->isEnabled());
            go->click();
            EXPECT_FALSE(go->isEnabled());
            EXPECT_EQ(number->text(), c.shown);
            EXPECT_EQ(dialog.GetView().GetImageSize(), c.size);
        }
        // From image 1 three steps to the right lead to 2, then 3, and then nowhere: the number
        // stops at the last image and does not wrap round to the first.
        FindControlAs<QAbstractButton>(&dialog, ImageNavigationControl::kRight)->click();
        FindControlAs<QAbstractButton>(&dialog, ImageNavigationControl::kRight)->click();
        FindControlAs<QAbstractButton>(&dialog, ImageNavigationControl::kRight)->click(); // no fourth image
        EXPECT_EQ(number->text(), "3");
        dialog.reject();
    }
    // The first dialog was closed by reject, yet a second one opens on image 3, so the choice is
    // remembered without OK.
    CDlgLensCreator again(lens, *project);
    EXPECT_EQ(FindControlAs<QLineEdit>(&again, ImageNavigationControl::kNumber)->text(), "3");
    EXPECT_EQ(again.GetView().GetImageSize(), QSize(600, 400));
    EXPECT_FALSE(FindControl(&again, LensCreatorControl::kFisheye)->isEnabled());
    FindControlAs<QAbstractButton>(&again, ImageNavigationControl::kFirst)->click();
    EXPECT_EQ(again.GetView().GetImageSize(), QSize(800, 600));
}

} // namespace
