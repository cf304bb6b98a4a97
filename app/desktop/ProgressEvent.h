// CProgressEvent: one queued report of a progress channel. Copies share the task (one reference each).
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/Task.h"

#include <string>

struct CProgressEvent {
    enum EKind : int { kReleasePane = 1, kText = 2, kProgress = 3, kEnd = 4 };

    int kind = 0;
    std::string text;         // kText
    bool fitPaneToText = false; // kText; handlers always send false
    double current = 0;       // kProgress: the value last shown for this event
    double target = 0;        // kProgress: the reported fraction
    Vantor::CSmartPtr<Vantor::CTask> task; // kEnd; may be null

    static CProgressEvent Progress(double fraction)
    {
        CProgressEvent e;
        e.kind = kProgress;
        e.current = e.target = fraction;
        return e;
    }
};
