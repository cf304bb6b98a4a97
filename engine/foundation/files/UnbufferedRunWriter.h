// CUnbufferedRunWriter: positioned writes to a file whose large runs of consecutive bytes pass the
// page cache by. Bytes written one after the other are gathered in a page-aligned buffer; the whole
// pages of a run go through an unbuffered twin of the descriptor (UnbufferedIO.h), so the processor
// does not copy them into the page cache and a later sync finds them written; the partial pages at
// a run's ends go through the descriptor itself. A write elsewhere, Flush, or a full buffer writes
// what is gathered. Where the file system refuses unbuffered transfers, every write is an ordinary
// one, as it is when Start was not called or failed.
//
// The file holds the bytes of a write once Flush (or a later write elsewhere) has returned; until
// then GetEnd tells how far they reach. One thread at a time; the descriptor is not owned.
#pragma once

#include "engine/foundation/files/PosixFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Vantor {

class CUnbufferedRunWriter {
public:
    CUnbufferedRunWriter() = default;
    // Writes what is gathered (a failure goes unheard: call Stop to hear it).
    ~CUnbufferedRunWriter() { Stop(); }
    CUnbufferedRunWriter(const CUnbufferedRunWriter&) = delete;
    CUnbufferedRunWriter& operator=(const CUnbufferedRunWriter&) = delete;

    // Gathers runs for fd in a buffer of the capacity rounded up to whole pages (at least two);
    // false, writing through fd alone, when the twin or the buffer cannot be had. What an earlier
    // Start gathered must have been flushed.
    bool Start(int fd, size_t capacity);
    // Whether runs pass the page cache by.
    bool IsUnbuffered() const { return bool(m_twin); }
    // Writes the bytes at the offset; 0, or the system's error number.
    int Write(uint64_t offset, const void* data, size_t size);
    // Writes what is gathered; 0, or the system's error number.
    int Flush();
    // The end of the bytes gathered and not written yet; 0 when there are none.
    uint64_t GetEnd() const { return m_count > 0 ? m_start + m_count : 0; }
    // Flushes and closes the twin; later writes are ordinary ones. 0, or the error of the flush.
    int Stop();

private:
    struct SFree {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // Writes the gathered bytes [m_start, m_start + m_count): the pages that are whole, and the
    // partial ones too when all is true; those of a partial last page move to the buffer's start.
    int WriteGathered(bool all);
    int WriteOrdinary(uint64_t offset, const uint8_t* data, size_t size) const;

    int m_fd = -1;
    CUniqueFd m_twin;
    std::unique_ptr<uint8_t[], SFree> m_buffer;
    size_t m_capacity = 0;
    uint64_t m_start = 0; // the file offset of the first gathered byte; the buffer begins at its page
    size_t m_count = 0;   // gathered bytes
};

} // namespace Vantor
