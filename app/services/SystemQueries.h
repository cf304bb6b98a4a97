// Small cached queries about the machine, and the texts the system information report shows for
// the processor and the operating system. The cached records are read on first use and kept.
#pragma once

#include "platform/sysinfo/MachineFacts.h"
#include "platform/sysinfo/Processor.h"

#include <cstdint>
#include <filesystem>
#include <string>

const Platform::SProcessorFacts& GetSystemInfoCached();
const Platform::SOsVersion& GetOSVersionInfo();

// "x64  Level=%04X  Revision=%04X" for x86-64, else
// "Unknown processor Architecture=%08X  Level=%04X  Revision=%04X".
std::string GetProcessorInformation(const Platform::SProcessorFacts& facts);
// The same for this machine.
std::string GetProcessorType();
// The processor's brand text; "Unknown processor brand" without one.
std::string GetProcessorBrand();
// PRETTY_NAME + " version " + the kernel release ("Linux" for a system without os-release).
std::string GetOperatingSystemName(const Platform::SOsVersion& version);

// Memory status figures in MB (byte counts >> 20, saturated to 32 bits).
uint32_t ToMB(uint64_t bytes);
uint32_t GetTotalPhysicalMemoryMB();
uint32_t GetAvailablePhysicalMemoryMB();
uint32_t GetTotalPageFileMB();
uint32_t GetAvailablePageFileMB();
uint32_t GetTotalVirtualMemoryMB();
uint32_t GetAvailableVirtualMemoryMB();

// Free bytes available to the caller on the folder's disk, in MB; for an empty folder the sum over
// the candidate scratch disks.
uint32_t GetFreeDiskSpaceMB(const std::filesystem::path& folder);
