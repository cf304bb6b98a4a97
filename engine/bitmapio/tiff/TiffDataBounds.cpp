#include "engine/bitmapio/tiff/TiffDataBounds.h"

#include "engine/bitmapio/tiff/TiffFile.h"

namespace Vantor::BitmapIOInternal {

uint64_t GetTiffMaxCompressionRatio(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;        // a run of 128 bytes from 2
    case COMPRESSION_LZW: return 4096;           // a code of 9 bits or more gives at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;       // deflate's own limit
    default: return 0;
    }
}

bool TiffFileCanHoldPicture(CTiffFile& file, uint16_t compression, uint32_t height, uint32_t planes)
{
    const uint64_t ratio = GetTiffMaxCompressionRatio(compression);
    if (ratio == 0) return true;
    const tmsize_t scanline = file.ScanlineSize();
    if (scanline <= 0) return false;
    const uint64_t rows = uint64_t(height) * (planes == 0 ? 1 : planes);
    const uint64_t available = file.GetFileSize();
    if (available > UINT64_MAX / ratio) return true;
    // decoded <= available * ratio, without overflow: rows * scanline can pass 64 bits only when it
    // surely passes the file.
    const uint64_t limit = available * ratio;
    return uint64_t(scanline) <= limit && rows <= limit / uint64_t(scanline);
}

} // namespace Vantor::BitmapIOInternal
