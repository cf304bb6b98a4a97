/*
 * Compares keys and cuts texts to fixed fields: both comparisons fold case through one ASCII
 * helper, and the prefix test is an equality test on the text's leading bytes.
 */
#include "engine/bitmapio/BitmapIOText.h"

#include <cstring>

namespace Vantor::BitmapIOInternal {

namespace {

char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t CopyCut(char* field, size_t fieldSize, const char* text)
{
    if (fieldSize == 0) return 0;
    size_t length = text ? std::strlen(text) : 0;
    if (length > fieldSize - 1) {
        // text[length] is the first byte dropped. With a 4-byte field and "ab" plus a two-byte
        // letter, length goes from 4 to 3, then to 2, and "ab" is kept.
        length = fieldSize - 1;
        // Back off over continuation bytes to the start of the cut character.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    if (length) std::memcpy(field, text, length);
    field[length] = '\0';
    return length;
}

} // namespace Vantor::BitmapIOInternal
