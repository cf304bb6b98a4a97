// Unbuffered (O_DIRECT) descriptors: a file's large, aligned transfers may bypass the page cache,
// which saves the processor's copy and keeps the cache for other files.
//
// The kernel takes an unbuffered transfer only when the buffer's address, the offset and the size
// are multiples of the device's logical block size; a page (kUnbufferedAlignment) is a multiple of
// every size in use. Other transfers go through an ordinary descriptor on the same file; the
// kernel keeps the two views consistent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantor {

constexpr uint32_t kUnbufferedAlignment = 4096;

// True when the buffer's address, the offset and the non-zero size are multiples of
// kUnbufferedAlignment.
bool IsUnbufferedTransfer(uint64_t offset, const void* buffer, size_t size);

// A second, unbuffered read-write descriptor (close-on-exec) on the file open as fd, also for a
// file without a name; -1 when the file system refuses unbuffered access (or while a
// CUnbufferedRefusal lives).
int OpenUnbufferedTwin(int fd);

// For tests: while one lives, OpenUnbufferedTwin refuses as such a file system would.
class CUnbufferedRefusal {
public:
    CUnbufferedRefusal();
    ~CUnbufferedRefusal();
    CUnbufferedRefusal(const CUnbufferedRefusal&) = delete;
    CUnbufferedRefusal& operator=(const CUnbufferedRefusal&) = delete;
};

} // namespace Vantor
