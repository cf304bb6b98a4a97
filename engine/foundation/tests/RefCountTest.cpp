/*
 * Exercises reference counting, the recursive lock and the wrapper around a loaded library. CNode
 * adds to an int owned by the test when it is destroyed, so a test sees exactly when the last
 * CSmartPtr lets go. The counting tests read GetRefCount while pointers come and go, and the lock
 * test probes from a second thread, because the holder itself can enter again.
 */
#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/LoadedLibrary.h"
#include "engine/foundation/RefCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Vantor;

namespace {

struct CNode : CRefCount {
    explicit CNode(int* deaths = nullptr) : deaths(deaths) {}
    ~CNode() override { if (deaths) ++*deaths; }
    // Borrowed and may be null. It must outlive the node, because the destructor writes through
    // it.
    int* deaths;
    CSmartPtr<CNode> next;
};

} // namespace

TEST(RefCount, NewObjectStartsAtZeroAndLastPointerDeletesIt)
{
    int deaths = 0;
    CNode* raw = new CNode(&deaths);
    EXPECT_EQ(raw->GetRefCount(), 0);
    {
        CSmartPtr<CNode> p(raw);
        EXPECT_EQ(raw->GetRefCount(), 1);
        CSmartPtr<CNode> q = p;
        EXPECT_EQ(raw->GetRefCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefCount, CopyOfCountedObjectStartsAtZeroAndAssignmentKeepsOwnCount)
{
    CSmartPtr<CNode> a(new CNode), b(a);
    CNode copy(*a);
    EXPECT_EQ(copy.GetRefCount(), 0);
    CSmartPtr<CNode> c(new CNode);
    *c = *a;
    // The source's count is 2 here (a and b), yet c keeps 1: counts describe pointers to an
    // object, not its value.
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST(RefCount, SelfAssignmentLeavesCountUnchanged)
{
    CSmartPtr<CNode> p(new CNode);
    CNode* raw = p.Get();
    // The count is 1, so releasing the old target before taking the new one would delete the node
    // being assigned.
    p = p;
    EXPECT_EQ(raw->GetRefCount(), 1);
    p = raw;
    EXPECT_EQ(raw->GetRefCount(), 1);
}

TEST(RefCount, AssigningChildDoesNotFreeItFirst)
{
    int deaths = 0;
    CSmartPtr<CNode> p(new CNode(&deaths));
    p->next = new CNode(&deaths);
    p->next->next = new CNode(&deaths);
    // Each step holds the only reference to the parent; the child must be taken before the parent goes.
    p = p->next;
    // Three nodes, one death per step: the old parent goes, while the child survives on the
    // reference p has just taken.
    EXPECT_EQ(deaths, 1);
    p = p->next;
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(p->GetRefCount(), 1);
    p = nullptr;
    EXPECT_TRUE(!p);
    EXPECT_EQ(deaths, 3);
}

TEST(RefCount, CountsStayExactAcrossThreads)
{
    CSmartPtr<CNode> shared(new CNode);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads make 40000 take and release pairs in all; one lost update would leave a
            // count other than 1.
            for (int i = 0; i < 10000; ++i) CSmartPtr<CNode> local(shared);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
}

TEST(CriticalSection, HolderCanLockAgainAndOwnsItUntilUnlockedAsOften)
{
    CCriticalSection lock;
    lock.Lock();
    lock.Lock();
    auto otherCanLock = [&] {
        bool got = false;
        // A fresh thread is needed for each probe, and the join orders its write to got before the
        // return.
        std::thread([&] {
            got = lock.TryLock();
            if (got) lock.Unlock();
        }).join();
        return got;
    };
    EXPECT_FALSE(otherCanLock());
    lock.Unlock();
    // Two locks and one unlock leave the holder one level deep, so others are still kept out.
    EXPECT_FALSE(otherCanLock());
    lock.Unlock();
    EXPECT_TRUE(otherCanLock());
}

TEST(LoadedLibrary, FailedLoadFreesNothingAndRelativePathsAreRefused)
{
    CLoadedLibrary none(nullptr);
    EXPECT_FALSE(none.Free());

    std::string error;
    EXPECT_EQ(Platform::LoadLibraryByPath("libm.so.6", &error), nullptr);
    EXPECT_NE(error.find("not absolute"), std::string::npos);

    CLoadedLibrary libm(Platform::LoadSystemLibrary("libm.so.6"));
    ASSERT_TRUE(libm);
    EXPECT_NE(libm.Symbol("cos"), nullptr);
    EXPECT_TRUE(libm.Free());
    EXPECT_FALSE(libm);
}
