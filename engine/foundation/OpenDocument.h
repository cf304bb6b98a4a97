// Showing a document or web page with the desktop's opener (xdg-open, started without a shell).
// Only these are handed over:
//   - http://, https:// and mailto: addresses holding no space or control character;
//   - existing local files of the kinds the program shows: HTML pages and movies (.html, .htm,
//     .xhtml, .mov), passed by their real absolute path (a link is judged by what it points to).
// Anything else (other schemes such as file: or javascript:, launchers, programs, folders) is
// refused, so a name from a project or a web reply cannot make the desktop run something.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vantor {

// The argument the opener gets for the target (an address as given, a file by its absolute
// path), or nothing when the target is refused.
std::optional<std::string> GetOpenableTarget(std::string_view target);

// True when the opener was started for the target.
bool OpenDocument(std::string_view target);

} // namespace Vantor
