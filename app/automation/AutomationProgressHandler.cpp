/*
 * Turns the engine's text and fraction reports of one run or save into calls on the project
 * object. SetText only stores; the next SetProgress compares the text and the rounded percent with
 * the last pair that went, and drops the report or passes it on. One mutex guards the target
 * pointer, so a Detach cannot fall between a worker's null check and its posting.
 */
#include "app/automation/AutomationProgressHandler.h"

#include "app/automation/AutomationNames.h"
#include "app/automation/AutomationProject.h"
#include "engine/foundation/Task.h"
#include "engine/project/ProjectExecutionTask.h"

#include <QThread>

#include <algorithm>

namespace Automation {

int ProgressPercent(double fraction)
{
    // 0.126 gives 13.1 and so 13, 0.994 gives 99.9 and so 99, and 0.996 already counts as 100.
    const double percent = fraction * 100 + 0.5;
    if (!(percent > 0)) return 0; // NaN too
    return percent >= 100 ? 100 : static_cast<int>(percent);
}

CAutomationProgressHandler::CAutomationProgressHandler(CAutomationProject* target) : m_target(target) {}

void CAutomationProgressHandler::Detach()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_target = nullptr;
}

void CAutomationProgressHandler::SetText(const char* text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_text = text ? text : "";
}

void CAutomationProgressHandler::SetProgress(double fraction)
{
    const int percent = ProgressPercent(fraction);
    CAutomationProject* direct = nullptr;
    QString text;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_target || (percent == m_sentPercent && m_text == m_sentText)) return;
        m_sentPercent = percent;
        m_sentText = m_text;
        text = QString::fromStdString(m_text);
        if (QThread::currentThread() == m_target->thread()) {
            direct = m_target; // lives as long as this call: only its own thread deletes it
        } else {
            // The reference keeps the handler alive until the queued call has run; Qt drops the
            // call if the target is destroyed first.
            Vantor::CSmartPtr<CAutomationProgressHandler> self(this);
            CAutomationProject* target = m_target;
            QMetaObject::invokeMethod(
                target, [target, self, text, percent] { target->OnRunProgress(self.Get(), text, percent); },
                Qt::QueuedConnection);
        }
    }
    // Runs after the guard is gone: m_lock is not recursive, and a receiver that led to Detach
    // would deadlock.
    if (direct) direct->OnRunProgress(this, text, percent);
}

void CAutomationProgressHandler::OnEnd(Vantor::CTask* task)
{
    if (task && task->HasCrashed() && dynamic_cast<Vantor::CProjectExecutionTask*>(task))
        m_report.AddError(kMessageRunCrashed);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_target) return;
    Vantor::CSmartPtr<CAutomationProgressHandler> self(this);
    CAutomationProject* target = m_target;
    QMetaObject::invokeMethod(target, [target, self] { target->OnRunEnd(self.Get()); }, Qt::QueuedConnection);
}

} // namespace Automation
