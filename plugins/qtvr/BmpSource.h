// The panorama image: an uncompressed 24-bit BMP (Windows information header of 40 to 124 bytes,
// rows bottom-up or top-down), read a band of rows at a time so that the whole picture never has
// to be in memory.
#pragma once

#include "plugins/qtvr/FileHandle.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace Qtvr {

class CBmpSource {
public:
    // Opens and checks the file: 0, or a writer result (kFileNotFound, kBadParameter for a layout
    // other than the one above or a file shorter than its pixels, ...).
    int Open(const std::filesystem::path& path);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }

    // Rows first..first+count-1, counted from the top, as RGB (3 bytes a pixel, Width() * 3 bytes a
    // row, no padding) into rgb, which holds count rows. 0 or a writer result.
    int ReadRows(uint32_t first, uint32_t count, std::span<uint8_t> rgb) const;

private:
    CFileHandle m_file;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_bottomUp = true;
    uint64_t m_pixels = 0; // offset of the first stored row
    uint64_t m_stride = 0; // bytes a stored row, padded to 4
};

} // namespace Qtvr
