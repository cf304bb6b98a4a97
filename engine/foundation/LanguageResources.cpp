#include "engine/foundation/LanguageResources.h"

#include "engine/foundation/ModuleVersion.h"
#include "engine/foundation/files/PathName.h"
#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>

namespace Vantor {

namespace fs = std::filesystem;

namespace {

std::atomic<LanguageFailureDisplay> g_failureDisplay{nullptr};

// One path component: never a way out of the program's folder.
bool IsPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void ReportLoadFailure(const std::string& path)
{
    const std::string text = "Cannot load language DLL \"" + path + "\"";
    if (LanguageFailureDisplay display = g_failureDisplay.load()) display(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

CLanguageLibraries& CLanguageLibraries::Program()
{
    static CLanguageLibraries libraries(fs::path(CPathName(GetExecutablePath()).GetFolder()));
    return libraries;
}

std::string CLanguageLibraries::GetLanguageDllPath(std::string_view code, std::string_view prefix) const
{
    std::string name(prefix);
    name += code;
    return (m_folder / name).string();
}

void CLanguageLibraries::GetInstalledLanguages(std::vector<std::string>& list, std::string_view prefix, bool matchVersion)
{
    if (m_installed.empty()) {
        CModuleVersion program;
        const bool programVersion = program.Load(GetExecutablePath());
        std::vector<std::string> names;
        // Bundles are folders: list them too, then keep only the folders that load as bundles.
        Platform::FindFiles(names, GetLanguageDllPath("*", prefix), 0, true);
        for (const std::string& name : names) {
            const std::string code = name.substr(std::min(prefix.size(), name.size()));
            const fs::path folder = m_folder / name;
            std::error_code ec;
            if (code.empty() || !fs::is_directory(folder, ec) || !CResourceModule::Load(folder)) continue;
            if (matchVersion && programVersion) {
                CModuleVersion version;
                if (!version.Load(folder) || version.GetVersionPart(0) != program.GetVersionPart(0) ||
                    version.GetVersionPart(1) != program.GetVersionPart(1))
                    continue;
            }
            m_installed.push_back(code);
        }
    }
    list = m_installed;
}

bool CLanguageLibraries::SetLanguageResourceDll(const char* code, std::string_view prefix,
                                                const LanguageChangedFunction& changed)
{
    std::shared_ptr<const CResourceModule> module;
    if (code) {
        const std::string path = GetLanguageDllPath(code, prefix);
        std::string name(prefix);
        name += code;
        if (IsPlainName(name)) module = CResourceModule::Load(path);
        if (!module) {
            ReportLoadFailure(path);
            return false;
        }
    }
    SetCurrentResourceModule(module);
    if (changed) changed(module);
    return true;
}

std::string GetLanguageDllPath(std::string_view code, std::string_view prefix)
{
    return CLanguageLibraries::Program().GetLanguageDllPath(code, prefix);
}

void GetInstalledLanguages(std::vector<std::string>& list, std::string_view prefix, bool matchVersion)
{
    CLanguageLibraries::Program().GetInstalledLanguages(list, prefix, matchVersion);
}

bool SetLanguageResourceDll(const char* code, std::string_view prefix, const LanguageChangedFunction& changed)
{
    return CLanguageLibraries::Program().SetLanguageResourceDll(code, prefix, changed);
}

std::shared_ptr<const CResourceModule> GetResourceModuleHandle()
{
    return GetCurrentResourceModule();
}

std::string ChooseLanguage(std::span<const std::string> installed, std::string_view languageFileText)
{
    if (installed.empty()) return kDefaultLanguageCode;
    const auto it = std::find(installed.begin(), installed.end(), languageFileText);
    return it != installed.end() ? *it : installed.front();
}

void SetLanguageFailureDisplay(LanguageFailureDisplay display)
{
    g_failureDisplay.store(display);
}

} // namespace Vantor
