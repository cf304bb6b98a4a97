// The execution half of IProject: start, cancel, the run body on the worker thread, the finishing
// steps and the hand-back of a finished run to the owner thread.
#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/Exception.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/Application.h"
#include "engine/project/ExecutionLock.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectExecutionTask.h"
#include "engine/project/ProjectType.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <limits>
#include <new>

namespace Vantor {

namespace {

constexpr int32_t kMessageRunStarted = 10057;    // log: "%1" the project file
constexpr int32_t kMessageTurning = 10114;       // "%1" the name of the result
constexpr size_t kReportTextLimit = 1023;

// The result's crop after the result was turned by 270 degrees: a point (u, v) of a result `width`
// wide goes to (v, width - u). The crop is an upright rectangle, and stays one.
SCropPlacement CropTurnedBack(const SCropPlacement& crop, int32_t width)
{
    if (!crop.valid) return crop;
    CDoubleRect box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (size_t i = 0; i < 4; ++i) {
        const CDoublePoint p = crop.quadrilateral.Corner(i);
        const CDoublePoint q{p.y, double(width) - p.x};
        box = {std::min(box.left, q.x), std::min(box.top, q.y), std::max(box.right, q.x), std::max(box.bottom, q.y)};
    }
    SCropPlacement result = crop;
    result.quadrilateral = CQuadrilateral::FromRect(box);
    result.width = crop.height;
    result.height = crop.width;
    return result;
}

} // namespace

IProject::~IProject()
{
    CSmartPtr<IProject> source; // released after the lock is left
    CCriticalSectionGuard guard(ExecutionLock());
    if (m_sourceProject) {
        if (m_sourceProject->m_executionCopy == this) {
            m_sourceProject->m_executionCopy = nullptr;
            // Never ran (cancelled, or dropped with the worker's queue): no run will clear them.
            if (m_queued) m_sourceProject->m_queued = m_sourceProject->m_executing = false;
        }
        source = std::move(m_sourceProject);
    }
    if (m_executionCopy) {
        m_executionCopy->m_terminationReason = kTerminatedByUser;
        m_executionCopy = nullptr;
    }
}

bool IProject::StartExecution(IProgressHandler* handler, int32_t runKind, CError& report)
{
    TakeOverFinishedRun();
    CCriticalSectionGuard guard(ExecutionLock());
    if (m_queued || m_executing) {
        report.AddError(kMessageProjectAlreadyRunning);
        return false;
    }
    CSmartPtr<IProject> copy = MakeExecutionCopy();
    if (!copy) {
        AddUnexpectedErrorIfNone(report, "StartExecution");
        return false;
    }
    copy->m_sourceProject = this;
    m_executionCopy = copy.Get();
    m_queued = copy->m_queued = true;
    CSmartPtr<CProjectExecutionTask> task = MakeCounted<CProjectExecutionTask>(copy.Get(), report, handler, runKind);
    copy->m_task = task.Get();
    GetApplication().QueueTask(task); // from here the queue holds the task, and the task the copy
    return true;
}

void IProject::Terminate(int32_t reason)
{
    CSmartPtr<IProject> keepCopy; // both released after the lock is left
    CSmartPtr<IProject> link;
    CCriticalSectionGuard guard(ExecutionLock());
    IProject* copy = m_executionCopy;
    if (!copy) {
        m_terminationReason = reason;
        return;
    }
    copy->m_terminationReason = reason;
    if ((reason != kTerminatedByUser && reason != kTerminatedByFailure) || !copy->m_queued || !copy->m_task) return;
    keepCopy = copy; // the queue may hold its last reference
    if (!GetApplication().CancelTask(copy->m_task)) return; // the worker has taken it
    m_queued = m_executing = false;
    copy->m_queued = false;
    copy->m_task = nullptr;
    m_executionCopy = nullptr;
    link = std::move(copy->m_sourceProject);
}

bool IProject::IsTerminated()
{
    CCriticalSectionGuard guard(ExecutionLock());
    return m_terminationReason == kTerminatedByUser || m_terminationReason == kTerminatedByFailure;
}

int32_t IProject::GetTerminationReason()
{
    CCriticalSectionGuard guard(ExecutionLock());
    return m_terminationReason;
}

bool IProject::IsQueued()
{
    CCriticalSectionGuard guard(ExecutionLock());
    return m_queued;
}

bool IProject::IsExecuting()
{
    CCriticalSectionGuard guard(ExecutionLock());
    return m_executing;
}

bool IProject::HasFinishedRun()
{
    CCriticalSectionGuard guard(ExecutionLock());
    return bool(m_finishedRun.executed);
}

bool IProject::TakeOverFinishedRun()
{
    SFinishedRun run; // the copy is released after the lock is left
    CCriticalSectionGuard guard(ExecutionLock());
    if (!m_finishedRun.executed) return false;
    run = std::move(m_finishedRun);
    m_finishedRun = SFinishedRun();
    OnExecutionFinished(run.executed.Get(), run.hadErrors, run.runKind);
    return true;
}

void IProject::RunExecution(CError& report, IProgressHandler* handler, int32_t runKind)
{
    {
        CCriticalSectionGuard guard(ExecutionLock());
        m_executing = true;
        m_queued = false;
        m_task = nullptr; // no longer in the queue; the task may go before this copy
        if (m_sourceProject) {
            m_sourceProject->m_executing = true;
            m_sourceProject->m_queued = false;
        }
    }
    // Remembered before PrepareForExecution turns a one-column project into a row.
    m_runSubtype = GetPanoramaSubtype();
    m_runStartBitmap = GetResult().bitmap;

    CProgressNotifier notifier(this, handler, "");
    if (!IsTerminated()) {
        try {
            PrepareForExecution(runKind);
            LogMessage(kMessageRunStarted, GetProjectPath().GetFullPath());
            Execute(notifier, report, runKind);
        } catch (...) {
            Terminate(kTerminatedByFailure);
            if (!AddCurrentException(report)) {
                FinishRun(report, notifier, runKind);
                throw; // the task's guard reports it
            }
        }
    }
    FinishRun(report, notifier, runKind);
}

void IProject::FinishRun(CError& report, CProgressNotifier& notifier, int32_t runKind)
{
    std::exception_ptr unknown;
    try {
        TurnResultBack(report, notifier);
    } catch (...) {
        Terminate(kTerminatedByFailure);
        if (!AddCurrentException(report)) unknown = std::current_exception();
    }
    m_runStartBitmap.Reset();

    CSmartPtr<IProject> source; // released after the lock is left: it may be the last reference
    {
        CCriticalSectionGuard guard(ExecutionLock());
        if (m_sourceProject) {
            // Left for the owner thread; the worker writes nothing else of the source.
            m_sourceProject->m_finishedRun = {this, runKind, report.HasErrors()};
            m_sourceProject->m_executing = m_sourceProject->m_queued = false;
            if (m_sourceProject->m_executionCopy == this) m_sourceProject->m_executionCopy = nullptr;
            source = std::move(m_sourceProject);
        } else {
            OnExecutionFinished(nullptr, report.HasErrors(), runKind);
        }
        m_executing = m_queued = false;
    }
    if (unknown) std::rethrow_exception(unknown);
}

void IProject::TurnResultBack(CError& report, CProgressNotifier& notifier)
{
    if (m_runSubtype != kSubtypeOneColumn || IsTerminated()) return;
    CProjectResult& result = GetResult();
    // Only a result of this run: one left from an earlier run is already upright.
    if (!result.bitmap || result.bitmap == m_runStartBitmap) return;
    std::string text;
    FormatMessageText(text, kMessageTurning, PreviewImageNumber().GetText(CImageNumber::kShortText));
    notifier.Restart(text.c_str());
    const int32_t width = result.bitmap->GetWidth();
    CSmartPtr<CMultiResolutionBitmap> turned = result.bitmap->Rotate(270, result.bitmap->GetFlags(), report, &notifier);
    result.bitmap = turned;
    result.crop = CropTurnedBack(result.crop, width);
    SetSourceImageRotation(GetSourceImageRotation() + 270); // the flag locations turn back too
}

CSmartPtr<IProject> IProject::GetExecutionSource()
{
    CCriticalSectionGuard guard(ExecutionLock());
    return m_sourceProject;
}

void IProject::PrepareForExecution(int32_t)
{
    uint32_t row = 0;
    switch (GetProjectType()) {
    case PT_LENS_WIZARD_1_COL_2_IMAGES: row = PT_LENS_WIZARD_1_ROW_2_IMAGES; break;
    case PT_LENS_WIZARD_1_COL_3_IMAGES: row = PT_LENS_WIZARD_1_ROW_3_IMAGES; break;
    case PT_PANORAMA_STITCHING_1_COL: row = PT_PANORAMA_STITCHING_1_ROW; break;
    default: return;
    }
    CError dropped;
    SetProjectType(row, dropped);
}

void IProject::OnExecutionFinished(IProject* executed, bool, int32_t)
{
    if (executed) m_result = executed->m_result;
}

void IProject::WriteReport(const char* format, ...)
{
    if (!m_log) return;
    char text[kReportTextLimit + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_log->Write(1, text);
}

} // namespace Vantor
