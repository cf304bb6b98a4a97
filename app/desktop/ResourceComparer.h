// The comparison of two language bundles for the makers of translations: what differs in structure,
// not in wording. Reported, each as one "\r\n"-ended line after a heading naming both bundles:
//   - a bundle that cannot be opened (then nothing else is compared);
//   - different versions;
//   - strings only in one bundle, and the formatting codes of strings in both: C-style codes
//     ("%s", "%d", "%hu", "%lx" ...) are reported always, resource-style codes ("%1", "%2!d!") when
//     the two sorted lists differ; "%%" is no code;
//   - dialog texts (strings 100000 + template x 100 + item): a different number or different ids
//     of a dialog's items;
//   - resources by type and name: missing in one bundle, PNG bitmaps of other sizes or depths,
//     menus and tool bars whose entries differ by position (kind or command id); icons, HTML and
//     TEXT are not compared, other types are named as not comparable.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Vantor {
class CLanguageLibraries;
}

// "#2" -> "BITMAP" and the other resource type numbers; any other text is its own name.
std::string GetResourceTypeName(const std::string& type);

// True when no difference was found; differences are appended to the report.
bool CompareResourceBundles(const std::filesystem::path& bundle1, const std::filesystem::path& bundle2,
                            std::string& report);
bool CompareLanguageDlls(const Vantor::CLanguageLibraries& libraries, std::string_view code1, std::string_view code2,
                         std::string_view prefix, std::string& report);
