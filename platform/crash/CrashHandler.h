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
// end the process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace Platform {

struct SCrashInfo {
    std::string activity;    // what was running
    std::string description; // the exception's type and text, or the signal
};

// Replaces what a handled error does after counting (by default: write the crash record). The
// application services install the bug-report writer here; tests install a recorder. Returns the
// previous reporter. An empty function restores the default.
using CrashReporter = std::function<void(const SCrashInfo&)>;
CrashReporter SetCrashReporter(CrashReporter reporter);

// Where crash records go; default UserDataFolder()/BugReports.
void SetCrashRecordFolder(const std::filesystem::path& folder);
std::filesystem::path GetCrashRecordFolder();

// Exit code and text of the "too many errors" stop.
// 666 as the 8-bit exit status a Linux parent sees (666 mod 256).
inline constexpr int kUnrecoverableExitCode = 666 % 256;
inline constexpr const char* kUnrecoverableText = "Could not recover from previous error.\r\n\r\nApplication will exit.";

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
// could not be written).
std::filesystem::path WriteCrashRecord(const std::filesystem::path& folder, const SCrashInfo& info);

} // namespace Platform
