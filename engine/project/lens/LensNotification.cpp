#include "engine/project/lens/LensNotification.h"

#include <algorithm>

namespace Vantor {

namespace {

// Counts one running notification for as long as it lives, also when a handler throws.
class CNotificationDepth {
public:
    explicit CNotificationDepth(uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~CNotificationDepth() { --m_depth; }
    CNotificationDepth(const CNotificationDepth&) = delete;
    CNotificationDepth& operator=(const CNotificationDepth&) = delete;

private:
    uint32_t& m_depth;
};

} // namespace

void CLensNotificationSender::AddHandler(ILensNotificationHandler* handler)
{
    if (!handler) return;
    Compact();
    m_handlers.push_back(handler);
}

void CLensNotificationSender::RemoveHandler(ILensNotificationHandler* handler)
{
    if (!handler) return;
    Compact();
    auto found = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (found == m_handlers.end()) return;
    if (m_notifying > 0) {
        *found = nullptr;
        m_removalPending = true;
    } else {
        m_handlers.erase(found);
    }
}

void CLensNotificationSender::Notify(ELensNotification code)
{
    CNotificationDepth depth(m_notifying);
    // Indices, not iterators: handlers added meanwhile may grow the vector, and are not called.
    const size_t count = m_handlers.size();
    for (size_t i = 0; i < count; ++i) {
        if (ILensNotificationHandler* handler = m_handlers[i]) handler->OnLensChanged(code);
    }
}

void CLensNotificationSender::Compact()
{
    if (m_notifying > 0 || !m_removalPending) return;
    std::erase(m_handlers, nullptr);
    m_removalPending = false;
}

} // namespace Vantor
