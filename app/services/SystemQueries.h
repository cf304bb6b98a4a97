// Small cached queries about the machine, and the texts the system information report shows for
// the processor and the operating system. The cached records are read on first use and kept.
#pragma once

#include "platform/sysinfo/MachineFacts.h"
#include "platform/sysinfo/Processor.h"

#include <cstdint>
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

// Byte counts in MB (>> 20, saturated to 32 bits).
uint32_t ToMB(uint64_t bytes);
