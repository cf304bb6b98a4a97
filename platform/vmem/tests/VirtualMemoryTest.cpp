#include "platform/vmem/VirtualMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace Platform;

namespace {

constexpr size_t kMiB = 1 << 20;

} // namespace

TEST(VirtualMemory, CommittedMemoryKeepsDataUntilDecommitted)
{
    auto* p = static_cast<uint8_t*>(ReserveAddressSpace(kMiB));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(CommitMemory(p, kMiB));
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[kMiB - 1], 0);
    std::memset(p, 0xAB, kMiB);
    EXPECT_EQ(p[kMiB / 2], 0xAB);

    DecommitMemory(p, kMiB);
    ASSERT_TRUE(CommitMemory(p, kMiB)); // committed again: the old content is gone
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[kMiB - 1], 0);
    ReleaseAddressSpace(p, kMiB);
}

TEST(VirtualMemory, ReservedMemoryFaultsOnAccess)
{
    auto* p = static_cast<volatile uint8_t*>(ReserveAddressSpace(kMiB));
    ASSERT_NE(p, nullptr);
    EXPECT_DEATH(p[10] = 1, "");
    ReleaseAddressSpace(const_cast<uint8_t*>(p), kMiB);
}

TEST(VirtualMemory, InjectedFaultsFailReservationAndCommit)
{
    int reserves = 0;
    CVirtualMemoryFaultInjection injection([&](EVirtualMemoryOperation op) {
        return op == EVirtualMemoryOperation::Commit || ++reserves > 1;
    });
    void* p = ReserveAddressSpace(kMiB);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ReserveAddressSpace(kMiB), nullptr);
    EXPECT_FALSE(CommitMemory(p, kMiB));
    ReleaseAddressSpace(p, kMiB);
}
