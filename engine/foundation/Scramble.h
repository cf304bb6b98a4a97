// The scrambling of protected configuration values and their check value.
//
// This hides bytes from a casual look at the settings file and detects accidental changes; it
// protects nothing. Anyone with this code (or the file and some patience) can read and forge the
// values. What keeps protected values from other users is the file's mode 0600 alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantor {

// XORs each byte with a key byte derived from the running state, which then advances by one
// linear congruential step; returns the final state. Scrambling twice from the same start state
// restores the bytes.
uint32_t ScrambleBuffer(uint32_t state, uint8_t* bytes, size_t count);

// The check value of the bytes: each byte, scrambled with the running state, is XORed into byte
// lane (index mod 4) of the value.
uint32_t ScrambleChecksum(size_t count, const uint8_t* bytes);

} // namespace Vantor
