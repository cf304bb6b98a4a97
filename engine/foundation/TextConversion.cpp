#include "engine/foundation/TextConversion.h"

namespace Vantor {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsUtf8(uint32_t codePage) { return codePage == kCodePageAnsi || codePage == kCodePageUtf8; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one character at text[i] and advances i; an invalid sequence (overlong, surrogate,
// beyond U+10FFFF, cut short) yields U+FFFD for its first byte only.
wchar_t DecodeUtf8(std::string_view text, size_t& i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code = 0, minimum = 0;
    if (c < 0x80) { ++i; return c; }
    if ((c & 0xE0) == 0xC0) { length = 2; code = c & 0x1F; minimum = 0x80; }
    else if ((c & 0xF0) == 0xE0) { length = 3; code = c & 0x0F; minimum = 0x800; }
    else if ((c & 0xF8) == 0xF0) { length = 4; code = c & 0x07; minimum = 0x10000; }
    else { ++i; return kReplacement; }
    if (i + length > text.size()) { ++i; return kReplacement; }
    for (size_t k = 1; k < length; ++k) {
        const auto n = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(n)) { ++i; return kReplacement; }
        code = (code << 6) | (n & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) { ++i; return kReplacement; }
    i += length;
    return static_cast<wchar_t>(code);
}

void EncodeUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::wstring ToWide(std::string_view text, uint32_t codePage)
{
    std::wstring out;
    if (IsUtf8(codePage)) {
        for (size_t i = 0; i < text.size();) out += DecodeUtf8(text, i);
    } else if (codePage == kCodePageLatin1) {
        for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return out;
}

std::string ToNarrow(std::wstring_view text, uint32_t codePage)
{
    std::string out;
    for (wchar_t w : text) {
        const auto code = static_cast<uint32_t>(w);
        if (IsUtf8(codePage)) {
            const bool valid = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
            if (valid) EncodeUtf8(out, code);
            else out += '?';
        } else if (codePage == kCodePageLatin1) {
            out += code <= 0xFF ? static_cast<char>(code) : '?';
        } else {
            return {};
        }
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view text)
{
    return ToNarrow(ToWide(text, kCodePageUtf8), kCodePageAnsi);
}

} // namespace Vantor
