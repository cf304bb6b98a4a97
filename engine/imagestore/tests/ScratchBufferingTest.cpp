/*
 * Checks the choice between buffered and unbuffered scratch files, first as a pure function of
 * byte counts and then through shares that reserve part of a common budget. A share adds its bytes
 * to a running total while it is held and gives them back when it is destroyed or assigned over,
 * so the outcome of one request depends on the shares still alive.
 */
#include "engine/imagestore/ScratchBuffering.h"
#include "engine/imagestore/tests/BitmapTesting.h"

#include <gtest/gtest.h>

using namespace Vantor;

namespace {

constexpr uint64_t kGiB = 1ull << 30;

struct SChoiceCase {
    const char* what;
    uint64_t bytes, inUse, total, available;
    EFileBuffering expected;
};

} // namespace

TEST(ScratchBuffering, PageCacheWhileTheScratchFitsAQuarterOfMemoryAndHalfOfWhatIsAvailable)
{
    constexpr auto B = EFileBuffering::Buffered, U = EFileBuffering::Unbuffered;
    // The limit is the smaller of total / 4 and available / 2, and it applies to the bytes in use
    // plus the new ones, with equality still buffered. In the row where memory shrank the limit is
    // 2 GiB with 6 already in use, so an unsigned "limit minus in use" would wrap and wrongly
    // accept.
    const SChoiceCase cases[] = {
        {"small, plenty of memory", 1 * kGiB, 0, 16 * kGiB, 12 * kGiB, B},
        {"exactly a quarter", 4 * kGiB, 0, 16 * kGiB, 12 * kGiB, B},
        {"a byte over a quarter", 4 * kGiB + 1, 0, 16 * kGiB, 12 * kGiB, U},
        {"little available", 2 * kGiB, 0, 16 * kGiB, 3 * kGiB, U},
        {"half of what is available", 2 * kGiB, 0, 16 * kGiB, 4 * kGiB, B},
        {"with what is buffered already", 1 * kGiB, 3 * kGiB, 16 * kGiB, 12 * kGiB, B},
        {"buffered already fills the share", 1 * kGiB, 3 * kGiB + 1, 16 * kGiB, 12 * kGiB, U},
        {"buffered beyond the share after memory shrank", 1 * kGiB, 6 * kGiB, 16 * kGiB, 4 * kGiB, U},
        {"no figures", 1, 0, 0, 0, U},
        {"larger than memory", 64 * kGiB, 0, 16 * kGiB, 12 * kGiB, U},
    };
    for (const SChoiceCase& c : cases)
        EXPECT_EQ(ChooseScratchBuffering(c.bytes, c.inUse, {c.total, c.available}), c.expected) << c.what;
}

TEST(ScratchBuffering, SharesAddUpAndAreGivenBackWhenTheyGo)
{
    // The total is shared by the whole process, so the checks are relative to what is already
    // held.
    const uint64_t before = CBufferedScratchShare::GetBytesInUse();
    const BitmapTesting::CScratchFiguresScope figures({4 * (before + 3 * kGiB), 2 * (before + 3 * kGiB)}); // room for 3 GiB more
    {
        CBufferedScratchShare first = CBufferedScratchShare::Take(2 * kGiB);
        EXPECT_TRUE(first.IsHeld());
        EXPECT_EQ(first.GetBuffering(), EFileBuffering::Buffered);
        EXPECT_EQ(CBufferedScratchShare::GetBytesInUse(), before + 2 * kGiB);

        // 2 + 2 GiB exceeds the room of 3, and a refused share must leave the total untouched.
        const CBufferedScratchShare refused = CBufferedScratchShare::Take(2 * kGiB);
        EXPECT_FALSE(refused.IsHeld());
        EXPECT_EQ(refused.GetBuffering(), EFileBuffering::Unbuffered);
        EXPECT_EQ(CBufferedScratchShare::GetBytesInUse(), before + 2 * kGiB);

        CBufferedScratchShare moved = std::move(first);
        EXPECT_FALSE(first.IsHeld());
        EXPECT_EQ(CBufferedScratchShare::GetBytesInUse(), before + 2 * kGiB);
        // The right side runs first, while the 2 GiB are still held: 2 + 1 just fits the 3 GiB.
        moved = CBufferedScratchShare::Take(kGiB); // gives the 2 GiB back, holds 1
        EXPECT_EQ(CBufferedScratchShare::GetBytesInUse(), before + kGiB);
        // The temporary gives its share back at the end of this statement.
        EXPECT_TRUE(CBufferedScratchShare::Take(2 * kGiB).IsHeld());
    }
    EXPECT_EQ(CBufferedScratchShare::GetBytesInUse(), before);
    EXPECT_FALSE(CBufferedScratchShare::Take(0).IsHeld());
}
