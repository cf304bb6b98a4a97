/*
 * Runs a camera position search on a copy of the project while a modal dialog shows its progress.
 * The first showEvent calls Start, which queues the task; the worker then reports through
 * SetProgress and PostEnd, and both hand their results to the dialog's thread as queued calls.
 * OnEnd closes the dialog and takes effect once. The flag m_taskEnded, guarded by m_endMutex,
 * tells the destructor when the worker no longer needs the dialog, because the task holds a plain
 * pointer to it.
 */
#include "app/dialogs/DlgFindCameraPosition.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/panorama/CameraPositionFinder.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBarRange = 1000;

QString Text(int item)
{
    return DialogText(kTemplateFindCameraPosition, item);
}

} // namespace

CDlgFindCameraPosition::CDlgFindCameraPosition(Vantor::CProject& project, QWidget* parent,
                                               CameraPositionSearch search)
    : QDialog(parent), m_project(&project),
      m_search(search ? std::move(search) : CameraPositionSearch(&Vantor::FindCameraPosition))
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateFindCameraPosition));
    setWindowTitle(Text(0));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text(1), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, FindCameraPositionControl::kProgress);
    m_bar->setRange(0, kBarRange);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(m_bar->fontMetrics().averageCharWidth() * 48);
    layout->addWidget(m_bar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), FindCameraPositionControl::kCancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgFindCameraPosition::reject);
    layout->addWidget(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgFindCameraPosition::~CDlgFindCameraPosition()
{
    StopAndWait();
}

void CDlgFindCameraPosition::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps a second showing from queuing another
    // search.
    if (!m_started) Start();
}

void CDlgFindCameraPosition::Start()
{
    m_started = true;
    m_copy = m_project->Clone();
    if (!m_copy) {
        // Nothing to search: ends once the dialog runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Vantor::CError report;
                Vantor::AddUnexpectedError(report, nullptr);
                OnEnd(false, 0, 0, report);
            },
            Qt::QueuedConnection);
        return;
    }
    // Cleared here, not by the task: a Cancel pressed while the worker was busy must stay.
    m_copy->Terminate(Vantor::kNotTerminated);
    m_task = Vantor::MakeCounted<CFindCameraPositionTask>(
        m_copy, this, m_search,
        [this](bool found, double roll, double tilt, const Vantor::CError& report) { PostEnd(found, roll, tilt, report); });
    m_project->GetApplication().QueueTask(m_task.Get());
}

void CDlgFindCameraPosition::PostEnd(bool found, double roll, double tilt, const Vantor::CError& report)
{
    // Posted before the flag is set, since the destructor may finish as soon as it sees the flag.
    // The report is captured by value because the worker's reference need not outlive this call.
    // If the dialog is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(
        this, [this, found, roll, tilt, report] { OnEnd(found, roll, tilt, report); }, Qt::QueuedConnection);
    std::lock_guard lock(m_endMutex);
    m_taskEnded = true;
    m_endCondition.notify_all(); // under the lock: the dialog may be gone right after it
}

bool CDlgFindCameraPosition::SetProgress(double fraction)
{
    // Rounds to the nearest bar step: 0.4567 becomes 456.7, plus 0.5 is 457.2, cut to 457. A
    // repeated position posts nothing, which keeps the event queue short.
    const int position = int(fraction * kBarRange + 0.5);
    if (m_lastPosition.exchange(position) != position) {
        QProgressBar* bar = m_bar;
        QMetaObject::invokeMethod(bar, [bar, position] { bar->setValue(position); }, Qt::QueuedConnection);
    }
    return !m_copy->IsTerminated();
}

void CDlgFindCameraPosition::reject()
{
    if (!m_started || m_finished) {
        QDialog::reject();
        return;
    }
    // Without a copy there is nothing to stop: the end is already on its way.
    if (!m_copy) return;
    m_stoppedByUser = true;
    // The copy is told to stop before the task is cancelled, so a worker that already has the task
    // sees the request at its next SetProgress. In that case CancelTask fails and the dialog stays
    // open until PostEnd's call arrives.
    m_copy->Terminate(Vantor::kTerminatedByUser);
    if (m_task && m_project->GetApplication().CancelTask(m_task.Get())) {
        // The worker had not taken it: no end will come.
        {
            std::lock_guard lock(m_endMutex);
            m_taskEnded = true;
        }
        OnEnd(false, 0, 0, Vantor::CError());
    }
}

void CDlgFindCameraPosition::OnEnd(bool found, double roll, double tilt, const Vantor::CError& report)
{
    if (m_finished) return;
    m_finished = true;
    // A search the user stopped says nothing worth showing.
    if (!m_stoppedByUser) m_report = report;
    // A search that succeeded before noticing the user's stop is still accepted, with an empty
    // report.
    if (found) {
        m_roll = roll;
        m_tilt = tilt;
        accept();
    } else {
        QDialog::reject();
    }
}

void CDlgFindCameraPosition::StopAndWait()
{
    if (!m_task) return;
    std::unique_lock lock(m_endMutex);
    if (m_taskEnded) return;
    // Released so that the worker can enter PostEnd meanwhile. An end arriving before the lock is
    // retaken is not lost, because wait tests m_taskEnded first.
    lock.unlock();
    m_copy->Terminate(Vantor::kTerminatedByUser);
    if (m_project->GetApplication().CancelTask(m_task.Get())) return;
    lock.lock();
    // The worker sets the flag directly, so this wait does not depend on the event loop, which is
    // blocked here.
    m_endCondition.wait(lock, [this] { return m_taskEnded; });
}
