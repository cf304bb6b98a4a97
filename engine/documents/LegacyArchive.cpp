#include "engine/documents/LegacyArchive.h"

#include <bit>
#include <cstring>

namespace Vantor {

namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kTime64Mark = 0x8000000Au;
constexpr uint16_t kUnicodeMark = 0xFFFE;
constexpr size_t kMaxClassNameLength = 64;

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length prefix after the first 0xFF byte and the UTF-16 mark: byte, word or 32-bit count.
uint64_t ReadLength(CArchiveReader& archive, bool& unicode)
{
    unicode = false;
    const uint8_t byteLength = archive.ReadByte();
    if (byteLength < 0xFF) return byteLength;
    uint16_t wordLength = archive.ReadWord();
    if (wordLength == kUnicodeMark) {
        unicode = true;
        const uint8_t length = archive.ReadByte();
        if (length < 0xFF) return length;
        wordLength = archive.ReadWord();
    }
    if (wordLength < 0xFFFF) return wordLength;
    const uint32_t length = archive.ReadUnsigned();
    if (length == 0xFFFFFFFFu) throw CArchiveError("text length beyond 32 bits");
    return length;
}

} // namespace

CArchiveReader::CArchiveReader(std::istream& stream, uint64_t size) : m_stream(stream), m_remaining(size)
{
    if (size > kMaxArchiveSize) throw CArchiveError("file too large");
}

void CArchiveReader::Read(void* bytes, size_t count)
{
    if (count > m_remaining) throw CArchiveError("unexpected end of file");
    m_stream.read(static_cast<char*>(bytes), static_cast<std::streamsize>(count));
    if (static_cast<size_t>(m_stream.gcount()) != count) throw CArchiveError("unexpected end of file");
    m_remaining -= count;
}

uint8_t CArchiveReader::ReadByte()
{
    uint8_t value = 0;
    Read(&value, 1);
    return value;
}

uint16_t CArchiveReader::ReadWord()
{
    uint8_t b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t CArchiveReader::ReadUnsigned()
{
    uint8_t b[4];
    Read(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int32_t CArchiveReader::ReadInt() { return static_cast<int32_t>(ReadUnsigned()); }

float CArchiveReader::ReadFloat() { return std::bit_cast<float>(ReadUnsigned()); }

double CArchiveReader::ReadDouble()
{
    const uint64_t low = ReadUnsigned();
    const uint64_t high = ReadUnsigned();
    return std::bit_cast<double>(high << 32 | low);
}

int64_t CArchiveReader::ReadTime()
{
    const uint32_t value = ReadUnsigned();
    if (value != kTime64Mark) return static_cast<int32_t>(value);
    const uint64_t low = ReadUnsigned();
    const uint64_t high = ReadUnsigned();
    return static_cast<int64_t>(high << 32 | low);
}

void CArchiveReader::ReadBlock40(int32_t& width, int32_t& height)
{
    uint8_t b[40];
    Read(b, sizeof b);
    auto at = [&](size_t i) {
        return static_cast<int32_t>(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                                    uint32_t(b[i + 3]) << 24);
    };
    width = at(4);
    height = at(8);
}

void CArchiveReader::Skip(uint64_t count)
{
    uint8_t buffer[256];
    while (count > 0) {
        const size_t part = count < sizeof buffer ? static_cast<size_t>(count) : sizeof buffer;
        Read(buffer, part);
        count -= part;
    }
}

uint32_t CArchiveReader::ReadArrayCount()
{
    uint32_t count = ReadWord();
    if (count == 0xFFFF) count = ReadUnsigned();
    if (count > m_remaining / 2) throw CArchiveError("array count beyond the file");
    return count;
}

CArchiveReader::EObjectTag CArchiveReader::ReadObjectTag(std::string_view className, uint16_t schema)
{
    const uint16_t tag = ReadWord();
    if (tag == kNullTag) return EObjectTag::Null;
    if (tag == kNewClassTag) {
        const uint16_t classSchema = ReadWord();
        const uint16_t length = ReadWord();
        if (length > kMaxClassNameLength) throw CArchiveError("class name too long");
        std::string name(length, '\0');
        Read(name.data(), length);
        if (name != className || classSchema != schema) throw CArchiveError("unknown object class");
        m_entries.push_back(EEntry::Class);
        m_entries.push_back(EEntry::Object);
        return EObjectTag::NewObject;
    }
    const uint32_t objectTag = tag == kBigObjectTag ? ReadUnsigned()
                                                    : (uint32_t(tag & kClassTag) << 16) | (tag & ~kClassTag);
    if (!(objectTag & kBigClassTag)) throw CArchiveError("object stored twice");
    // Only the one known class is ever registered, so any class entry is that class.
    const uint32_t index = objectTag & ~kBigClassTag;
    if (index >= m_entries.size() || m_entries[index] != EEntry::Class) throw CArchiveError("unknown class index");
    m_entries.push_back(EEntry::Object);
    return EObjectTag::NewObject;
}

std::string ReadArchiveString(CArchiveReader& archive)
{
    bool unicode = false;
    const uint64_t length = ReadLength(archive, unicode);
    const uint64_t bytes = unicode ? length * 2 : length;
    if (bytes > archive.GetRemaining()) throw CArchiveError("text beyond the file");
    std::string text;
    if (!unicode) {
        text.resize(static_cast<size_t>(length));
        for (char& c : text) c = static_cast<char>(archive.ReadByte());
        return text;
    }
    for (uint64_t i = 0; i < length; ++i) {
        uint32_t c = archive.ReadWord();
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
            const uint32_t low = archive.ReadWord();
            ++i;
            if (low >= 0xDC00 && low < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            else c = 0xFFFD;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate
        }
        AppendUtf8(text, c);
    }
    return text;
}

void WriteArchiveString(std::string& out, std::string_view text)
{
    const uint64_t length = text.size();
    auto put = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    if (length < 0xFF) {
        put(length, 1);
    } else if (length < 0xFFFE) {
        put(0xFF, 1);
        put(length, 2);
    } else {
        put(0xFF, 1);
        put(0xFFFF, 2);
        put(length, 4);
    }
    out.append(text);
}

} // namespace Vantor
