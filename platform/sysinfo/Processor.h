// The processor: its identification instruction (x86-64), the figures a report shows for it, and
// its brand text.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

struct SCpuIdRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// The four registers of CPUID(leaf, subLeaf); zeros on other processors or beyond the highest leaf.
SCpuIdRegisters CpuId(uint32_t leaf, uint32_t subLeaf = 0);

inline constexpr uint16_t kArchitectureAmd64 = 9;
inline constexpr uint16_t kArchitectureUnknown = 0xFFFF;

struct SProcessorFacts {
    uint16_t architecture = kArchitectureUnknown;
    uint16_t level = 0;    // x86-64: the family
    uint16_t revision = 0; // x86-64: model << 8 | stepping
    uint32_t numberOfProcessors = 0;
};

// Family and model as the processor's documentation counts them (extended fields included).
SProcessorFacts ProcessorFactsOfSignature(uint32_t signature);
SProcessorFacts GetProcessorFacts();

// The 48-character brand text of leaves 0x80000002-4 up to its first NUL; "" when there is none.
std::string GetProcessorBrandText();

} // namespace Platform
