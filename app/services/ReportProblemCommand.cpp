#include "app/services/ReportProblemCommand.h"

#include "app/services/BugReport.h"
#include "app/services/DlgBugReport.h"
#include "app/services/UserInterface.h"

void RunReportProblemCommand(QWidget* parent)
{
    CBugReport report(CollectBugReportSections(ReadScreenFacts()));
    CDlgBugReport dialog(report, parent);
    GetUserInterface().ExecDialog(dialog);
}
