#include "app/services/SystemQueries.h"


#include <cstdio>

const Platform::SProcessorFacts& GetSystemInfoCached()
{
    static const Platform::SProcessorFacts facts = Platform::GetProcessorFacts();
    return facts;
}

const Platform::SOsVersion& GetOSVersionInfo()
{
    static const Platform::SOsVersion version = Platform::ReadOsVersion();
    return version;
}

std::string GetProcessorInformation(const Platform::SProcessorFacts& facts)
{
    char text[128];
    if (facts.architecture == Platform::kArchitectureAmd64)
        std::snprintf(text, sizeof text, "x64  Level=%04X  Revision=%04X", facts.level, facts.revision);
    else
        std::snprintf(text, sizeof text, "Unknown processor Architecture=%08X  Level=%04X  Revision=%04X",
                      facts.architecture, facts.level, facts.revision);
    return text;
}

std::string GetProcessorType() { return GetProcessorInformation(GetSystemInfoCached()); }

std::string GetProcessorBrand()
{
    const std::string brand = Platform::GetProcessorBrandText();
    return brand.empty() ? "Unknown processor brand" : brand;
}

std::string GetOperatingSystemName(const Platform::SOsVersion& version)
{
    std::string name = !version.prettyName.empty() ? version.prettyName
                       : !version.systemName.empty() ? version.systemName
                                                     : "Linux";
    if (!version.release.empty()) name += " version " + version.release;
    return name;
}

uint32_t ToMB(uint64_t bytes)
{
    const uint64_t mb = bytes >> 20;
    return mb > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(mb);
}
