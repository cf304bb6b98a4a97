#include "plugins/qtvr/AtomWriter.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace Qtvr {

void CAtomWriter::U16(uint16_t v)
{
    m_bytes.push_back(uint8_t(v >> 8));
    m_bytes.push_back(uint8_t(v));
}

void CAtomWriter::U32(uint32_t v)
{
    U16(uint16_t(v >> 16));
    U16(uint16_t(v));
}

void CAtomWriter::U64(uint64_t v)
{
    U32(uint32_t(v >> 32));
    U32(uint32_t(v));
}

void CAtomWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

void CAtomWriter::PascalString(std::string_view text, size_t field)
{
    const size_t length = std::min<size_t>(text.size(), field ? field - 1 : 255);
    U8(uint8_t(length));
    Text(text.substr(0, length));
    if (field) Zeros(field - 1 - length);
}

void CAtomWriter::PatchU32(size_t at, uint32_t v)
{
    m_bytes[at] = uint8_t(v >> 24);
    m_bytes[at + 1] = uint8_t(v >> 16);
    m_bytes[at + 2] = uint8_t(v >> 8);
    m_bytes[at + 3] = uint8_t(v);
}

void CAtomWriter::Begin(uint32_t type)
{
    m_open.push_back({m_bytes.size(), false, 0});
    U32(0);
    U32(type);
}

void CAtomWriter::BeginFull(uint32_t type, uint8_t version, uint32_t flags)
{
    Begin(type);
    U32(uint32_t(version) << 24 | (flags & 0xFFFFFF));
}

void CAtomWriter::End()
{
    if (m_open.empty() || m_open.back().qt) throw std::logic_error("atom nesting");
    const size_t start = m_open.back().start;
    m_open.pop_back();
    const size_t size = m_bytes.size() - start;
    if (size > UINT32_MAX) throw std::length_error("atom over 4 GiB");
    PatchU32(start, uint32_t(size));
}

void CAtomWriter::CountChild()
{
    if (!m_open.empty() && m_open.back().qt) ++m_open.back().children;
}

void CAtomWriter::BeginContainer()
{
    Zeros(10);
    U16(0); // lock count
    BeginQt(Fourcc("sean"), 1);
}

void CAtomWriter::BeginQt(uint32_t type, uint32_t id)
{
    CountChild();
    m_open.push_back({m_bytes.size(), true, 0});
    U32(0);
    U32(type);
    U32(id);
    U16(0);
    U16(0); // child count, filled in by EndQt
    U32(0);
}

void CAtomWriter::EndQt()
{
    if (m_open.empty() || !m_open.back().qt) throw std::logic_error("QT atom nesting");
    const SOpen open = m_open.back();
    m_open.pop_back();
    PatchU32(open.start, uint32_t(m_bytes.size() - open.start));
    m_bytes[open.start + 14] = uint8_t(open.children >> 8);
    m_bytes[open.start + 15] = uint8_t(open.children);
}

void CAtomWriter::QtLeaf(uint32_t type, uint32_t id, std::span<const uint8_t> data)
{
    BeginQt(type, id);
    Bytes(data);
    EndQt();
}

} // namespace Qtvr
