// Builds big-endian atom data in memory: plain values, classic atoms (32-bit size and type, the
// size filled in when the atom ends) and QT atoms (20-byte header: size, type, id, reserved,
// child count, reserved) inside atom containers (a 12-byte header, then the root atom 'sean').
// Atoms nest: every Begin is matched by its End; a QT atom counts the QT atoms put into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Qtvr {

// A four-character code as a 32-bit value ("moov" -> 0x6D6F6F76).
constexpr uint32_t Fourcc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

class CAtomWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void F32(float v);
    void Fixed16(double v) { U32(uint32_t(int32_t(v * 65536.0))); } // 16.16 fixed point
    void Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    void Bytes(std::span<const uint8_t> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void Text(std::string_view text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    // A Pascal string: a length byte and the text, padded with zeros to `field` bytes when given.
    void PascalString(std::string_view text, size_t field = 0);

    void Begin(uint32_t type);
    void BeginFull(uint32_t type, uint8_t version, uint32_t flags);
    void End();

    // An atom container's 12-byte header (reserved, lock count 0) and its root 'sean' (id 1).
    void BeginContainer();
    void EndContainer() { EndQt(); }
    void BeginQt(uint32_t type, uint32_t id);
    void EndQt();
    void QtLeaf(uint32_t type, uint32_t id, std::span<const uint8_t> data);

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    struct SOpen {
        size_t start;
        bool qt;
        uint16_t children;
    };
    void CountChild();
    void PatchU32(size_t at, uint32_t v);

    std::vector<uint8_t> m_bytes;
    std::vector<SOpen> m_open;
};

} // namespace Qtvr
