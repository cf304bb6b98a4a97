/*
 * Appends version records to a report string, as plain text lines or, when an element name is
 * given, inside an XML element. The overload without a module list takes the modules of the
 * running process and passes them to the overload with one. That overload writes the program, then
 * the language bundle, then the other modules, handing each to GetModuleVersionInformation. The
 * functions append and do not clear, so text already in the report stays in front.
 */
#include "app/services/VersionInformation.h"

#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/ModuleVersion.h"
#include "engine/foundation/ReportFields.h"
#include "platform/sysinfo/LoadedModules.h"

#include <cstdio>

namespace {

// Each name is both the key looked up in the version block and the field name written to the
// report, so renaming one changes both.
constexpr const char* kVersionStrings[] = {"BuildNumber",  "CompanyName",      "FileDescription",
                                           "FileVersion",  "InternalName",     "LegalCopyright",
                                           "OriginalFilename", "ProductName", "ProductVersion"};

// Pads to four upper-case digits: 0x409 gives "0409". The largest value, FFFF, still fits with its
// terminating null.
std::string Hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

} // namespace

void GetModuleVersionInformation(const std::string& path, const void* loadAddress, std::string& report,
                                 const char* elementName)
{
    const bool xml = elementName != nullptr;
    Vantor::CModuleVersion version;
    const bool hasBlock = version.Load(path);
    if (xml) report += std::string("<") + elementName + ">\r\n";

    char address[32];
    std::snprintf(address, sizeof address, "%p", loadAddress);
    Vantor::AppendField(report, "Filename", path.c_str(), xml);
    Vantor::AppendField(report, "Version", hasBlock ? version.GetVersionText(true, '.').c_str() : "", xml);
    Vantor::AppendField(report, "Language", hasBlock ? Hex4(version.GetLanguage()).c_str() : "", xml);
    Vantor::AppendField(report, "CodePage", hasBlock ? Hex4(version.GetCodePage()).c_str() : "", xml);
    Vantor::AppendField(report, "LoadAddress", address, xml);
    for (const char* name : kVersionStrings) Vantor::AppendField(report, name, version.GetStringValue(name).c_str(), xml);

    if (xml) report += std::string("</") + elementName + ">";
    report += "\r\n";
}

void GetVersionInformation(std::string& report, bool xml)
{
    GetVersionInformation(Platform::ListLoadedModules(), report, xml, true);
}

void GetVersionInformation(const std::vector<Platform::SLoadedModule>& modules, std::string& report, bool xml,
                           bool withLanguageModule)
{
    if (xml) report += "<versionInformation>\r\n";
    if (!modules.empty())
        GetModuleVersionInformation(modules[0].path, reinterpret_cast<const void*>(modules[0].address), report,
                                    xml ? "executable" : nullptr);
    // The address reported for the bundle is that of its object in memory, which language keeps
    // alive during the call.
    if (const auto language = withLanguageModule ? Vantor::GetResourceModuleHandle() : nullptr)
        GetModuleVersionInformation(language->Folder().string(), language.get(), report, xml ? "languageDLL" : nullptr);
    // Starts at 1 because module 0 is already written as the program; an empty list skips both.
    // Module 1 becomes DLL001, and from 1000 on the number simply grows to four digits.
    for (size_t i = 1; i < modules.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DLL%03zu", i);
        GetModuleVersionInformation(modules[i].path, reinterpret_cast<const void*>(modules[i].address), report,
                                    xml ? name : nullptr);
    }
    if (xml) report += "</versionInformation>\r\n";
}
