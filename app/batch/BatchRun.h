// RunBatchJob: the command-line batch run. It loads the project file, attaches the harness's log,
// validates the project, checks the save options and the output file, executes the project in
// full on the calling thread (no worker, no message loop), and saves the result image with the
// save options. Every way that does not end with the result saved records an error in the report
// and gives an outcome other than kBatchSaved; warnings alone do not stop the run.
//
// The output is checked before the run as every save of a result is (CheckResultOutput,
// ResultSave.h): a format no library writes, an unusable folder, a target that is no writable
// regular file, or one that is the project file or one of its pictures is refused. An interrupt, termination or hang-up
// signal during the job stops it (kBatchCancelled) at the next progress report or between steps.
#pragma once

#include "app/batch/ResultSave.h"
#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/Log.h"

#include <cstdio>
#include <functional>
#include <string>

inline constexpr int32_t kMessageProjectNotLoaded = 10153;   // "%1" the project file
inline constexpr int32_t kMessageNoResult = 10891;           // "%1" the output file
inline constexpr int32_t kMessageRunCancelled = 10892;       // "%1" the output file

enum class EBatchOutcome {
    Saved,
    EachCropSaved,  // a batch cropping of several images saved each crop as a file of its own
    LoadFailed,     // the project file could not be loaded
    InvalidProject, // the checks before the run found an error
    OutputRefused,  // the format cannot be written, or the output file cannot or must not be
    RunFailed,      // the run recorded an error or gave no result
    Cancelled,
    SaveFailed,
};

struct SBatchJob {
    std::string projectFile;
    Vantor::CStandardBitmapFileSaveArguments saveArguments;
    Vantor::CSmartPtr<Vantor::ILog> log; // the test harness's, or null
    // Where progress lines go (null: nowhere) and whether they are rewritten in place.
    std::FILE* progressStream = nullptr;
    bool liveProgress = false;
    // Asked on every progress report and between the steps; empty: the signals of CInterruptGuard.
    std::function<bool()> stopRequested;
};

// Adds the problems of the application's template loading to the report as warnings: they are
// told, but they stop nothing.
void AddTemplateWarnings(Vantor::CError& report);

// The application's template warnings come first in the report.
EBatchOutcome RunBatchJob(SBatchJob job, Vantor::CError& report);
