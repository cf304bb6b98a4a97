/*
 * Checks the list of handlers behind the lens notifications, above all when it changes while a
 * notification is running. Recorders write to one shared log, so the expected sequences show the
 * order across handlers; the digit is the numeric value of the code. A handler may remove, add or
 * notify from inside its call: removed ones are skipped at once, added ones wait for the next
 * notification, and entries must not shift under an outer notification that is still going through
 * them.
 */
#include "engine/project/lens/LensNotification.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

using Log = std::vector<std::string>;

// Writes "<name><code>" into the shared log on each call, then runs its action, if any.
class CRecorder : public ILensNotificationHandler {
public:
    // The log is held by reference and must outlive the recorder.
    CRecorder(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    std::function<void(ELensNotification)> action;

    void OnLensChanged(ELensNotification code) override
    {
        // The entry is written before the action runs, so whatever a nested notification logs
        // comes after it.
        m_log.push_back(m_name + std::to_string(static_cast<int>(code)));
        if (action) action(code);
    }

private:
    std::string m_name;
    Log& m_log;
};

} // namespace

TEST(LensNotificationSender, CallsHandlersInRegistrationOrderAndDuplicatesTwice)
{
    Log log;
    CRecorder a("a", log), b("b", log);
    CLensNotificationSender sender;
    sender.AddHandler(&a);
    sender.AddHandler(&b);
    sender.AddHandler(&a);
    // A null handler is not entered; otherwise the notification would have to call through it.
    sender.AddHandler(nullptr);
    sender.Notify(ELensNotification::FieldOfView);
    EXPECT_EQ(log, (Log{"a1", "b1", "a1"}));
}

TEST(LensNotificationSender, RemoveTakesOutTheFirstEntryOnly)
{
    Log log;
    CRecorder a("a", log), b("b", log), stranger("x", log);
    CLensNotificationSender sender;
    sender.AddHandler(&a);
    sender.AddHandler(&b);
    sender.AddHandler(&a);
    // The list a, b, a becomes b, a. Removing a handler that was never added, or null, changes
    // nothing.
    sender.RemoveHandler(&a);
    sender.RemoveHandler(&stranger);
    sender.RemoveHandler(nullptr);
    sender.Notify(ELensNotification::Distortion);
    EXPECT_EQ(log, (Log{"b2", "a2"}));
}

TEST(LensNotificationSender, HandlersRemovedDuringANotificationAreSkippedAndStayRemoved)
{
    Log log;
    CRecorder a("a", log), b("b", log), c("c", log);
    CLensNotificationSender sender;
    // The first handler removes itself while it is being called and the next one before its turn.
    // The call goes on to c, and the second notification reaches c alone.
    a.action = [&](ELensNotification) {
        sender.RemoveHandler(&a);
        sender.RemoveHandler(&b);
    };
    sender.AddHandler(&a);
    sender.AddHandler(&b);
    sender.AddHandler(&c);
    sender.Notify(ELensNotification::LensType);
    sender.Notify(ELensNotification::Misalignment);
    EXPECT_EQ(log, (Log{"a0", "c0", "c3"}));

    // The emptied entries are gone: removing c now leaves nobody to call.
    sender.RemoveHandler(&c);
    log.clear();
    sender.Notify(ELensNotification::LensType);
    EXPECT_TRUE(log.empty());
}

TEST(LensNotificationSender, HandlersAddedDuringANotificationAreCalledFromTheNextOne)
{
    Log log;
    CRecorder a("a", log), late("n", log);
    CLensNotificationSender sender;
    a.action = [&](ELensNotification) {
        // The size is 1 only during the first call, so the late handler is added once; without
        // this test the second notification would add it again.
        if (log.size() == 1) sender.AddHandler(&late);
    };
    sender.AddHandler(&a);
    sender.Notify(ELensNotification::Roll);
    sender.Notify(ELensNotification::Tilt);
    EXPECT_EQ(log, (Log{"a6", "a5", "n5"}));
}

TEST(LensNotificationSender, RemovalAfterANestedNotificationWaitsForTheOuterOne)
{
    // a sends a nested notification and then removes b while the outer one is still running:
    // b must be skipped and c still reached.
    Log log;
    CRecorder a("a", log), b("b", log), c("c", log);
    CLensNotificationSender sender;
    a.action = [&](ELensNotification code) {
        // Without this return the nested notification would start another one, without end.
        if (code != ELensNotification::FieldOfView) return;
        sender.Notify(ELensNotification::Distortion);
        sender.RemoveHandler(&b);
    };
    sender.AddHandler(&a);
    sender.AddHandler(&b);
    sender.AddHandler(&c);
    sender.Notify(ELensNotification::FieldOfView);
    // The nested round runs completely, b included, before b is removed. The outer round then
    // resumes after a, passes over b and ends with c.
    EXPECT_EQ(log, (Log{"a1", "a2", "b2", "c2", "c1"}));
}

TEST(LensNotificationSender, CopiesStartWithoutHandlersAndAssignmentKeepsTheTargets)
{
    Log log;
    CRecorder a("a", log), b("b", log);
    CLensNotificationSender original;
    original.AddHandler(&a);
    CLensNotificationSender copy(original);
    copy.Notify(ELensNotification::LensType);
    EXPECT_TRUE(log.empty());

    copy.AddHandler(&b);
    // The target keeps b and does not receive a from the original.
    copy = original;
    copy.Notify(ELensNotification::LensType);
    EXPECT_EQ(log, (Log{"b0"}));
}
