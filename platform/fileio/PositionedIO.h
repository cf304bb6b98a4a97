// Positioned transfers on file descriptors at 64-bit offsets (pread/pwrite: no shared file
// pointer, so transfers on one descriptor may run on several threads at once), and the sizing of
// files with their space reserved. Results are 0 or an errno.
//
// Transfers go on after short transfers and interruptions until the whole count has moved. A
// transfer that stops short is an error, never success: the end of the file before the count
// has been read gives ENODATA, a write that makes no progress gives EIO.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

int ReadAt(int fd, uint64_t offset, void* buffer, size_t count);
int WriteAt(int fd, uint64_t offset, const void* buffer, size_t count);

// Gives the file this length. Growing reserves the space on the disk (fallocate), so a full disk
// fails here (ENOSPC) rather than at a later write; on file systems that cannot reserve, the file
// is extended without reserving. Shrinking cuts the file.
int ReserveFileSize(int fd, uint64_t length);

// A second descriptor on the same open file (close-on-exec); -1 with errno set on failure.
int DuplicateDescriptor(int fd);
void CloseDescriptor(int fd);

// The size of a memory page in bytes.
uint32_t PageSize();

} // namespace Platform
