// The display text of one element of an ICC profile, as the profile description and the metadata
// list show it. Numbers in the element are big-endian; the type is its first four bytes:
//   'curv'  "[v1,v2,...]", the 16-bit curve values in decimal
//   'desc'  the ASCII description (up to its stated length or its first zero byte)
//   'text'  the zero-terminated text from byte 8
//   'mluc'  the first localized record, converted from UTF-16 to UTF-8
//   other   the element's bytes as they are
// Every read stays inside the element: a count or length beyond its end is cut to the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vantor {

// Writes the text into the buffer, cut to its size - 1 characters and zero-terminated; returns the
// length written (0, and nothing written, for an empty buffer).
size_t FormatICCTagText(std::span<const uint8_t> element, std::span<char> text);

} // namespace Vantor
