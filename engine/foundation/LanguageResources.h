// The installed languages and the current one.
//
// A language is a data bundle folder <program folder>/<prefix><code>/ (ResourceModule.h), found by
// CLanguageLibraries over one folder; the free functions work on the program's folder.
//   - GetInstalledLanguages lists, in directory order, the codes of the bundle folders that load;
//     with version matching only those whose version has the program's major and minor numbers.
//     The first call that finds one builds the list; later calls return it whatever they ask.
//   - SetLanguageResourceDll makes a bundle (or, without a code, the built-in tables alone) the
//     current module of every message and resource lookup; the previous module goes once no
//     lookup holds it. A bundle that cannot be loaded changes nothing: the failure text
//     "Cannot load language DLL "<path>"" goes to the failure display while the desktop has set
//     one, else to the standard error stream.
// Main thread only; lookups through the current module may come from any thread.
#pragma once

#include "engine/foundation/ResourceModule.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

inline constexpr char kLanguagePrefix[] = "zeb3_";
inline constexpr char kDefaultLanguageCode[] = "enu";

// Told the new current module (null: the built-in tables alone) after every successful switch.
using LanguageChangedFunction = std::function<void(const std::shared_ptr<const CResourceModule>& module)>;
// Shows a failure text in a task-modal message box.
using LanguageFailureDisplay = void (*)(const std::string& text);

class CLanguageLibraries {
public:
    explicit CLanguageLibraries(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The libraries beside the running program.
    static CLanguageLibraries& Program();

    const std::filesystem::path& Folder() const { return m_folder; }
    std::string GetLanguageDllPath(std::string_view code, std::string_view prefix) const;
    void GetInstalledLanguages(std::vector<std::string>& list, std::string_view prefix, bool matchVersion);
    // A null code restores the built-in tables alone. A code must be a plain name (no '/', not
    // "." or ".."), else it cannot be loaded.
    bool SetLanguageResourceDll(const char* code, std::string_view prefix, const LanguageChangedFunction& changed = {});

private:
    std::filesystem::path m_folder;
    std::vector<std::string> m_installed;
};

std::string GetLanguageDllPath(std::string_view code, std::string_view prefix);
void GetInstalledLanguages(std::vector<std::string>& list, std::string_view prefix, bool matchVersion);
bool SetLanguageResourceDll(const char* code, std::string_view prefix, const LanguageChangedFunction& changed = {});
// The current module; null while the built-in tables alone are in use.
std::shared_ptr<const CResourceModule> GetResourceModuleHandle();

// The start-up choice among the installed codes ("enu" when there is none): the language file's
// text when it is one of them, else the first.
std::string ChooseLanguage(std::span<const std::string> installed, std::string_view languageFileText);

// Set by the desktop while it may use its user interface; null (the default) for standard error.
void SetLanguageFailureDisplay(LanguageFailureDisplay display);

} // namespace Vantor
