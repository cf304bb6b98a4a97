#include "app/startup/StartupChecks.h"

#include "engine/foundation/files/ScratchDisk.h"
#include "engine/project/ApplicationConfiguration.h"
#include "platform/sysinfo/SystemInfo.h"

#include <vector>

bool NeedsDisplayWarning(uint32_t displayBitsPerPixel)
{
    return displayBitsPerPixel < 16;
}

bool NeedsHardwareWarning(const SHardwareFigures& f)
{
    // 64-bit sums: the figures of a large machine cannot wrap. The budget is a ceiling the store
    // reaches only with large pictures, so the memory free now (which other programs change) is
    // judged against the least budget only.
    const uint64_t wanted = f.memoryBudgetMB + f.systemMemoryReserveMB;
    return f.memoryBudgetMB < f.minimumImageBufferMB || f.freeScratchMB < kMinimumFreeScratchMB ||
           f.totalMemoryMB < wanted || f.committedAddressMB + wanted > f.totalVirtualMB ||
           f.freeMemoryMB < f.minimumImageBufferMB + f.systemMemoryReserveMB;
}

SHardwareFigures CollectHardwareFigures(uint32_t memoryBudgetMB, const Vantor::CApplicationConfiguration& configuration,
                                        const std::filesystem::path& meminfo)
{
    SHardwareFigures f;
    f.memoryBudgetMB = memoryBudgetMB;
    f.minimumImageBufferMB = configuration.GetMinimumImageBufferMB();
    std::vector<Vantor::CScratchDisk> candidates;
    Vantor::ListScratchDiskCandidates(candidates);
    for (const Vantor::CScratchDisk& disk : candidates) f.freeScratchMB += Platform::GetFreeDiskSpaceMB(disk.folderPath);
    const Platform::SMemoryInfo memory = Platform::ReadMemoryInfo(meminfo);
    f.totalMemoryMB = memory.totalMB + memory.swapTotalMB;
    f.freeMemoryMB = Platform::GetFreeMemoryForProcessMB(memory);
    f.committedAddressMB = Platform::GetCommittedAddressSpaceMB();
    f.totalVirtualMB = Platform::GetTotalVirtualMemoryMB();
    f.systemMemoryReserveMB = configuration.GetSystemMemoryReserveMB();
    return f;
}
