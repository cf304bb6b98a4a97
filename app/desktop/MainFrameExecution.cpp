// CMainFrame: running the active project, stopping it, the end of a run and the scheduled run.
#include "app/desktop/MainFrame.h"

#include "app/desktop/ZebStatusBar.h"
#include "app/dialogs/DlgWizardResult.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/Application.h"
#include "engine/project/ExecutionLock.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectExecutionTask.h"
#include "engine/project/ProjectType.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <ctime>
#include <thread>

using Vantor::CError;
using Vantor::CSmartPtr;
using Vantor::IProject;

// A queued run counts as running too, so ExecuteProject refuses a second start and StopExecution
// waits for it as well. Both states are read under one hold of the execution lock; the guard ends
// on return, so the answer can already be out of date when the caller uses it.
bool CMainFrame::IsProjectRunning(IProject& project)
{
    Vantor::CCriticalSectionGuard guard(Vantor::ExecutionLock());
    return project.IsQueued() || project.IsExecuting();
}

bool CMainFrame::IsRunAvailable()
{
    // m_busy covers the loading of the images; m_runProgressHandler covers the longer span from
    // ExecuteProject until the run is finished, stopped or given up.
    return GetActiveProject() && !m_runProgressHandler && !m_busy;
}

// With an active project this is the exact opposite of IsRunAvailable; without one both are false.
bool CMainFrame::IsStopAvailable()
{
    return GetActiveProject() && (m_runProgressHandler || m_busy);
}

void CMainFrame::UpdateRunState(bool runAvailable, bool stopAvailable)
{
    // Each rule starts at -1, so its first answer counts as a change.
    for (auto [last, answer] : {std::pair{&m_lastRunAvailable, runAvailable}, std::pair{&m_lastStopAvailable, stopAvailable}}) {
        if (*last != int(answer)) {
            *last = answer;
            m_runStateHintPending = true;
        }
    }
    // A change noted while there is no view stays pending and is sent by a later call. The flag is
    // cleared before RefreshPages, so a nested call from there does not send the same hint again.
    if (m_runStateHintPending && m_view) {
        m_runStateHintPending = false;
        m_view->RefreshPages(kHintRunState);
    }
}

// Refused pages end the check before the project is asked, and without a report from here. With
// showErrors the result is ShowError's answer; without it only errors count and nothing is shown,
// which is what ArmScheduledExecution needs.
bool CMainFrame::ValidateActiveProject(bool showErrors)
{
    if (m_view && !m_view->ValidatePages()) return false;
    CError report;
    if (IProject* project = GetActiveProject()) project->Validate(report);
    if (showErrors) return ShowError(&report, true);
    return !report.HasErrors();
}

void CMainFrame::ExecuteProject(bool fullRun)
{
    if (IsGone() || m_busy) return;
    // The smart pointer keeps the project alive while messages are pumped below, even if it stops
    // being the active one meanwhile.
    const CSmartPtr<IProject> project = GetActiveProject();
    if (!project || IsProjectRunning(*project) || !ValidateActiveProject(true)) return;
    // Clears the reason left by an earlier stop, so that the termination test after loading
    // answers for this run only.
    project->Terminate(Vantor::kNotTerminated);
    if (!m_childFrame) return;
    if (QMdiSubWindow* window = m_childFrame->GetWindow(); window && window->isVisible()) {
        window->showNormal();
        m_mdiArea->setActiveSubWindow(window);
    }
    // The previous result's window goes first; its save prompt may keep it (and stop the run).
    if (m_imageWindows && !m_imageWindows->CloseImageWindow(Vantor::kPreviewImageSerial) &&
        m_imageWindows->HasImageWindow(Vantor::kPreviewImageSerial))
        return;

    try {
        m_runProgressHandler = CreateProgressHandler();
        // StopExecution can set the member to null while images load; this second reference keeps
        // the handler alive for the notifier, which gets only a raw pointer.
        const CSmartPtr<Vantor::IProgressHandler> handler = m_runProgressHandler;
        PumpMessages();
        RunIdlePass(); // menus and tool bar show the new state before the long work

        CError loadErrors;
        Vantor::CProject* base = dynamic_cast<Vantor::CProject*>(project.Get());
        const int32_t rotation = project->GetPanoramaSubtype() == 1 ? 90 : 0;
        // While this is set, a nested ExecuteProject returns at once and Stop is on offer.
        m_busy = true;
        RefreshToolBar();
        {
            Vantor::CProgressNotifier notifier(project.Get(), handler.Get(), "");
            for (int32_t i = 0; base && i < base->GetImageCount(); ++i) {
                Vantor::CImage* image = base->GetImage(i);
                // Loading ends at the first image that is missing or gives no bitmap; the later
                // ones are not tried.
                if (!image || !image->GetBitmap(&notifier, loadErrors, rotation) || IsGone()) break;
                if (m_imageWindows) m_imageWindows->OpenPendingImageWindows(m_runProgressHandler.Get());
            }
        }
        if (IsGone()) return;
        m_busy = false;
        RefreshToolBar();

        // A stop, or the loss of the active project, ends the run without a report, since load
        // errors would then be of no use to the user. Load errors alone are shown. Either way the
        // handler is released, which makes Run available again.
        const bool stop = project->IsTerminationRequested() || !GetActiveProject();
        if (loadErrors.HasErrors() || stop) {
            m_runProgressHandler = nullptr;
            if (!stop) ShowError(&loadErrors, false);
            return;
        }
        // The run's messages go to a member because the run reports its end later, through
        // OnTaskFinished, when this method's locals are gone. Clearing it keeps the messages of
        // the previous run out.
        m_runErrors.Clear();
        project->StartExecution(m_runProgressHandler.Get(), fullRun ? Vantor::kRunFull : Vantor::kRunPreview,
                                m_runErrors);
        // No errors can be left in loadErrors here, only lesser messages such as warnings; they
        // did not hold back the run.
        ShowError(&loadErrors, false);
        RequestIdlePass();
    } catch (...) {
        if (IsGone()) return;
        m_busy = false;
        throw;
    }
}

