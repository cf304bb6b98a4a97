#include "app/startup/StartupChecks.h"

#include <gtest/gtest.h>

TEST(StartupChecks, DisplayWarningBelowSixteenBitsPerPixel)
{
    EXPECT_TRUE(NeedsDisplayWarning(8));
    EXPECT_TRUE(NeedsDisplayWarning(15));
    EXPECT_FALSE(NeedsDisplayWarning(16));
    EXPECT_FALSE(NeedsDisplayWarning(32));
}

TEST(StartupChecks, HardwareWarningFromInjectedFigures)
{
    // A machine that passes: 16 GB, budget above the minimum, enough scratch space, and committed
    // plus available memory of at least 16 GB + 800 MB.
    const SHardwareFigures good{.memoryBudgetMB = 8000,
                                .minimumImageBufferMB = 307,
                                .freeScratchMB = 500,
                                .committedAddressMB = 200,
                                .availablePageFileMB = 16984,
                                .totalPhysicalMB = 16384,
                                .totalVirtualMB = 134217727,
                                .systemMemoryReserveMB = 800};
    EXPECT_FALSE(NeedsHardwareWarning(good));

    const struct {
        const char* what;
        SHardwareFigures figures;
        bool warns;
    } cases[] = {
        {"budget below the minimum", [&] { auto f = good; f.memoryBudgetMB = 306; return f; }(), true},
        {"budget at the minimum", [&] { auto f = good; f.memoryBudgetMB = 307; return f; }(), false},
        {"scratch below 500 MB", [&] { auto f = good; f.freeScratchMB = 499; return f; }(), true},
        {"one MB short of memory", [&] { auto f = good; f.availablePageFileMB -= 1; return f; }(), true},
        {"small address space decides",
         [&] { auto f = good; f.totalVirtualMB = 3000; f.availablePageFileMB = 3600; return f; }(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(NeedsHardwareWarning(c.figures), c.warns) << c.what;
}
