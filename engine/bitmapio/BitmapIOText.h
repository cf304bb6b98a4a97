// Text helpers of the image file records: ASCII case-insensitive comparison of format, compression
// and library keys, and the copy of a text into a fixed character field.
//
// A field of N characters keeps at most N - 1 bytes and a terminating zero; a longer text is cut on
// a character boundary, so a cut never leaves half a UTF-8 sequence behind.
#pragma once

#include <cstddef>
#include <string_view>

namespace Vantor::BitmapIOInternal {

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Copies the text (null counts as empty) into the field; returns the bytes kept.
size_t CopyCut(char* field, size_t fieldSize, const char* text);

template <size_t N>
size_t CopyCut(char (&field)[N], const char* text)
{
    return CopyCut(field, N, text);
}

} // namespace Vantor::BitmapIOInternal
