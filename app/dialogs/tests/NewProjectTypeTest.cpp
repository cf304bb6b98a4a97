// The new project's questions offscreen: the type code of each way through the dialogs (answered
// through the recording user interface), cancelling, and the row that is never offered.
#include "app/dialogs/DlgProjectType.h"
#include "app/dialogs/NewProjectType.h"
#include "app/dialogs/ProjectSubtypeDialogs.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An answer that clicks the buttons of the ids, then ends the dialog with the code.
CRecordingUserInterface::DialogAnswer Click(std::vector<int> ids, int code = QDialog::Accepted)
{
    // The ids and the code are captured by value, because the answer runs after Click has
    // returned. A missing button is recorded as a failure and skipped, so the dialog still ends
    // and the remaining checks run.
    return [ids, code](QDialog& dialog) {
        for (int id : ids) {
            auto* button = FindControlAs<QAbstractButton>(&dialog, id);
            EXPECT_NE(button, nullptr) << id;
            if (button) button->click();
        }
        return code;
    };
}

// The recorder is a member ahead of the scope, so it is alive for as long as the scope has it
// installed.
class NewProjectTypeTest : public ::testing::Test {
protected:
    NewProjectTypeTest() : m_scope(ui) {}
    CRecordingUserInterface ui;

private:
    CUserInterfaceScope m_scope;
};

TEST_F(NewProjectTypeTest, EachWayThroughTheDialogsGivesItsTypeCode)
{
    using namespace ProjectTypeControl;
    // The arrangements have consecutive ids: kRow + 1 is the column and kRow + 2 several rows.
    constexpr int kRow = ProjectSubtypeControl::kFirstArrangement;    // 1087 row, 1088 column
    constexpr int kCount = ProjectSubtypeControl::kFirstImageCount;   // 1021 two, 1022 three
    const struct {
        std::string name;
        std::vector<int> typeClicks;
        // {{}} means one sub-type dialog confirmed without a click, while {} means that none may
        // appear, as for the mosaic.
        std::vector<std::vector<int>> subtypeClicks; // one entry a sub-type dialog
        int code;
    } cases[] = {
        {"OK, OK: a panorama of one row", {}, {{}}, 7},
        {"panorama of one row", {kPanorama}, {{kRow}}, 7},
        {"panorama of one column", {kPanorama}, {{kRow + 1}}, 6},
        {"panorama of several rows", {kPanorama}, {{kRow + 2}}, 8},
        {"lens wizard defaults: one row of three", {kLensWizard}, {{}}, 4},
        {"lens wizard, column of three", {kLensWizard}, {{kRow + 1}}, 3},
        {"lens wizard, row of two", {kLensWizard}, {{kCount}}, 2},
        {"lens wizard, column of two", {kLensWizard}, {{kRow + 1, kCount}}, 1},
        {"mosaic", {kMosaic}, {}, 5},
        {"batch cropping", {kBatchCropping}, {}, 9},
        {"back to the panorama", {kMosaic, kPanorama}, {{kRow + 1}}, 6},
    };
    for (const auto& c : cases) {
        ui.records.clear();
        // Answers are taken in the order queued, so the one for the kind goes in before those for
        // the sub-type.
        ui.dialogAnswers.push_back(Click(c.typeClicks));
        for (const std::vector<int>& clicks : c.subtypeClicks) ui.dialogAnswers.push_back(Click(clicks));
        EXPECT_EQ(ChooseNewProjectType(), c.code) << c.name;
        // The count catches a dialog too many, and the empty queue below catches one too few.
        EXPECT_EQ(ui.records.size(), 1 + c.subtypeClicks.size()) << c.name;
        EXPECT_TRUE(ui.dialogAnswers.empty()) << c.name;
        // Drops what a failed case left over, so the next case starts with its own answers.
        ui.dialogAnswers.clear();
    }
}

TEST_F(NewProjectTypeTest, CancellingEitherDialogCreatesNothing)
{
    const struct {
        std::string name;
        std::vector<CRecordingUserInterface::DialogAnswer> answers;
    } cases[] = {
        {"the kind", {Click({}, QDialog::Rejected)}},
        {"the panorama's arrangement", {Click({}), Click({1089}, QDialog::Rejected)}},
        {"the lens calibration's arrangement", {Click({ProjectTypeControl::kLensWizard}), Click({}, QDialog::Rejected)}},
    };
    for (const auto& c : cases) {
        // Replaces the queue, so answers left by a failed case cannot shift those of the next one.
        ui.dialogAnswers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(ChooseNewProjectType(), 0) << c.name;
        EXPECT_TRUE(ui.dialogAnswers.empty()) << c.name;
    }
}

TEST_F(NewProjectTypeTest, TheDialogsRunOwnedByTheMainWindow)
{
    QWidget* owner = nullptr;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        owner = dialog.parentWidget();
        return QDialog::Rejected;
    });
    ChooseNewProjectType();
    // Checked separately, because two null pointers would pass the comparison below.
    EXPECT_NE(owner, nullptr);
    EXPECT_EQ(owner, ui.GetMainWindow());
}

TEST(DlgProjectType, TheRowNotOfferedIsHiddenAndBatchCroppingSitsRightBelowTheMosaic)
{
    using namespace ProjectTypeControl;
    CDlgProjectType dialog;
    // A widget of a dialog not yet shown is invisible in any case, so the check of the hidden row
    // means something only once the dialog is up.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* hidden = FindControl(&dialog, kNotOffered);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_FALSE(hidden->isEnabled());
    // The distance between the bottoms of the panorama and lens wizard rows serves as the row
    // height. Batch cropping must sit exactly one such step below the mosaic, leaving no gap for
    // the hidden row.
    const int pitch = FindControl(&dialog, kLensWizard)->geometry().bottom() -
                      FindControl(&dialog, kPanorama)->geometry().bottom();
    EXPECT_GT(pitch, 0);
    EXPECT_EQ(FindControl(&dialog, kMosaic)->geometry().bottom() + pitch,
              FindControl(&dialog, kBatchCropping)->geometry().bottom());
}

TEST(DlgProjectType, EachRowShowsItsDescriptionAndPicture)
{
    CDlgProjectType dialog;
    auto* description = FindControlAs<QLabel>(&dialog, ProjectTypeControl::kDescription);
    ASSERT_NE(description, nullptr);
    for (size_t i = 0; i < kProjectTypeRows.size(); ++i) {
        const SProjectTypeRow& row = kProjectTypeRows[i];
        if (!row.offered) continue;
        FindControlAs<QAbstractButton>(&dialog, row.radio)->click();
        // The row index counts the rows not offered too, so it is compared with i and not with the
        // number of rows clicked.
        EXPECT_EQ(dialog.GetSelectedRow(), int(i));
        EXPECT_EQ(dialog.GetSelectedKind(), row.kind);
        EXPECT_FALSE(description->text().isEmpty()) << row.radio;
        EXPECT_EQ(dialog.GetPicture().size(), QSize(412, 188)) << row.radio;
    }
}

} // namespace
