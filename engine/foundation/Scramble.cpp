/*
 * XORs bytes with a key stream from a 32-bit linear congruential state and folds scrambled bytes
 * into a check value. Passing the returned state on continues the stream in a further buffer.
 */
#include "engine/foundation/Scramble.h"

namespace Vantor {

namespace {

constexpr uint32_t kKeyMultiplier = 0x35;
constexpr uint32_t kKeyAddend = 0x1F;
constexpr uint32_t kStepMultiplier = 1664525u;
constexpr uint32_t kStepIncrement = 1013904223u;
constexpr uint32_t kChecksumStart = 0x6A09E667u;

} // namespace

uint32_t ScrambleBuffer(uint32_t state, uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        bytes[i] ^= static_cast<uint8_t>(state * kKeyMultiplier + kKeyAddend);
        state = state * kStepMultiplier + kStepIncrement;
    }
    return state;
}

uint32_t ScrambleChecksum(size_t count, const uint8_t* bytes)
{
    uint32_t check = kChecksumStart, state = kChecksumStart;
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        // Works on a copy, so the caller's bytes stay unchanged.
        state = ScrambleBuffer(state, &b, 1);
        check ^= static_cast<uint32_t>(b) << (8 * (i % 4));
    }
    return check;
}

} // namespace Vantor
