/*
 * Passes an operation's texts and throttled fractions to a handler and tells the operation when to
 * stop. The last forwarded fraction and its time drive the throttle; Finish resets both, so a
 * restarted phase gets its 0 through.
 */
#include "engine/foundation/ProgressNotifier.h"

#include "engine/foundation/Messages.h"

#include <string>

namespace Vantor {

CProgressNotifier::CProgressNotifier(ITaskTermination* termination, IProgressHandler* handler,
                                     const char* firstText, const IProgressClock& clock)
    : m_termination(termination), m_handler(handler), m_clock(&clock)
{
    SetText(firstText);
}

CProgressNotifier::~CProgressNotifier()
{
    m_handler.Reset();
    m_termination.Reset();
}

bool CProgressNotifier::SetProgress(double fraction)
{
    // Comes before the other exits, so a stop request is seen even without a handler or with an
    // ignored fraction.
    if (m_termination && m_termination->IsTerminationRequested()) return false;
    if (!(fraction >= 0.0 && fraction <= 1.0)) return true; // also NaN
    if (fraction == m_lastFraction || !m_handler) return true;

    const int64_t now = m_clock->NowMilliseconds();
    // After 0.20 was forwarded at 1000 ms, 0.21 goes out at once, while 0.202 is held back until
    // 4000 ms.
    const bool forward = (fraction >= m_lastFraction + kMinimumStep && now >= m_lastTime)
                         || now >= m_lastTime + kMaximumSilenceMs || fraction == 0.0 || fraction == 1.0;
    if (forward) {
        m_handler->SetProgress(fraction);
        m_lastFraction = fraction;
        // Read again after the handler returns, so the time it took does not count as silence.
        m_lastTime = m_clock->NowMilliseconds();
    }
    return true;
}

void CProgressNotifier::SetText(const char* text)
{
    if (m_handler && text) m_handler->SetText(text);
}

void CProgressNotifier::Restart(const char* text)
{
    Finish();
    SetText(text);
    SetProgress(0.0);
}

void CProgressNotifier::RestartById(int32_t messageId)
{
    Finish();
    SetTextById(messageId);
    SetProgress(0.0);
}

void CProgressNotifier::SetTextById(int32_t messageId)
{
    if (!m_handler) return;
    std::string text;
    if (LoadMessage(text, messageId)) SetText(text.c_str());
}

void CProgressNotifier::Finish()
{
    if (m_handler && m_lastFraction > 0.0 && m_lastFraction < 0.98) m_handler->SetProgress(1.0);
    m_lastTime = 0;
    m_lastFraction = -1.0;
}

} // namespace Vantor
