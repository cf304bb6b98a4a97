// CArchiveReader: reads the serialised form of the older binary project and lens files.
//
// Everything is little-endian: bytes, 16-bit words, 32-bit integers, IEEE floats and doubles;
// texts with a length prefix (byte; 0xFF then a word; 0xFFFF then a 32-bit count; a word 0xFFFE
// after the first 0xFF marks UTF-16 characters, whose length prefix follows again); times as a
// 32-bit seconds count, or the mark 0x8000000A and a 64-bit count; object arrays as a count
// (word, or 0xFFFF and a 32-bit count) followed by one object tag each: 0 for no object, 0xFFFF
// for an object of a new class (schema word, name length word, name), 0x8000|index (or 0x7FFF and
// 0x80000000|index) for a further object of a class already named.
//
// These files come from outside: every length and count is checked against the bytes left before
// anything is allocated, and anything short, inconsistent or unknown throws CArchiveError, which the
// converters turn into their message. Files larger than kMaxArchiveSize are refused.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

inline constexpr uint64_t kMaxArchiveSize = 64u << 20;

class CArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CArchiveReader {
public:
    // Reads from the stream, which holds size bytes from its position on.
    CArchiveReader(std::istream& stream, uint64_t size);

    uint8_t ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    uint16_t ReadWord();
    int32_t ReadInt();
    uint32_t ReadUnsigned();
    float ReadFloat();
    double ReadDouble();
    // Seconds since 1970.
    int64_t ReadTime();
    // A 40-byte record whose bytes 4 to 7 hold a width and 8 to 11 a height.
    void ReadBlock40(int32_t& width, int32_t& height);
    void Skip(uint64_t count);

    // The number of elements of an object array; at most one per two bytes left.
    uint32_t ReadArrayCount();

    enum class EObjectTag {
        Null,     // no object
        NewObject // an object of the expected class follows
    };
    // Reads an object tag of an array element. Only the class of the given name and schema is
    // known: any other class, or a reference to an object read before, throws.
    EObjectTag ReadObjectTag(std::string_view className, uint16_t schema);

    uint64_t GetRemaining() const { return m_remaining; }

private:
    void Read(void* bytes, size_t count);

    std::istream& m_stream;
    uint64_t m_remaining;
    // The classes and objects in the order they were read; index 0 stands for no object.
    enum class EEntry { Class, Object };
    std::vector<EEntry> m_entries{EEntry::Object};
};

// Reads a text; UTF-16 texts become UTF-8, the others keep their bytes (ANSI).
std::string ReadArchiveString(CArchiveReader& archive);
// Appends the text in the byte-character form with the shortest length prefix.
void WriteArchiveString(std::string& out, std::string_view text);

} // namespace Vantor
