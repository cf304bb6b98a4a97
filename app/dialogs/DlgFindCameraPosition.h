// CDlgFindCameraPosition: searches how the camera was held for a panorama (template 246) while the
// user waits: a text, a bar (1350) from 0 to 1000 and Cancel (2).
//
// When it is first shown it copies the project (on this thread) and queues the search of the copy
// on the engine's worker thread (CFindCameraPositionTask). The worker reaches the dialog only by
// queued calls: each progress position that differs from the last one sent, and the end. Cancel,
// Escape and the close box ask the copy to stop and the dialog stays until the end arrives (at once
// when the worker had not taken the task yet). It ends Accepted only when the search found the
// position; GetRoll and GetTilt then hold the results (degrees, not clamped). The project itself is
// never changed. GetReport holds the search's messages for the caller to show, whichever way the
// search ended, except after the user stopped it (then it is empty).
//
// Destroying the dialog before the end stops the search and waits for it. Main thread only, except
// SetProgress (worker thread).
#pragma once

#include "app/dialogs/FindCameraPositionTask.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/RefCount.h"

#include <QDialog>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QProgressBar;
class QShowEvent;

namespace Vantor {
class CProject;
}

inline constexpr int kTemplateFindCameraPosition = 246;

namespace FindCameraPositionControl {
inline constexpr int kCancel = 2;
inline constexpr int kProgress = 1350;
} // namespace FindCameraPositionControl

class CDlgFindCameraPosition : public QDialog, public Vantor::IProgressNotifier {
public:
    // search: what runs on the copy; empty: the engine's camera position search.
    explicit CDlgFindCameraPosition(Vantor::CProject& project, QWidget* parent = nullptr,
                                    CameraPositionSearch search = {});
    ~CDlgFindCameraPosition() override;

    double GetRoll() const { return m_roll; }
    double GetTilt() const { return m_tilt; }
    Vantor::CError& GetReport() { return m_report; }

    // Worker thread: position = fraction x 1000, rounded; a new position is posted to the bar.
    // False once the search was asked to stop.
    bool SetProgress(double fraction) override;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Start();
    // Worker thread: posts the end, then lets a waiting destructor go on.
    void PostEnd(bool found, double roll, double tilt, const Vantor::CError& report);
    void OnEnd(bool found, double roll, double tilt, const Vantor::CError& report);
    void StopAndWait();

    QProgressBar* m_bar = nullptr;
    Vantor::CSmartPtr<Vantor::CProject> m_project;
    Vantor::CSmartPtr<Vantor::CProject> m_copy;
    CameraPositionSearch m_search;
    Vantor::CSmartPtr<CFindCameraPositionTask> m_task;
    std::atomic<int> m_lastPosition{0};
    std::mutex m_endMutex;
    std::condition_variable m_endCondition;
    bool m_taskEnded = false; // under m_endMutex
    bool m_started = false;
    bool m_finished = false;
    bool m_stoppedByUser = false;
    Vantor::CError m_report;
    double m_roll = 0;
    double m_tilt = 0;
};
