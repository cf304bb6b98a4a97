// The crash reporter: what the crash handler (platform/crash) does with an error it counted.
//
// InstallCrashReporter makes it the handler's reporter. For an exception that left guarded work it
// writes the crash record and then ReportCrash: with a user interface, message 10282 and the bug
// report dialog come on the user-interface thread by a queued call, so no worker ever waits for
// the user (the guard's own handling goes on at once); without one, the report is sent silently
// only when the user's "OptOut" value SendBugReport is not 0. For an unhandled exception, whose
// process ends at once, the record goes to the reporter process instead ("zeb3 -ReportCrash
// RECORD", as after a fatal signal): RunCrashReportProgram is that process's work.
//
// It also installs the notice of the "too many errors" stop: kUnrecoverableText in a box, only on
// the user-interface thread.
#pragma once

#include "app/services/BugReport.h"

#include <filesystem>
#include <functional>
#include <string>

// The sections of a report made by the reporter (tests give cheap ones).
using BugReportSectionCollector = std::function<SBugReportSections(const SScreenFacts& screen)>;

// Warning, "%1" the bug-report folder: others may change it, so no crash record is kept there.
inline constexpr int32_t kMessageCrashFolderRefused = 10931;

// Also tells on the standard error stream, once, that a bug-report folder others may change is
// not used (kMessageCrashFolderRefused).
void InstallCrashReporter(BugReportSectionCollector collect = CollectBugReportSections);
// Restores the crash handler's own reporter and no notice.
void UninstallCrashReporter();

// Whether the run shows windows (set by the desktop when it has them; crash records carry it). The
// reporter uses the user interface only when this is set and a QApplication exists.
void SetCrashReportUserInterface(bool userInterface);

// The notice of the "too many errors" stop: kUnrecoverableText in a box on the user-interface
// thread; nothing on any other thread.
void ShowUnrecoverableNotice();

void ReportCrash(const std::string& dumpPath, const std::string& activity, const std::string& exceptionCode,
                 const void* address);

// The reporter process: turns the record into a report with an empty application state and the
// record's modules; shows 10282 and the dialog when the record's run had a user interface and a
// QApplication exists here, else sends silently as above. 0, or 1 when the record cannot be read.
int RunCrashReportProgram(const std::filesystem::path& record);
