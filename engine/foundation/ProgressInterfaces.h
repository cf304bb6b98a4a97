// The interfaces through which long operations report progress and learn whether to stop.
//
// IProgressNotifier::SetProgress takes a fraction from 0 to 1 and answers false when the work must
// stop. IProgressNotifier2 adds the text of the current phase. An IProgressHandler receives what a
// CProgressNotifier forwards, always on the thread that does the work, and does its own locking.
// Notifiers are never deleted through these interfaces.
#pragma once

#include "engine/foundation/RefCount.h"

namespace Vantor {

class CTask;

class IProgressNotifier {
public:
    virtual bool SetProgress(double fraction) = 0;

protected:
    ~IProgressNotifier() = default;
};

class IProgressNotifier2 : public IProgressNotifier {
public:
    virtual void SetText(const char* text) = 0;
    virtual void Restart(const char* text) = 0;

protected:
    ~IProgressNotifier2() = default;
};

class IProgressHandler : public CRefCount {
public:
    ~IProgressHandler() override = 0;
    virtual void SetText(const char* text) = 0;
    virtual void SetProgress(double fraction) = 0;
    // The task whose work reported here has ended.
    virtual void OnEnd(CTask* task) = 0;
};

inline IProgressHandler::~IProgressHandler() = default;

} // namespace Vantor
