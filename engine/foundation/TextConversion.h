// Text between code pages. Inside the program text is UTF-8, so the ANSI code page (0) is UTF-8;
// ISO-8859-1 (28591) is the one single-byte code page, for the program's XML files.
// Invalid UTF-8 reads as U+FFFD; a character a code page cannot hold is written as '?'.
// An unknown code page gives an empty result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantor {

constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageLatin1 = 28591;
constexpr uint32_t kCodePageUtf8 = 65001;

std::wstring ToWide(std::string_view text, uint32_t codePage);
std::string ToNarrow(std::wstring_view text, uint32_t codePage);
// UTF-8 in, the ANSI code page out: valid UTF-8 comes back unchanged, invalid bytes as U+FFFD.
std::string Utf8ToAnsi(std::string_view text);

} // namespace Vantor