// Asks the project to terminate and returns only when it is neither queued nor executing. During
// image loading nothing is queued yet, so the wait is skipped and ExecuteProject finds the request
// after its loop. m_stopping turns away a second call that arrives through the events processed
// here.
void CMainFrame::StopExecution()
{
    if (IsGone() || m_stopping) return;
    m_stopping = true;
    if (const CSmartPtr<IProject> project = GetActiveProject()) {
        project->Terminate(Vantor::kTerminatedByUser);
        // Only paint and posted work go on meanwhile: no input, no progress poll, no timer run.
        const bool progress = m_progressTimer.isActive();
        const bool schedule = m_scheduleTimer.isActive();
        const int remaining = schedule ? m_scheduleTimer.remainingTime() : 0;
        m_progressTimer.stop();
        m_scheduleTimer.stop();
        while (IsProjectRunning(*project)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.stopWaitMs));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (progress && !IsGone()) m_progressTimer.start();
        // The timer goes on with what was left: stopped with 20000 ms to go, it starts again with
        // 20000. It then fires later by the length of the wait, which does no harm because
        // OnScheduleTimer compares with the clock.
        if (schedule && !IsGone()) m_scheduleTimer.start(std::max(remaining, 0));
    }
    if (m_runProgressHandler) {
        m_runProgressHandler->OnEnd(nullptr);
        m_runProgressHandler = nullptr;
    }
    if (m_statusBar) m_statusBar->repaint();
    m_stopping = false;
    RequestIdlePass();
}

void CMainFrame::OnTaskFinished(Vantor::CTask* task)
{
    if (IsGone()) return;
    auto* run = dynamic_cast<Vantor::CProjectExecutionTask*>(task);
    if (!run) return;
    if (m_closing) {
        // No report stacks on the questions of a close; it comes when the window stays.
        m_deferredTaskEnd = task;
        return;
    }
    IProject* project = GetActiveProject();
    // The end of a stopped run that arrives after a new run began belongs to no current run.
    if (project && IsProjectRunning(*project)) return;
    // The finished copy waits with its source: the result is taken over first.
    if (project) project->TakeOverFinishedRun();
    // A crashed run has no result to present, but the handler below is still released. That
    // happens after the reports, so Run stays disabled while their boxes are open.
    if (!run->HasCrashed()) OnProjectExecutionFinished(run->GetProject(), &m_runErrors, run->GetRunKind() == Vantor::kRunFull);
    m_runProgressHandler = nullptr;
    RequestIdlePass();
}

// Sorts the outcomes: a stop by the user is silent, any other termination shows only the messages,
// and a normal end opens the result window and then reports. A null copy counts as a normal end.
void CMainFrame::OnProjectExecutionFinished(IProject* copy, CError* errors, bool fullRun)
{
    if (IsGone()) return;
    if (m_imageWindows) m_imageWindows->RefreshImageWindows();
    const int32_t reason = copy ? copy->GetTerminationReason() : Vantor::kNotTerminated;
    if (reason == Vantor::kTerminatedByUser) return;
    if (reason != Vantor::kNotTerminated) {
        ShowError(errors, false);
        return;
    }
    Vantor::CProject* project = GetActiveProjectBase();
    // A batch with one image still opens its result window; a batch of five, or an empty one, does
    // not.
    const bool batchOfMany = project && Vantor::GetProjectFamily(project->GetProjectType()) == Vantor::kFamilyBatchCropping &&
                             project->GetImageCount() != 1;
    if (project && !batchOfMany && project->GetResult().bitmap) {
        try {
            Vantor::CImage* preview = project->GetPreviewImage();
            CSmartPtr<Vantor::CImage::CImageState> state;
            if (preview) state = preview->GetStateCopy();
            if (m_imageWindows && m_imageWindows->OpenResultWindow(preview, state) && !IsGone())
                PostRefreshImageList();
        } catch (...) {
            // The result stays with the project; only its window is missing.
        }
    }
    // Warnings count as well: the success message comes only when there was nothing else to tell.
    const bool hadMessages = errors && (errors->HasErrors() || errors->HasWarnings());
    ShowError(errors, false);
    if (!hadMessages) ReportRunSuccess(fullRun);
}

