/*
 * Decides whether a target may go to the desktop's opener, and starts the opener for it.
 * GetOpenableTarget splits targets by whether they carry a scheme: addresses are checked as text,
 * the rest as files on disk. OpenDocument passes on just the string that check returns, never its
 * own input.
 */
#include "engine/foundation/OpenDocument.h"

#include "platform/xdg/DesktopOpener.h"

#include <filesystem>
#include <system_error>

namespace Vantor {

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Letters, digits, '+', '-' and '.' up to a ':' (RFC 3986); empty when the text has no scheme.
std::string Scheme(std::string_view target)
{
    const size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
    }
    return Lower(target.substr(0, colon));
}

bool HasSpaceOrControl(std::string_view text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and count as
        // control characters.
        if (u <= 0x20 || u == 0x7f) return true;
    }
    return false;
}

} // namespace

std::optional<std::string> GetOpenableTarget(std::string_view target)
{
    if (target.empty() || target.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string scheme = Scheme(target);
    if (!scheme.empty()) {
        const std::string lower = Lower(target);
        const bool web = (scheme == "http" || scheme == "https") && lower.compare(scheme.size(), 3, "://") == 0 &&
                         lower.size() > scheme.size() + 3;
        // 7 is the length of "mailto:", so an address has to follow.
        const bool mail = scheme == "mailto" && target.size() > 7;
        if ((web || mail) && !HasSpaceOrControl(target)) return std::string(target);
        // Text with a scheme never reaches the file test: "a:b.html" is refused even when such a
        // file exists.
        return std::nullopt;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // The real file decides, not the name of a link to it.
    const fs::path file = fs::canonical(fs::path(target), ec);
    // canonical fails for a missing file; folders and devices stop at the second test.
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    const std::string extension = Lower(file.extension().string());
    for (const char* kind : {".html", ".htm", ".xhtml", ".mov"}) {
        if (extension == kind) return file.string();
    }
    return std::nullopt;
}

bool OpenDocument(std::string_view target)
{
    const std::optional<std::string> argument = GetOpenableTarget(target);
    if (!argument) return false;
    const std::filesystem::path opener = Platform::FindDesktopOpener();
    return !opener.empty() && Platform::LaunchDetached(opener, {*argument});
}

} // namespace Vantor
