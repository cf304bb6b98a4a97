/*
 * Checks that the frame's report command is enabled and opens one bug report dialog, with the
 * frame as its parent and the problem type preset but changeable. The dialog is inspected in a
 * scripted answer, which then rejects it.
 */
#include "FrameTesting.h"

#include "app/services/DlgBugReport.h"
#include "app/services/ReportProblemCommand.h"

#include <QComboBox>

namespace {

class MainFrameReportProblem : public FrameTesting::CFrameFixture {};

} // namespace

TEST_F(MainFrameReportProblem, ReportAProblemOpensAnEmptyBugReportOwnedByTheFrame)
{
    MakeFrame();
    EXPECT_TRUE(frame->Router().Update(kReportProblemCommand).enabled);
    ui.records.clear();
    bool ownedByFrame = false;
    // Stays -1 if the dialog has another class, the type box is missing or it is disabled, so the
    // final check for 1 covers these cases too.
    int type = -1;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        ownedByFrame = dialog.parentWidget() == frame.get();
        auto* report = qobject_cast<CDlgBugReport*>(&dialog);
        if (auto* types = report ? qobject_cast<QComboBox*>(report->Control(BugReportControl::kProblemType)) : nullptr)
            type = types->isEnabled() ? types->currentIndex() : -1;
        return QDialog::Rejected;
    });
    EXPECT_TRUE(frame->Router().Execute(kReportProblemCommand));
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].dialogClass, "CDlgBugReport");
    EXPECT_TRUE(ownedByFrame);
    EXPECT_EQ(type, 1) << "a report of the user's: the default type, free to change";
}
