#include "app/startup/StartupChecks.h"

#include "engine/project/ApplicationConfiguration.h"
#include "platform/sysinfo/SystemInfo.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace {

const std::filesystem::path kMeminfo = Testing::SourceFolder() / "app/startup/tests/data/meminfo";

} // namespace

TEST(StartupChecks, DisplayWarningBelowSixteenBitsPerPixel)
{
    EXPECT_TRUE(NeedsDisplayWarning(8));
    EXPECT_TRUE(NeedsDisplayWarning(15));
    EXPECT_FALSE(NeedsDisplayWarning(16));
    EXPECT_FALSE(NeedsDisplayWarning(32));
}

TEST(StartupChecks, HardwareWarningFromInjectedFigures)
{
    // A machine that passes: an 8000 MB budget above the minimum, enough scratch space, memory and
    // swap for the budget and the reserve within a large address space, and room for the least
    // budget now.
    const SHardwareFigures good{.memoryBudgetMB = 8000,
                                .minimumImageBufferMB = 307,
                                .freeScratchMB = 500,
                                .totalMemoryMB = 8800,
                                .freeMemoryMB = 1107,
                                .committedAddressMB = 200,
                                .totalVirtualMB = 134217728,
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
        {"memory and swap one MB short", [&] { auto f = good; f.totalMemoryMB -= 1; return f; }(), true},
        {"free memory one MB short of the least budget", [&] { auto f = good; f.freeMemoryMB -= 1; return f; }(),
         true},
        {"address space limit just holds it", [&] { auto f = good; f.totalVirtualMB = 9000; return f; }(), false},
        {"address space limit one MB short", [&] { auto f = good; f.totalVirtualMB = 8999; return f; }(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(NeedsHardwareWarning(c.figures), c.warns) << c.what;
}

// Machines by their /proc/meminfo, with the budget the start-up gives them (the default share of
// their memory); the scratch space is not judged here.
TEST(StartupChecks, TheMemoryOfTheMachineFromItsMeminfo)
{
    const struct {
        const char* file;
        bool warns;
    } cases[] = {
        {"no-swap-24g-idle.txt", false},  // 24103 MB hold the 19282 MB budget and the reserve
        {"no-swap-24g-busy.txt", false},  // other programs hold 9 GB: the least budget still fits
        {"no-swap-16g-full.txt", true},   // 781 MB available: not even the least budget fits
        {"small-4g-swap.txt", false},     // 3933 MB and 2047 MB of swap hold 3146 + 800 MB
        {"small-2g-no-swap.txt", true},   // 1966 MB cannot hold 1573 + 800 MB
        {"large-256g-swap.txt", false},
        {"old-kernel-8g.txt", false},     // no MemAvailable: its 7421 MB free memory counts
    };
    Vantor::CApplicationConfiguration configuration;
    const uint32_t addressSpaceMB = Platform::GetTotalVirtualMemoryMB();
    for (const auto& c : cases) {
        const std::filesystem::path file = kMeminfo / c.file;
        const uint32_t physicalMB = uint32_t(Platform::ReadMemoryInfo(file).totalMB);
        ASSERT_GT(physicalMB, 0u) << c.file;
        const uint32_t budget = Vantor::CApplicationConfiguration::ImageBufferMB(
            physicalMB, addressSpaceMB,
            Vantor::CApplicationConfiguration::DefaultImageBufferPercentage(physicalMB, addressSpaceMB));
        SHardwareFigures figures = CollectHardwareFigures(budget, configuration, file);
        figures.freeScratchMB = kMinimumFreeScratchMB;
        EXPECT_EQ(NeedsHardwareWarning(figures), c.warns) << c.file << ": budget " << budget << " MB, memory "
                                                          << figures.totalMemoryMB << " MB, free "
                                                          << figures.freeMemoryMB << " MB";
    }
}
