// The crash handler behind every task guard.
//
// HandleUnrecoverableError is called with an activity name (a task's name, "Unhandled Exception",
// ...) for every exception that leaves guarded work. It counts the error and writes a crash record
// into the bug-report folder; once two errors have been handled, a further one that comes less than
// 5000 ms after the previous report was finished shows "Could not recover from previous error."
// and ends the process with exit code 666. After BeginShutdown it does nothing.
//
// Hardware faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) cannot be survived: the handlers that
// InstallCrashSignalHandlers sets write a crash record from an alternate stack and let the signal
// end the process. After the record they start the reporter program (SetCrashReporterProgram) with
// the record's path as its last argument; the reporter turns the record into a bug report.
//
// Records are files "DMP-<pid>-<n>.txt" or "DMP-<pid>-signal.txt" in the record folder, created
// mode 0600 without following links and never over an existing file. Their lines:
//   activity: NAME / exceptionCode: NAME / exception: TEXT (C++) or signal: N (ABBREV)
//   address: N (signals) / ip: 0xHEX / gui: 0|1
// then a blank line and, for signals, "backtrace:" and "threads:" sections, and last "modules:"
// with the process's memory map (/proc/self/maps).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

struct SCrashInfo {
    std::string activity;    // what was running
    std::string description; // the exception's type and text, or the signal
    bool processEnds = false; // the process ends right after the report (an unhandled exception)
};

// Replaces what a handled error does after counting (by default: write the crash record, and when
// the process ends start the reporter program on it). The
// application services install the bug-report writer here; tests install a recorder. Returns the
// previous reporter. An empty function restores the default.
using CrashReporter = std::function<void(const SCrashInfo&)>;
CrashReporter SetCrashReporter(CrashReporter reporter);

// Where crash records go; default UserDataFolder()/BugReports.
void SetCrashRecordFolder(const std::filesystem::path& folder);
std::filesystem::path GetCrashRecordFolder();
// Creates the record folder (mode 0700) when it is missing; false when it cannot be had or is not
// the user's own private folder (Platform::IsOwnPrivateFolder): then no record is written there.
bool PrepareCrashRecordFolder(const std::filesystem::path& folder);

// Exit code and text of the "too many errors" stop.
// 666 as the 8-bit exit status a Linux parent sees (666 mod 256).
inline constexpr int kUnrecoverableExitCode = 666 % 256;
inline constexpr const char* kUnrecoverableText = "Could not recover from previous error.\r\n\r\nApplication will exit.";

// Called with nothing held before the "too many errors" stop ends the process (the desktop shows
// kUnrecoverableText when it is on its user-interface thread). Empty: nothing shown.
void SetUnrecoverableNotice(std::function<void()> notice);

// Reports the exception currently being handled (call from a catch block) for the activity.
void HandleUnrecoverableError(const char* activity);
// Reports an error described by text.
void HandleUnrecoverableError(const SCrashInfo& info);

// Shutdown has begun: further errors are ignored.
void BeginCrashHandlerShutdown();
// Reports still being written; the program's shutdown waits for them.
int CrashReportsInProgress();
// Forgets the error count and the shutdown mark (for tests).
void ResetCrashHandlerState();

// Installs the fatal-signal handlers (idempotent) and the alternate stack of the calling thread.
void InstallCrashSignalHandlers();
// Gives the calling thread an alternate signal stack, so a stack overflow is still recorded.
void PrepareThreadForCrashes();

// Writes a crash record file "DMP-<pid>-<n>.txt" into the folder; returns its path (empty when it
// could not be written, or the folder is refused by PrepareCrashRecordFolder). The exception code of C++ exceptions is "UNKNOWN".
std::filesystem::path WriteCrashRecord(const std::filesystem::path& folder, const SCrashInfo& info);

// The name of a fatal signal's cause (the signal and its si_code) as bug reports name exception
// codes: SIGSEGV "ACCESS_VIOLATION", SIGBUS "IN_PAGE_ERROR", SIGILL and SIGFPE by their code,
// SIGTRAP "BREAKPOINT"; anything else (SIGABRT too) "UNKNOWN". Async-signal-safe.
const char* GetExceptionCodeName(int signal, int code);

// The reporter program: its argument vector without the record, which is appended (e.g. the
// program and "-ReportCrash"). Empty: no reporter is started. Set it before errors can happen; the
// fatal-signal handler starts it without fork handlers, with an empty signal mask.
void SetCrashReporterProgram(const std::vector<std::string>& arguments);
// Starts the reporter on the record without waiting for it; false when none is set or it could
// not be started.
bool StartCrashReporterProcess(const std::filesystem::path& record);
// Whether the run has a user interface; records carry it ("gui:") for the reporter.
void SetCrashRecordUserInterface(bool userInterface);

// The terminate handler of the top-level filter: reports the current exception as "Unhandled
// Exception" (the reporter then starts the reporter process) and aborts without a second record.
[[noreturn]] void ReportUnhandledExceptionAndAbort() noexcept;

} // namespace Platform
