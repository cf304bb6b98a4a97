#include "app/startup/StartupChecks.h"

#include "engine/foundation/files/ScratchDisk.h"
#include "engine/project/ApplicationConfiguration.h"
#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>
#include <vector>

bool NeedsDisplayWarning(uint32_t displayBitsPerPixel)
{
    return displayBitsPerPixel < 16;
}

bool NeedsHardwareWarning(const SHardwareFigures& f)
{
    // 64-bit sums: the figures of a large machine cannot wrap.
    const uint64_t wanted = std::min(f.totalPhysicalMB, f.totalVirtualMB) + f.systemMemoryReserveMB;
    return f.memoryBudgetMB < f.minimumImageBufferMB || f.freeScratchMB < kMinimumFreeScratchMB ||
           f.committedAddressMB + f.availablePageFileMB < wanted;
}

SHardwareFigures CollectHardwareFigures(uint32_t memoryBudgetMB, const Vantor::CApplicationConfiguration& configuration)
{
    SHardwareFigures f;
    f.memoryBudgetMB = memoryBudgetMB;
    f.minimumImageBufferMB = configuration.GetMinimumImageBufferMB();
    std::vector<Vantor::CScratchDisk> candidates;
    Vantor::ListScratchDiskCandidates(candidates);
    for (const Vantor::CScratchDisk& disk : candidates) f.freeScratchMB += Platform::GetFreeDiskSpaceMB(disk.folderPath);
    f.committedAddressMB = Platform::GetCommittedAddressSpaceMB();
    f.availablePageFileMB = Platform::GetAvailablePageFileMB();
    f.totalPhysicalMB = Platform::GetTotalPhysicalMemoryMB();
    f.totalVirtualMB = Platform::GetTotalVirtualMemoryMB();
    f.systemMemoryReserveMB = configuration.GetSystemMemoryReserveMB();
    return f;
}
