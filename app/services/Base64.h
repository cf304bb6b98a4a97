// Base64 with the standard alphabet and "=" padding. With line breaks, CR LF follows every full
// line of 72 characters and ends a shorter last line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vantor {

// With n = (count + 2) / 3 groups: 4n, plus 2 x ((n + 17) / 18) with line breaks.
size_t Base64EncodedSize(size_t count, bool lineBreaks);

// Writes the encoding into output; the characters written, 0 when outputSize is too small.
size_t Base64Encode(const void* bytes, size_t count, char* output, size_t outputSize, bool lineBreaks);

std::string Base64Encode(std::string_view bytes, bool lineBreaks);

} // namespace Vantor
