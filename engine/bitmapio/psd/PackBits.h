// PackBits run-length coding of one row of bytes, as layered PSD/PSB files store it.
//
// A segment is either a run (header 1 - n, then the byte, for 2 <= n <= 127 equal bytes) or a
// literal (header n - 1, then n <= 128 bytes). A run is taken wherever a segment starts on two equal
// bytes; a literal keeps pairs of equal bytes and ends before three equal bytes, before a final pair
// and before the row's last byte, which then joins it while it holds fewer than 128 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Vantor::BitmapIOInternal {

// Appends the coded row to output; returns the number of bytes appended.
size_t PackBitsEncode(std::span<const uint8_t> row, std::vector<uint8_t>& output);

} // namespace Vantor::BitmapIOInternal
