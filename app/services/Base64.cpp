/*
 * Encodes bytes three at a time into four characters. The exact output size is computed first,
 * both to refuse a buffer that is too small before anything is written and to size the string
 * version's result.
 */
#include "app/services/Base64.h"

#include <cstdint>

namespace Vantor {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kGroupsPerLine = 18;

} // namespace

size_t Base64EncodedSize(size_t count, bool lineBreaks)
{
    const size_t groups = (count + 2) / 3;
    // Example with line breaks: 55 bytes make 19 groups, so 76 characters, on (19 + 17) / 18 = 2
    // lines, which adds 4 and gives 80.
    return 4 * groups + (lineBreaks ? 2 * ((groups + kGroupsPerLine - 1) / kGroupsPerLine) : 0);
}

size_t Base64Encode(const void* bytes, size_t count, char* output, size_t outputSize, bool lineBreaks)
{
    const size_t size = Base64EncodedSize(count, lineBreaks);
    if (outputSize < size) return 0;
    const auto* in = static_cast<const unsigned char*>(bytes);
    char* out = output;
    size_t groupsOnLine = 0;
    for (size_t i = 0; i < count; i += 3) {
        const size_t left = count - i;
        const uint32_t b0 = in[i];
        const uint32_t b1 = left > 1 ? in[i + 1] : 0;
        const uint32_t b2 = left > 2 ? in[i + 2] : 0;
        const uint32_t group = b0 << 16 | b1 << 8 | b2;
        *out++ = kAlphabet[group >> 18 & 63];
        *out++ = kAlphabet[group >> 12 & 63];
        *out++ = left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        *out++ = left > 2 ? kAlphabet[group & 63] : '=';
        // At most 3 bytes left means the last group. If it also fills the line, the single
        // condition still writes just one line break.
        if (lineBreaks && (++groupsOnLine == kGroupsPerLine || left <= 3)) {
            *out++ = '\r';
            *out++ = '\n';
            groupsOnLine = 0;
        }
    }
    return static_cast<size_t>(out - output);
}

std::string Base64Encode(std::string_view bytes, bool lineBreaks)
{
    std::string text(Base64EncodedSize(bytes.size(), lineBreaks), '\0');
    text.resize(Base64Encode(bytes.data(), bytes.size(), text.data(), text.size(), lineBreaks));
    return text;
}

} // namespace Vantor
