/*
 * Opens document files, reads the four-byte mark and unscrambles what follows, block by block. The
 * mark must be read first, because CUnscrambledStream starts at the source's current position.
 */
#include "engine/documents/DocumentFileForm.h"

#include "engine/bitmapio/RegularFile.h"
#include "engine/documents/FileScrambler.h"

#include <array>

namespace Vantor::Documents {

bool OpenDocumentFile(const std::string& path, std::ifstream& file)
{
    if (BitmapIOInternal::GetFileKind(path) != BitmapIOInternal::EFileKind::Other)
        file.open(path, std::ios::in | std::ios::binary);
    return file.is_open();
}

uint32_t ReadFormMark(std::istream& file)
{
    std::array<unsigned char, 4> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (file.gcount() != 4) return 0;
    // Widening before the shift keeps a high last byte out of the sign bit of int. Bytes 3C 3F 78
    // 6D give 0x6D783F3C.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

CUnscrambledStream::CUnscrambledStream(std::istream& scrambled) : std::istream(nullptr), m_buffer(scrambled)
{
    // The base is built before m_buffer exists, so it starts with null. Setting the buffer here
    // also clears the error state that null caused.
    rdbuf(&m_buffer);
}

CUnscrambledStream::CBuffer::int_type CUnscrambledStream::CBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The last block is usually short and sets the source's fail state, so the byte count decides,
    // not the state. The scrambler is a member and carries on from block to block.
    m_source.read(m_block, sizeof m_block);
    const std::streamsize count = m_source.gcount();
    if (count <= 0) return traits_type::eof();
    m_scrambler.Apply(m_block, size_t(count));
    setg(m_block, m_block, m_block + count);
    return traits_type::to_int_type(m_block[0]);
}

} // namespace Vantor::Documents
