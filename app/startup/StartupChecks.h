// The desktop's start-up warnings: a display of fewer than 16 bits per pixel, and a machine whose
// memory or scratch space looks too small for the image store. The predicates take their figures
// (all in MiB) as values; CollectHardwareFigures reads them from the system.
#pragma once

#include "app/services/StartupCheckNames.h"

#include <cstdint>
#include <filesystem>

namespace Vantor {
class CApplicationConfiguration;
}

inline constexpr int32_t kMessageHardwareCheck = 10064;
inline constexpr int32_t kMessageHardwareCheckCaption = 10332;
inline constexpr int32_t kMessageHardwareCheckOk = 10342;
inline constexpr int32_t kMessageDisplayCheckCaption = 10340;
inline constexpr int32_t kMessageDisplayCheck = 10341;
// The command that opens the preferences.
inline constexpr int32_t kCommandPreferences = 32825;
inline constexpr uint32_t kMinimumFreeScratchMB = 500;

struct SHardwareFigures {
    uint64_t memoryBudgetMB = 0;        // the tile memory budget of the start-up
    uint64_t minimumImageBufferMB = 0;  // the least budget the image store needs
    uint64_t freeScratchMB = 0;         // free space of the candidate scratch disks together
    uint64_t totalMemoryMB = 0;         // physical memory and swap space
    uint64_t freeMemoryMB = 0;          // what the process could hold now: its own, MemAvailable, free swap
    uint64_t committedAddressMB = 0;    // address space of the process in use now
    uint64_t totalVirtualMB = 0;        // the address space the process may use
    uint64_t systemMemoryReserveMB = 800;
};

bool NeedsDisplayWarning(uint32_t displayBitsPerPixel);
// The budget below the minimum; less than 500 MB of scratch space; the budget and the system's
// reserve more than the machine's memory and swap, or than the address space left to the process;
// or not even the least budget and the reserve in the memory free now.
bool NeedsHardwareWarning(const SHardwareFigures& figures);

// The machine's figures now; memory from the meminfo file (the system's unless a test names one).
SHardwareFigures CollectHardwareFigures(uint32_t memoryBudgetMB, const Vantor::CApplicationConfiguration& configuration,
                                        const std::filesystem::path& meminfo = "/proc/meminfo");
