// CFindCameraPositionTask: the camera position search of a panorama on the engine's worker thread.
//
// The task owns the copy of the project it searches and the results. When it has run (also after
// the search threw, and after a crash guard caught something), it hands the end to its end
// function on the worker thread: found is true only when the search completed; roll and tilt are
// the results then; report holds the search's messages (with the message of an exception it
// threw). The end function must not block (the dialog posts it to its own thread).
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/Task.h"

#include <functional>

namespace Vantor {
class CProject;
class IProgressNotifier;
} // namespace Vantor

// The search the task runs: true when it found the position, with roll and tilt in degrees.
using CameraPositionSearch = std::function<bool(Vantor::CProject& project, Vantor::CError& report,
                                                Vantor::IProgressNotifier* progress, double& roll, double& tilt)>;

class CFindCameraPositionTask : public Vantor::CTask {
public:
    using EndFunction = std::function<void(bool found, double roll, double tilt, const Vantor::CError& report)>;

    CFindCameraPositionTask(Vantor::CSmartPtr<Vantor::CProject> project, Vantor::IProgressNotifier* progress,
                            CameraPositionSearch search, EndFunction end);
    ~CFindCameraPositionTask() override;

    bool Run() override;

protected:
    void DoRun() override;

private:
    Vantor::CError m_report; // the search's messages
    Vantor::IProgressNotifier* m_progress;
    Vantor::CSmartPtr<Vantor::CProject> m_project;
    CameraPositionSearch m_search;
    EndFunction m_end;
    double m_roll = 0;
    double m_tilt = 0;
    bool m_found = false;
};
