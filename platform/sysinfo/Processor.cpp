/*
 * Reads the processor's identity through one guarded CPUID call, on which the signature decoding
 * and the brand text both build. Where the instruction is not available the registers stay zero,
 * so the brand text is empty and the facts keep their defaults apart from the processor count.
 */
#include "platform/sysinfo/Processor.h"

#include <cstring>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Platform {

SCpuIdRegisters CpuId(uint32_t leaf, uint32_t subLeaf)
{
    SCpuIdRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    // Basic and extended leaves each have their own highest number; the top bit of leaf selects
    // which one is asked for.
    const uint32_t highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest == 0 || leaf > highest) return r;
    __cpuid_count(leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
    (void)subLeaf;
#endif
    return r;
}

SProcessorFacts ProcessorFactsOfSignature(uint32_t signature)
{
    SProcessorFacts facts;
    facts.architecture = kArchitectureAmd64;
    const uint32_t stepping = signature & 0xF;
    uint32_t model = signature >> 4 & 0xF;
    uint32_t family = signature >> 8 & 0xF;
    // Must come before the family is extended, as it tests the base family. Signature 0x906EA has
    // family 6, model 0xE and extended model 9: model 0x9E, stepping 0xA, revision 0x9E0A.
    if (family == 0xF || family == 6) model += (signature >> 16 & 0xF) << 4;
    if (family == 0xF) family += signature >> 20 & 0xFF;
    facts.level = static_cast<uint16_t>(family);
    facts.revision = static_cast<uint16_t>(model << 8 | stepping);
    return facts;
}

SProcessorFacts GetProcessorFacts()
{
    SProcessorFacts facts;
#if defined(__x86_64__)
    facts = ProcessorFactsOfSignature(CpuId(1).eax);
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    facts.numberOfProcessors = online > 0 ? static_cast<uint32_t>(online) : 1;
    return facts;
}

std::string GetProcessorBrandText()
{
    if (CpuId(0x80000000u).eax < 0x80000004u) return {};
    // Three leaves of 16 bytes fill 48; the extra byte stays zero and ends the text.
    char brand[49] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        const SCpuIdRegisters r = CpuId(0x80000002u + i);
        const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
        std::memcpy(brand + 16 * i, words, sizeof words);
    }
    return brand;
}

} // namespace Platform
