#include "app/startup/ExitStatus.h"

#include "app/batch/BatchRun.h"

namespace {

// Every status differs from every other and from success.
constexpr int kStatuses[] = {kExitStartupFailed, kExitCommandLine, kExitNotAvailable, kExitCleanUpFailed,
                             kExitCrashed, kExitBatchInvalidProject, kExitBatchOutputRefused,
                             kExitBatchRunFailed, kExitBatchCancelled, kExitBatchSaveFailed, kExitBatchLoadFailed,
                             kExitMovieFailed};

constexpr bool AllDistinctAndFailing()
{
    for (size_t i = 0; i < std::size(kStatuses); ++i) {
        if (kStatuses[i] <= 0 || kStatuses[i] > 255) return false;
        for (size_t j = i + 1; j < std::size(kStatuses); ++j)
            if (kStatuses[i] == kStatuses[j]) return false;
    }
    return true;
}
static_assert(AllDistinctAndFailing(), "exit statuses must be distinct 8-bit failures");

} // namespace

void PrintExitMessage(std::FILE* stream, int32_t messageNumber, const std::string& text)
{
    std::fprintf(stream, "error %05d: %s\n", static_cast<int>(messageNumber), text.c_str());
    std::fflush(stream);
}

int GetBatchExitStatus(EBatchOutcome outcome)
{
    switch (outcome) {
    case EBatchOutcome::Saved: return kExitSuccess;
    case EBatchOutcome::EachCropSaved: return kExitSuccess;
    case EBatchOutcome::LoadFailed: return kExitBatchLoadFailed;
    case EBatchOutcome::InvalidProject: return kExitBatchInvalidProject;
    case EBatchOutcome::OutputRefused: return kExitBatchOutputRefused;
    case EBatchOutcome::RunFailed: return kExitBatchRunFailed;
    case EBatchOutcome::Cancelled: return kExitBatchCancelled;
    case EBatchOutcome::SaveFailed: return kExitBatchSaveFailed;
    }
    return kExitBatchRunFailed;
}
