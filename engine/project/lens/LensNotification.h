// Change notifications of the lens, its distortion and misalignment parts and the image position.
//
// A CLensNotificationSender keeps plain (not owned) pointers to its listeners in registration order
// and calls each with the code of a change. Listeners may add or remove themselves or others while
// they are called, also from a nested notification: removed entries are skipped and only erased
// once no notification of the sender is running; listeners added meanwhile are called from the
// next notification on. Copying a sender gives it no listeners; assigning keeps the target's own.
#pragma once

#include <cstdint>
#include <vector>

namespace Vantor {

enum class ELensNotification : int32_t {
    LensType = 0,
    FieldOfView = 1,
    Distortion = 2,
    Misalignment = 3,
    Tilt = 5,
    Roll = 6,
    Centre = 7,
    CentreWithLinkedTilt = 8, // centre and tilt changed together, the tilt equal to the latitude
    PositionGone = 9,         // the image position is being destroyed: listeners detach
};

class ILensNotificationHandler {
public:
    virtual void OnLensChanged(ELensNotification code) = 0;

protected:
    ~ILensNotificationHandler() = default;
};

class CLensNotificationSender {
public:
    CLensNotificationSender() = default;
    CLensNotificationSender(const CLensNotificationSender&) {}
    CLensNotificationSender& operator=(const CLensNotificationSender&) { return *this; }
    virtual ~CLensNotificationSender() = default;

    // The same handler may be added twice and is then called twice. A null handler is ignored.
    virtual void AddHandler(ILensNotificationHandler* handler);
    // Removes the first entry of the handler; nothing when it has none.
    virtual void RemoveHandler(ILensNotificationHandler* handler);

    // Calls every registered handler in order with the code.
    void Notify(ELensNotification code);

private:
    void Compact();

    std::vector<ILensNotificationHandler*> m_handlers;
    uint32_t m_notifying = 0; // depth of running notifications
    bool m_removalPending = false;
};

} // namespace Vantor
