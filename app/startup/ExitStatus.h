// The program's exit statuses and the one way it reports the message that ends it.
//
// 0 means success and only success. Every other status is fixed here, once, so that scripts can
// tell the causes apart; a status never depends on a message number. The message goes to the
// standard error stream as "error NNNNN: text".
#pragma once

#include "platform/crash/CrashHandler.h"

#include <cstdint>
#include <cstdio>
#include <string>

enum EExitStatus : int {
    kExitSuccess = 0,
    kExitStartupFailed = 1,     // a step of the start-up failed
    kExitCommandLine = 2,       // the command line was refused
    kExitNotAvailable = 3,      // the run mode or request is not part of this build
    kExitCleanUpFailed = 4,     // the user files could not all be deleted
    kExitCrashed = Platform::kUnrecoverableExitCode,
    kExitBatchInvalidProject = 5, // the batch run's project failed its checks
    kExitBatchOutputRefused = 6,  // the batch run's output format or file cannot be used
    kExitBatchRunFailed = 7,      // the batch run's project gave errors or no result
    kExitBatchCancelled = 8,      // the batch run was stopped by a signal
    kExitBatchSaveFailed = 9,     // the batch run's result could not be saved
    kExitMovieFailed = 10,        // the movie child's result (its "result N" line) is not 0
    kExitBatchLoadFailed = 250,   // the batch run could not load its project
};

enum class EBatchOutcome;

// The status of a batch run's outcome (app/batch/BatchRun.h).
int GetBatchExitStatus(EBatchOutcome outcome);

// The message's text formatted with its arguments, printed as "error NNNNN: text".
void PrintExitMessage(std::FILE* stream, int32_t messageNumber, const std::string& text);