void CMainFrame::ReportRunSuccess(bool fullRun)
{
    if (IsGone() || m_application->GetApplicationType() != Vantor::kApplicationGUI) return;
    IProject* project = GetActiveProject();
    if (!project) return;
    if (m_imageWindows) m_imageWindows->RefreshImageWindows();
    raise();
    activateWindow();
    if (Vantor::GetProjectFamily(project->GetProjectType()) == Vantor::kFamilyLensWizard) {
        // The measured lens may be kept under a name.
        if (Vantor::CProject* base = GetActiveProjectBase()) KeepWizardLens(*base, this);
        return;
    }
    int32_t message = fullRun ? kMessageRunDone : kMessagePreviewDone;
    if (fullRun && Vantor::GetProjectFamily(project->GetProjectType()) == Vantor::kFamilyMosaic)
        message = kMessageMosaicDone;
    // Comes last and so overrides both choices above: a batch cropping preview is also reported
    // with this message.
    if (project->GetProjectType() == Vantor::PT_BATCH_CROPPING) message = kMessageBatchCroppingDone;
    MessageBoxById(message, 0, EBoxIcon::Information);
}

void CMainFrame::OnScheduleExecution()
{
    IProject* project = GetActiveProject();
    if (!project || !m_scheduleDialog) return;
    // No scheduled run may start while the dialog is open; ArmScheduledExecution below starts the
    // timer again if a schedule remains.
    m_scheduleTimer.stop();
    // The dialog starts from the stored time when it lies ahead, else from now, so the chosen date
    // is always ahead of now.
    const int64_t now = Now();
    std::time_t start = std::max(project->GetStartTime(), now);
    std::tm local{};
    if (!localtime_r(&start, &local)) return;
    SScheduleFields fields{local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
    int64_t time = project->GetStartTime();
    // Stays false when the dialog is cancelled, so cancelling also switches off a schedule set
    // earlier, while its time is kept.
    bool enabled = false;
    if (m_scheduleDialog->Ask(fields)) {
        // The dialog knows no year, so a month before the starting one means next year: with a
        // start in November (tm_mon 10), month 2 gives 1 < 10 and the year goes up by one.
        if (fields.month - 1 < local.tm_mon) ++local.tm_year;
        local.tm_mon = fields.month - 1;
        local.tm_mday = fields.day;
        local.tm_hour = fields.hour;
        local.tm_min = fields.minute;
        local.tm_sec = 0;
        // Lets mktime work out whether daylight saving applies on the chosen date, which may
        // differ from the starting one.
        local.tm_isdst = -1;
        if (const std::time_t chosen = std::mktime(&local); chosen != -1) time = chosen;
        enabled = ValidateActiveProject(true);
    }
    if (time != project->GetStartTime() || enabled != project->GetTimer()) {
        project->SetStartTime(time);
        project->SetTimer(enabled);
        if (m_document) m_document->SetModifiedFlag(true);
    }
    ArmScheduledExecution();
    if (m_view) m_view->RefreshPages(kHintSchedule);
}

// Also serves to disarm: the old timer is stopped first and starts again only for a valid project
// with its timer on and a start time ahead. A time already past is not made up for.
void CMainFrame::ArmScheduledExecution()
{
    if (IsGone()) return;
    m_scheduleTimer.stop();
    IProject* project = GetActiveProject();
    if (!project || !ValidateActiveProject(false) || !project->GetTimer()) return;
    const int64_t delay = project->GetStartTime() - Now();
    if (delay <= 0) return;
    m_scheduleDue = project->GetStartTime();
    StartScheduleTimer(delay * 1000);
}

// The timer takes its interval as an int of milliseconds, and 30 days (2592000000 ms) would not
// fit. The limit is applied in 64 bits, before the conversion; OnScheduleTimer starts the next
// step.
void CMainFrame::StartScheduleTimer(int64_t delayMs)
{
    m_scheduleTimer.start(int(std::min(delayMs, kScheduleStepMs)));
}

void CMainFrame::OnScheduleTimer()
{
    if (IsGone()) return;
    // A time beyond the timer's range is reached step by step.
    if (const int64_t left = m_scheduleDue - Now(); left > 0) {
        StartScheduleTimer(left * 1000);
        return;
    }
    // Goes through the same checks as a run started by hand, so a project that became invalid
    // since arming is reported and not run.
    if (GetActiveProject()) ExecuteProject(false);
}
