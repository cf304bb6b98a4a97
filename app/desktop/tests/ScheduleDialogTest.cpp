// The frame's Schedule command with the program's date-and-time dialog: the dialog shows the start
// values, and what the user types there becomes the project's scheduled time.
#include "FrameTesting.h"
#include "LocalTimeTesting.h"

#include "app/desktop/MainFrameCommandIds.h"
#include "app/desktop/ScheduleDialog.h"
#include "app/dialogs/DlgMinute.h"
#include "app/widgets/ControlId.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

using namespace FrameTesting;
using namespace MinuteControl;

class ScheduleDialogTest : public CFrameFixture {
protected:
    void SetUp() override { MakeFrame(); }
};

TEST_F(ScheduleDialogTest, TheScheduleCommandTakesTheDateAndTimeTypedInTheDialog)
{
    CScheduleDialog dialog(frame.get());
    frame->SetScheduleDialog(&dialog);
    auto project = Vantor::MakeCounted<CScriptedProject>();
    CFakeProjectDocument& document = OpenProject(project.Get());
    // With a start time of 0 the dialog falls back to the clock, so it must show 6, 10, 9 and 30.
    now = LocalTime(2030, 6, 10, 9, 30);
    project->SetStartTime(0);

    QStringList shown;
    // Runs in place of the user while the dialog is open. Each field is read before it is
    // overwritten, so shown keeps the start values.
    ui.dialogAnswers.push_back([&](QDialog& minute) {
        for (int id : {kMonth, kDay, kHour, kMinute}) {
            auto* edit = FindControlAs<QLineEdit>(&minute, id);
            shown << edit->text();
            edit->setText(id == kMonth ? "7" : id == kDay ? "4" : id == kHour ? "18" : "5");
        }
        FindControlAs<QAbstractButton>(&minute, 1)->click();
        return minute.result();
    });
    frame->Router().Execute(Command::kSchedule);
    EXPECT_EQ(shown, (QStringList{"6", "10", "9", "30"}));
    // The year is not typed; 2030 is that of the clock.
    EXPECT_EQ(project->GetStartTime(), LocalTime(2030, 7, 4, 18, 5));
    EXPECT_TRUE(project->GetTimer());
    EXPECT_TRUE(document.modified);

    // Cancelling switches the timer off but keeps the time entered before, so the start time alone
    // does not tell whether the project is scheduled.
    frame->Router().Execute(Command::kSchedule); // no answer: the dialog is cancelled
    EXPECT_FALSE(project->GetTimer());
    EXPECT_EQ(project->GetStartTime(), LocalTime(2030, 7, 4, 18, 5));
}

} // namespace
