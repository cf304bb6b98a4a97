#include "app/services/SystemInformationReport.h"

#include "app/services/SystemQueries.h"
#include "engine/foundation/ReportFields.h"
#include "engine/foundation/files/ScratchDisk.h"

#include <cstdio>
#include <system_error>

namespace {

// Names and other texts of the report are cut as the fixed buffers of their queries.
std::string Cut(std::string text, size_t capacity)
{
    if (text.size() >= capacity) text.resize(capacity - 1);
    return text;
}

} // namespace

void GetDiskSpaceInformation(const std::filesystem::path& folder, std::string_view name, std::string& report, bool xml)
{
    Platform::SDiskSpace space;
    Platform::GetDiskSpace(folder, space);
    const std::string field(name);
    Vantor::AppendField(report, field, folder.c_str(), xml);
    Vantor::AppendNumberField(report, field + "FreeBytesToCaller", ToMB(space.freeToCaller), xml, " MB");
    Vantor::AppendNumberField(report, field + "TotalBytes", ToMB(space.total), xml, " MB");
    Vantor::AppendNumberField(report, field + "FreeBytes", ToMB(space.free), xml, " MB");
}

void GetSystemInformation(std::string& report, bool xml, const SScreenFacts& screen)
{
    using Vantor::AppendField;
    using Vantor::AppendNumberField;
    if (xml) report += "<systemInformation>\n";

    AppendNumberField(report, "NumberOfProcessors", GetSystemInfoCached().numberOfProcessors, xml);
    AppendField(report, "ProcessorType", GetProcessorType().c_str(), xml);
    AppendField(report, "ProcessorBrand", GetProcessorBrand().c_str(), xml);
    AppendField(report, "OperatingSystem", GetOperatingSystemName(GetOSVersionInfo()).c_str(), xml);

    const Platform::SMemoryStatus memory = Platform::GetMemoryStatus();
    AppendNumberField(report, "MemoryLoad", memory.memoryLoad, xml, "%");
    AppendNumberField(report, "TotalPhysicalMemory", ToMB(memory.totalPhysical), xml, " MB");
    AppendNumberField(report, "AvailablePhysicalMemory", ToMB(memory.availablePhysical), xml, " MB");
    AppendNumberField(report, "TotalPageFile", ToMB(memory.totalPageFile), xml, " MB");
    AppendNumberField(report, "AvailablePageFile", ToMB(memory.availablePageFile), xml, " MB");
    AppendNumberField(report, "TotalVirtualMemory", ToMB(memory.totalVirtual), xml, " MB");
    AppendNumberField(report, "AvailableVirtualMemory", ToMB(memory.availableVirtual), xml, " MB");

    AppendField(report, "UserName", Cut(Platform::GetLoginName(), 100).c_str(), xml);
    AppendField(report, "ComputerName", Cut(Platform::GetComputerName(), 100).c_str(), xml);

    std::error_code ec;
    GetDiskSpaceInformation(std::filesystem::current_path(ec), "CurrentDir", report, xml);
    const std::vector<Vantor::CScratchDisk> disks = Vantor::GetScratchDisks();
    for (size_t i = 0; i < disks.size(); ++i)
        GetDiskSpaceInformation(disks[i].productFolderPath, "Scratch" + std::to_string(i), report, xml);

    char text[128];
    std::snprintf(text, sizeof text, "%d x %d", screen.width, screen.height);
    AppendField(report, "ScreenResolution", text, xml);
    if (screen.modeKnown) {
        std::snprintf(text, sizeof text, "%d x %d, %d bits, %d Hz, 0x%08X", screen.width, screen.height,
                      screen.bitsPerPixel, screen.refreshHz, screen.displayFlags);
        AppendField(report, "ScreenMode", text, xml);
    }
    std::snprintf(text, sizeof text, "%d x %d", screen.virtualLeft, screen.virtualTop);
    if (text[0] != '0') AppendField(report, "VirtualScreenResolution", text, xml);

    if (xml) report += "</systemInformation>\n";
}
