#include "app/automation/AutomationProject.h"

#include "app/automation/AutomationNames.h"
#include "app/automation/ProjectAdaptor.h"
#include "app/batch/ResultSave.h"
#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/project/Application.h"
#include "engine/project/Image.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectBase.h"

#include <exception>

using Vantor::CError;
using Vantor::CSmartPtr;

namespace Automation {

CAutomationProject::CAutomationProject(QDBusConnection connection, QString path, QString owner,
                                       Vantor::IProject* project)
    : m_connection(std::move(connection)), m_path(std::move(path)), m_owner(std::move(owner)), m_project(project)
{
    new CProjectAdaptor(this);
    new CProgressAdaptor(this);
}

CAutomationProject::~CAutomationProject()
{
    if (m_exported && !m_retired) m_connection.unregisterObject(m_path);
    if (m_run) {
        m_run->Detach();
        m_project->Terminate(Vantor::kTerminatedByUser);
    }
}

bool CAutomationProject::Export()
{
    m_exported = m_connection.registerObject(m_path, this, QDBusConnection::ExportAdaptors);
    return m_exported;
}

void CAutomationProject::NoteCall() const
{
    if (m_callObserver) m_callObserver();
}

int32_t CAutomationProject::GetProjectType() const
{
    NoteCall();
    return static_cast<int32_t>(m_project->GetProjectType());
}

int32_t CAutomationProject::GetExecutionState() const
{
    NoteCall();
    return m_state;
}

void CAutomationProject::SaveAs(const QString& fileName, const CDBusCall& call)
{
    if (fileName.isEmpty()) return call.InvalidArgs();
    if (call.RefuseOversized({fileName})) return;
    CError report;
    try {
        Vantor::CApplication::GetInstance().SaveProject(fileName.toStdString(), *m_project, report);
    } catch (const std::exception& e) {
        Vantor::AddUnexpectedErrorIfNone(report, e.what());
    }
    if (report.HasErrors()) return call.Fail(report);
    call.Reply();
}

void CAutomationProject::StartExecution(const CDBusCall& call)
{
    if (m_state == kQueuedForExecution || m_state == kExecuting) return call.FailWith(kMessageProjectBusy);
    CError refused;
    if (RunInFlight()) { // stopped, but its end has not come yet
        refused.AddError(Vantor::kMessageProjectAlreadyRunning);
        return call.Fail(refused);
    }
    // Each run has a report of its own, so a run that outlives this object writes nothing freed.
    CSmartPtr<CAutomationProgressHandler> run = Vantor::MakeCounted<CAutomationProgressHandler>(this);
    if (!m_project->StartExecution(run.Get(), Vantor::kRunFull, run->Report())) {
        run->Detach();
        refused = run->Report();
        Vantor::AddUnexpectedErrorIfNone(refused, "StartExecution");
        return call.Fail(refused);
    }
    m_run = run;
    m_state = kQueuedForExecution;
    call.Reply();
}

bool CAutomationProject::RunLeftWithoutEnd() const
{
    // A run that ended leaves its finished copy until the end is handled here.
    return !m_project->IsQueued() && !m_project->IsExecuting() && !m_project->HasFinishedRun();
}

void CAutomationProject::StopExecution(const CDBusCall& call)
{
    if (m_state != kQueuedForExecution && m_state != kExecuting) return call.Reply({false});
    m_state = kTerminated;
    m_stopWaiters.append(call);
    m_project->Terminate(Vantor::kTerminatedByUser);
    if (RunLeftWithoutEnd()) EndRun(false);
}

void CAutomationProject::ReplyResult(const CDBusCall& call) const
{
    call.Reply({m_result.GetErrorId(), JoinedErrorTexts(m_result)});
}

void CAutomationProject::GetExecutionResult(const CDBusCall& call)
{
    if (RunInFlight()) {
        m_resultWaiters.append(call);
        return;
    }
    ReplyResult(call);
}

void CAutomationProject::SaveResultingImage(const QString& fileName, const QString& options, const CDBusCall& call)
{
    if (fileName.isEmpty()) return call.InvalidArgs();
    if (call.RefuseOversized({fileName, options})) return;
    if (m_state == kQueuedForExecution || m_state == kExecuting) return call.FailWith(kMessageProjectBusy);
    auto* project = dynamic_cast<Vantor::CProject*>(m_project.Get());
    Vantor::CImage* result = project && m_project->GetResult().bitmap ? project->GetPreviewImage() : nullptr;
    if (!result) return call.FailWith(kMessageNoResultingImage);

    CError report;
    try {
        // The checks and the save of the batch run, with its messages.
        Vantor::CStandardBitmapFileSaveArguments save;
        save.SetOutputFileName(fileName.toStdString());
        if (save.ParseOptions(options.toStdString(), report) &&
            CheckResultOutput(save, m_project->GetProjectPath().GetFullPath(), project, report)) {
            // The save's progress reaches the clients as Progress signals while it goes on.
            const CSmartPtr<CAutomationProgressHandler> progress = Vantor::MakeCounted<CAutomationProgressHandler>(this);
            const bool saved = SaveResultImage(*result, save, m_project.Get(), progress.Get(), report);
            progress->Detach();
            if (!saved) Vantor::AddUnexpectedErrorIfNone(report, "SaveResultingImage");
        }
    } catch (const std::exception& e) {
        Vantor::AddUnexpectedErrorIfNone(report, e.what());
    }
    if (report.HasErrors()) return call.Fail(report);
    call.Reply();
}

void CAutomationProject::Retire()
{
    if (m_retired) return;
    m_retired = true;
    if (m_exported) m_connection.unregisterObject(m_path);
    if (!m_run) return deleteLater();
    m_state = kTerminated;
    m_project->Terminate(Vantor::kTerminatedByUser);
    if (RunLeftWithoutEnd()) EndRun(false);
}

void CAutomationProject::OnRunProgress(CAutomationProgressHandler*, const QString& text, int percent)
{
    if (m_state == kQueuedForExecution) m_state = kExecuting;
    emit Progress(text, percent);
}

void CAutomationProject::OnRunEnd(CAutomationProgressHandler* handler)
{
    if (handler != m_run.Get()) return;
    EndRun(true);
}

// The end of the run in flight: runEnded when the run went through the worker (and its end report
// came), false when a stop took it off the queue (no EndOfExecution then).
void CAutomationProject::EndRun(bool runEnded)
{
    const CSmartPtr<CAutomationProgressHandler> run = std::move(m_run);
    run->Detach();
    m_state = kTerminated;
    m_project->TakeOverFinishedRun();
    // A stop that came after the run had left its copy stays with the project itself: clear it, so
    // that it stops neither a save nor the next run.
    m_project->Terminate(Vantor::kNotTerminated);
    m_result = run->Report(); // the worker is done with it
    if (runEnded) emit EndOfExecution(JoinedErrorTexts(m_result));
    for (const CDBusCall& call : std::exchange(m_stopWaiters, {})) call.Reply({true});
    for (const CDBusCall& call : std::exchange(m_resultWaiters, {})) ReplyResult(call);
    if (m_retired) deleteLater();
}

} // namespace Automation
