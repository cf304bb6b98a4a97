// The main frame's "Report a Problem" command (32822): an empty bug report of the running program
// (its state, modules and system with the current screen) in the bug report dialog, run through
// the user-interface service. Main thread only.
#pragma once

class QWidget;

inline constexpr int kReportProblemCommand = 32822;

void RunReportProblemCommand(QWidget* parent);
