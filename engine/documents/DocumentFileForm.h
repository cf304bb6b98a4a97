// The opening steps shared by the readers of project and lens files: a file is opened only when it
// is a regular file (a FIFO or a device could block or never end), its first four bytes read as a
// little-endian word pick its form, and the scrambled form's remaining bytes give the plain text.
#pragma once

#include "engine/documents/FileScrambler.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <string>

namespace Vantor::Documents {

// The first four bytes of a plain XML document, "<?xm", read as a little-endian word.
inline constexpr uint32_t kPlainXmlMark = 0x6D783F3Cu;

// Opens the file for binary reading; false when it is not a regular file or cannot be opened.
bool OpenDocumentFile(const std::string& path, std::ifstream& file);

// The little-endian word of the next four bytes, or 0 when the stream holds fewer.
uint32_t ReadFormMark(std::istream& file);

// The rest of a stream (the bytes after a scrambled file's mark), unscrambled as it is read, so a
// document of any size takes one block of memory. The source must outlive it.
class CUnscrambledStream : public std::istream {
public:
    explicit CUnscrambledStream(std::istream& scrambled);

private:
    class CBuffer : public std::streambuf {
    public:
        explicit CBuffer(std::istream& source) : m_source(source) {}

    protected:
        int_type underflow() override;

    private:
        std::istream& m_source;
        CFileScrambler m_scrambler;
        char m_block[64 * 1024];
    };
    CBuffer m_buffer;
};

} // namespace Vantor::Documents
