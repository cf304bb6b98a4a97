// CFileScrambler: the keystream of the scrambled project and lens files.
//
// A scrambled file is the 32-bit little-endian number kScrambledFileMark followed by the XML text,
// each byte combined by exclusive or with the low byte of the next state of a linear congruential
// generator (state := state * multiplier + addend, modulo 2^32) started from a fixed seed. There is
// no length field and no checksum. Exclusive or is its own inverse, so Transform both scrambles and
// unscrambles, given a generator reset right before the first text byte.
//
// This only hides the text from a casual look: the constants are in every copy of the program and
// the keystream repeats every 256 bytes. It protects nothing, and must never be relied on to.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Vantor {

// The first four bytes of a scrambled file: B9 0B 00 00.
inline constexpr uint32_t kScrambledFileMark = 3001;

class CFileScrambler {
public:
    // The generator's constants, shared by every writer and reader of the scrambled form.
    static constexpr uint32_t kSeed = 0x2F6E5A1Du;
    static constexpr uint32_t kMultiplier = 1664525u;
    static constexpr uint32_t kAddend = 1013904223u;

    CFileScrambler() { Reset(); }

    void Reset() { m_state = kSeed; }
    // Advances the state and returns the new one.
    uint32_t Next()
    {
        m_state = m_state * kMultiplier + kAddend;
        return m_state;
    }

    // Combines each byte, in place, with the low byte of Next().
    void Apply(char* bytes, size_t count);
    // Copies the input to its end into the output, each byte combined with the low byte of Next().
    // The caller checks the streams' states.
    void Transform(std::istream& input, std::ostream& output);
    // The same over bytes in memory, appended to output.
    void Transform(std::string_view input, std::string& output);

private:
    uint32_t m_state = kSeed;
};

// The bytes of a scrambled file holding the text: kScrambledFileMark, then the scrambled text.
std::string MakeScrambledFile(std::string_view text);

} // namespace Vantor
