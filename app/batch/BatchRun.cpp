#include "app/batch/BatchRun.h"

#include "app/batch/BatchProgress.h"
#include "app/batch/InterruptGuard.h"
#include "app/batch/ResultSave.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

using Vantor::CError;
using Vantor::CProject;
using Vantor::CSmartPtr;
using Vantor::IProject;

namespace {

// The save's stop: a signal, asked of the progress on every check, or the project's own stop. The
// save's notifier passes on only fractions that moved, so a step whose bar stands still while it
// waits (the movie writer's child) would never reach the progress's question otherwise.
class CBatchSaveStop final : public Vantor::ITaskTermination {
public:
    CBatchSaveStop(CSmartPtr<CBatchProgress> progress, CSmartPtr<IProject> project)
        : m_progress(std::move(progress)), m_project(std::move(project))
    {
    }
    bool IsTerminationRequested() override
    {
        return m_progress->StopRequested() || m_project->IsTerminationRequested();
    }

private:
    CSmartPtr<CBatchProgress> m_progress;
    CSmartPtr<IProject> m_project;
};

// The errors of a stopped run are the stop's consequences: the report keeps its warnings and says
// that the run was cancelled.
EBatchOutcome Cancelled(const std::string& output, CError& report)
{
    CError cancelled;
    cancelled.AddErrorFormatted(kMessageRunCancelled, output);
    for (size_t i = 0; i < report.GetWarningCount(); ++i)
        cancelled.AddWarningText(report.GetWarningIdAt(i), report.GetWarningText(uint32_t(i)));
    report = cancelled;
    return EBatchOutcome::Cancelled;
}

} // namespace

void AddTemplateWarnings(CError& report)
{
    const CError& templates = Vantor::CApplication::GetInstance().GetTemplateReport();
    for (size_t i = 0; i < templates.GetErrorCount(); ++i)
        report.AddWarningText(templates.GetErrorIdAt(i), templates.GetErrorText(uint32_t(i)));
    for (size_t i = 0; i < templates.GetWarningCount(); ++i)
        report.AddWarningText(templates.GetWarningIdAt(i), templates.GetWarningText(uint32_t(i)));
}

EBatchOutcome RunBatchJob(SBatchJob job, CError& report)
{
    CInterruptGuard interrupts;
    std::function<bool()> stopRequested = job.stopRequested ? job.stopRequested : &CInterruptGuard::Requested;
    const CSmartPtr<CBatchProgress> progress =
        Vantor::MakeCounted<CBatchProgress>(job.progressStream, job.liveProgress, stopRequested);

    AddTemplateWarnings(report);
    CSmartPtr<IProject> project = Vantor::CApplication::GetInstance().OpenProject(job.projectFile, report);
    if (!project) {
        report.AddErrorFormatted(kMessageProjectNotLoaded, job.projectFile);
        return EBatchOutcome::LoadFailed;
    }
    CProject* base = dynamic_cast<CProject*>(project.Get());
    progress->SetProject(project.Get());
    project->SetLog(job.log.Get());

    project->Validate(report);
    if (report.HasErrors()) return EBatchOutcome::InvalidProject;

    Vantor::CStandardBitmapFileSaveArguments& save = job.saveArguments;
    const std::string output = GetResultOutputName(save);
    if (!CheckResultOutput(save, job.projectFile, base, report)) return EBatchOutcome::OutputRefused;
    if (progress->StopRequested()) return Cancelled(output, report);

    project->RunExecution(report, progress.Get(), Vantor::kRunFull);
    progress->EndStep();
    if (progress->StopRequested() || project->GetTerminationReason() == Vantor::kTerminatedByUser)
        return Cancelled(output, report);
    if (report.HasErrors()) return EBatchOutcome::RunFailed;

    Vantor::CImage* result = base ? base->GetPreviewImage() : nullptr;
    // Cropping several images writes each crop itself and leaves no one result.
    if (!result && base && base->GetProjectType() == Vantor::PT_BATCH_CROPPING && base->GetImageCount() > 1)
        return EBatchOutcome::EachCropSaved;
    if (!result) {
        report.AddErrorFormatted(kMessageNoResult, output);
        return EBatchOutcome::RunFailed;
    }
    const CSmartPtr<CBatchSaveStop> stop = Vantor::MakeCounted<CBatchSaveStop>(progress, project);
    const bool saved = SaveResultImage(*result, save, stop.Get(), progress.Get(), report);
    progress->EndStep();
    if (saved) return EBatchOutcome::Saved; // a stop asked for now comes too late to matter
    if (progress->StopRequested()) return Cancelled(output, report);
    if (!report.HasErrors()) report.AddErrorFormatted(kMessageNoResult, output);
    return EBatchOutcome::SaveFailed;
}
