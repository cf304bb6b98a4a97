// The progress notifier of one run or long operation.
//
// Asks the termination interface on every report, so a stop request is honoured at once, and
// forwards texts and throttled fractions to the handler. A fraction is forwarded when it lies in
// [0, 1], differs from the last forwarded one and either grew by at least 0.005, or 3000 ms passed
// since the last forward, or it is exactly 0 or 1. Fractions outside [0, 1] (NaN too) are ignored.
// Restart and RestartById start a new phase: they complete a bar left between 0 and 0.98 to 1,
// show the new text and report 0. Used by one thread; lives on the stack of the operation.
#pragma once

#include "engine/foundation/ProgressClock.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/Task.h"

#include <cstdint>

namespace Vantor {

class CProgressNotifier : public IProgressNotifier2 {
public:
    static constexpr double kMinimumStep = 0.005;
    static constexpr int64_t kMaximumSilenceMs = 3000;

    // Either pointer may be null; a reference is held on each. The first text goes to the handler
    // as SetText would send it.
    CProgressNotifier(ITaskTermination* termination, IProgressHandler* handler, const char* firstText,
                      const IProgressClock& clock = SteadyProgressClock());
    virtual ~CProgressNotifier();
    CProgressNotifier(const CProgressNotifier&) = delete;
    CProgressNotifier& operator=(const CProgressNotifier&) = delete;

    // False only when termination is requested.
    bool SetProgress(double fraction) override;
    // A null text is not forwarded.
    void SetText(const char* text) override;
    void Restart(const char* text) override;

    void RestartById(int32_t messageId);
    // Sends the text of a message number; nothing when the number has no text.
    void SetTextById(int32_t messageId);
    // Forwards 1 (unchecked, unrecorded) when the bar stopped strictly between 0 and 0.98, then
    // forgets the last forward.
    void Finish();

private:
    CSmartPtr<ITaskTermination> m_termination;
    CSmartPtr<IProgressHandler> m_handler;
    double m_lastFraction = -1.0;
    int64_t m_lastTime = 0;
    const IProgressClock* m_clock;
};

} // namespace Vantor
