/*
 * Turns one ICC profile element into display text for a fixed-size character buffer.
 * FormatICCTagText gets the complete text from ElementText, which picks a reader by the element's
 * first four bytes, and only then cuts it to the caller's buffer. The readers check the element's
 * size before reading header fields and take the data behind them through Tail, so a stated count
 * cannot lead past the end.
 */
#include "engine/bitmapio/IccTagText.h"

#include "engine/foundation/TextConversion.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Vantor {

namespace {

// The caller must make sure that four bytes exist at this position. The casts come before the
// shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t Read32(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint16_t Read16(std::span<const uint8_t> b, size_t at)
{
    return uint16_t(b[at] << 8 | b[at + 1]);
}

// The bytes from 'from' on, at most 'count' of them, none when 'from' lies beyond the end.
std::span<const uint8_t> Tail(std::span<const uint8_t> b, size_t from, size_t count)
{
    if (from >= b.size()) return {};
    // Subtracting after the check above cannot wrap, and no sum of offset and count is formed that
    // could overflow.
    return b.subspan(from, std::min(count, b.size() - from));
}

std::string UpToZero(std::span<const uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return std::string(bytes.begin(), end);
}

std::string CurveText(std::span<const uint8_t> e)
{
    const size_t count = e.size() >= 12 ? Read32(e, 8) : 0;
    // Below 12 bytes the subtraction wraps to a huge number, but count is then 0 and wins the
    // minimum. Halving and doubling keeps the length even for Read16: 17 bytes with a stated count
    // of 4 give min(4, 2) * 2 = 4 bytes, so two values.
    const std::span<const uint8_t> values = Tail(e, 12, std::min<size_t>(count, (e.size() - 12) / 2) * 2);
    std::string text = "[";
    for (size_t i = 0; i < values.size(); i += 2) {
        if (i) text += ',';
        text += std::to_string(Read16(values, i));
    }
    return text + "]";
}

std::string DescriptionText(std::span<const uint8_t> e)
{
    if (e.size() < 12) return {};
    return UpToZero(Tail(e, 12, Read32(e, 8)));
}

// The first record of a multi-localized Unicode element: count at 8, record size at 12, records
// from 16 (language, country, length in bytes, offset from the element's start).
std::string LocalizedText(std::span<const uint8_t> e)
{
    // 28 bytes are the 16-byte header and one 12-byte record, which the reads at 20 and 24 need.
    if (e.size() < 28 || Read32(e, 8) == 0 || Read32(e, 12) < 12) return {};
    const std::span<const uint8_t> utf16 = Tail(e, Read32(e, 24), Read32(e, 20));
    std::wstring wide;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
        char32_t c = Read16(utf16, i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < utf16.size()) {
            const char32_t low = Read16(utf16, i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. A surrogate without its partner is passed on as it is.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c == 0) break;
        wide += wchar_t(c);
    }
    return ToNarrow(wide, kCodePageUtf8);
}

std::string ElementText(std::span<const uint8_t> e)
{
    if (e.size() >= 4) {
        switch (Read32(e, 0)) {
        case 0x63757276: return CurveText(e);                 // 'curv'
        case 0x64657363: return DescriptionText(e);           // 'desc'
        case 0x74657874: return UpToZero(Tail(e, 8, e.size())); // 'text'
        case 0x6D6C7563: return LocalizedText(e);             // 'mluc'
        }
    }
    // Elements shorter than four bytes also end here, since they have no type to read.
    return std::string(e.begin(), e.end());
}

} // namespace

size_t FormatICCTagText(std::span<const uint8_t> element, std::span<char> text)
{
    if (text.empty()) return 0;
    const std::string full = ElementText(element);
    const size_t length = std::min(full.size(), text.size() - 1);
    std::memcpy(text.data(), full.data(), length);
    text[length] = '\0';
    // Raw elements may contain zero bytes, so this length can be greater than what strlen finds.
    return length;
}

} // namespace Vantor
