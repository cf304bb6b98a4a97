#include "app/batch/BatchRun.h"

#include "app/batch/BatchProgress.h"
#include "app/batch/InterruptGuard.h"
#include "app/batch/ResultSave.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/files/ReplacementFile.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

using Vantor::CError;
using Vantor::CProject;
using Vantor::CSmartPtr;
using Vantor::IProject;

namespace fs = std::filesystem;

namespace {

bool SameFile(const fs::path& a, const std::string& b)
{
    std::error_code error;
    return !b.empty() && fs::equivalent(a, b, error) && !error;
}

// The output file's folder exists and takes new files, the output is new or a regular file the
// user may write, and it would replace neither the project file nor one of its pictures. given is
// the name as the command line gave it (before the format's extension was added).
EBatchOutcome CheckOutputFile(const std::string& output, const std::string& given, const std::string& projectFile,
                              CProject* project, CError& report)
{
    const fs::path path(output);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(folder, error) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        report.AddErrorFormatted(kMessageOutputFolderUnusable, output);
        return EBatchOutcome::OutputRefused;
    }
    // A name that is a folder or a device stays refused when the format's extension was added to it.
    if (Vantor::CheckReplaceable(output) != 0 || (given != output && Vantor::CheckReplaceable(given) != 0) ||
        given.ends_with('/')) {
        report.AddErrorFormatted(kMessageOutputNotReplaceable, output);
        return EBatchOutcome::OutputRefused;
    }
    bool input = SameFile(path, projectFile);
    for (int32_t i = 0; project && !input && i < project->GetImageCount(); ++i)
        if (const Vantor::CImage* image = project->GetImage(i)) input = SameFile(path, image->GetFilePath());
    if (input) {
        report.AddErrorFormatted(kMessageOutputIsInput, output);
        return EBatchOutcome::OutputRefused;
    }
    return EBatchOutcome::Saved;
}

// Whether a library writes the format with the save options: the depth given, else true colour
// (the colour type of most results; grey results go wherever colour ones do).
bool IsWritable(const Vantor::CStandardBitmapFileSaveArguments& save)
{
    Vantor::CBitmapFileSaveArguments probe;
    probe.colourType = Vantor::kColourTypeTrueColour;
    save.ApplyTo(probe);
    std::string name;
    return Vantor::BitmapIO::GetOutputFileName(name, probe);
}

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

    // The output name as it will be saved: with the format's extension when it has none.
    Vantor::CStandardBitmapFileSaveArguments& save = job.saveArguments;
    Vantor::CBitmapFileSaveArguments named;
    save.ApplyTo(named);
    const std::string output = named.fileName;
    if (const EBatchOutcome checked = CheckOutputFile(output, save.GetOutputFileName(), job.projectFile, base, report);
        checked != EBatchOutcome::Saved)
        return checked;
    if (!save.CheckMovieOptions(report)) return EBatchOutcome::OutputRefused;
    if (!save.NormalizeCompression() || !IsWritable(save)) {
        report.AddErrorFormatted(kMessageFormatNotWritable, output, save.GetFormatName());
        return EBatchOutcome::OutputRefused;
    }
    if (progress->StopRequested()) return Cancelled(output, report);

    project->RunExecution(report, progress.Get(), Vantor::kRunFull);
    progress->EndStep();
    if (progress->StopRequested() || project->GetTerminationReason() == Vantor::kTerminatedByUser)
        return Cancelled(output, report);
    if (report.HasErrors()) return EBatchOutcome::RunFailed;

    Vantor::CImage* result = base ? base->GetPreviewImage() : nullptr;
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
