// What the raster harnesses share: the input as an unnamed file (with a signature put in front
// when it lacks it), each depth loaded from it while the picture stays under a pixel limit.
#pragma once

#include "platform/rasterfiles/RasterFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

namespace FuzzTesting {

// An unnamed file holding signature (unless data starts with it) and then data, positioned at its
// start as a caller's freshly opened file is; -1 when none could be made.
inline int MakeInputFile(const uint8_t* data, size_t size, std::span<const uint8_t> signature = {})
{
    const int fd = ::memfd_create("raster", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const bool signed_ = signature.empty() ||
                         (size >= signature.size() && std::memcmp(data, signature.data(), signature.size()) == 0);
    if ((!signed_ && ::write(fd, signature.data(), signature.size()) != ssize_t(signature.size())) ||
        (size && ::write(fd, data, size) != ssize_t(size))) {
        ::close(fd);
        return -1;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// Loads the file at each depth when its header reads and it has at most mostPixels pixels.
inline void LoadAtEveryDepth(int fd, int64_t mostPixels = std::numeric_limits<int64_t>::max())
{
    Platform::SRasterInfo info;
    if (Platform::ReadRasterInfo(fd, info) != Platform::kRasterSuccess || int64_t(info.width) * info.height > mostPixels)
        return;
    for (int32_t bits : {0, 8, 24, 32})
        Platform::LoadRaster(fd, bits, Platform::kRasterOrderBGR,
                             [](const Platform::SRasterRows&, const uint8_t*, int32_t, int32_t) { return 1; });
}

} // namespace FuzzTesting
