// CRasterInput: a buffered reader over a file descriptor for the format readers. Every read says
// whether all its bytes were there; nothing is ever read beyond the end of the file, so a reader
// that checks each answer cannot run past what the file holds. Reads go by position (pread), so
// the descriptor's own offset is not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::RasterInternal {

class CRasterInput {
public:
    explicit CRasterInput(int fd);

    uint64_t GetSize() const { return m_size; }
    uint64_t Tell() const { return m_position; }
    uint64_t Remaining() const { return m_size - m_position; }
    // False past the end of the file.
    bool Seek(uint64_t position);
    bool Skip(uint64_t count) { return count <= Remaining() && Seek(m_position + count); }

    // False, and the position at the end, when fewer bytes are left (or the system failed: then
    // GetError is the errno).
    bool Read(void* buffer, size_t count);
    // The next byte, or -1 at the end.
    int ReadByte()
    {
        if (m_bufferPosition < m_bufferEnd) {
            ++m_position;
            return m_buffer[m_bufferPosition++];
        }
        uint8_t byte;
        return Read(&byte, 1) ? byte : -1;
    }
    bool U8(uint8_t& value);
    bool U16LE(uint16_t& value);
    bool U16BE(uint16_t& value);
    bool U32LE(uint32_t& value);
    bool U32BE(uint32_t& value);

    // Reads count bytes at position straight from the file, past the buffer, for data far from what
    // is read next (one row of each of a picture's planes); false as Read. The position stays.
    bool ReadAt(uint64_t position, void* buffer, size_t count);

    int GetError() const { return m_error; }
    // kRasterReadFailed when the system failed, else the code given (the file is too short).
    int32_t ShortReadCode(int32_t code) const;

private:
    bool Fill();

    int m_fd;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferStart = 0; // file position of m_buffer[0]
    size_t m_bufferPosition = 0;
    size_t m_bufferEnd = 0;
    int m_error = 0;
};

} // namespace Platform::RasterInternal
