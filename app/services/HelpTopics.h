// The help pages: the context help table (help id -> page path inside a language's help folder),
// and opening a page of the language's help folder (zeb3_<code>/help/ beside the program) in the
// user's browser through the system's desktop opener, started with an argument vector. Only
// file addresses inside the help folder are ever opened; a page that is not there opens the
// start page instead. Nothing read from the settings is run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Vantor {
class CError;
}

inline constexpr char kHelpStartPage[] = "/ZebHelpStartPage.htm";
inline constexpr char kHelpCommandLinePage[] = "/ControllingZebFromAnotherApplication/CallingZebFromCommandLine.htm#syntax";
inline constexpr int32_t kMessageNoHelpTopic = 10587;
inline constexpr int32_t kMessageHelpNotOpened = 10988;

// The page of the help id (no leading '/'), or null.
const char* GetHelpTopic(uint32_t helpId);

// The help folder of the language.
std::filesystem::path GetHelpFolder(const std::string& languageCode);
// The address of the page (beginning with '/', with an optional "#anchor") in the folder: a file
// URL with its anchor; the start page's when the page's file is missing or leaves the folder.
std::string GetHelpPageAddress(const std::filesystem::path& folder, const std::string& page);
// Opens the page in the language's help; false with message kMessageHelpNotOpened (naming the
// address) when the opener could not be started or failed.
bool ShowHelpPage(const std::string& languageCode, const std::string& page, Vantor::CError& report);
// The same in the given help folder, through the given opener (absolute path; the system's
// xdg-open by default).
bool ShowHelpPageIn(const std::filesystem::path& folder, const std::string& page, Vantor::CError& report,
                    const std::filesystem::path& opener = {});
