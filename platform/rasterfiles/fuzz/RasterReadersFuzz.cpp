// libFuzzer target: every reader of the raster file layer over one input, loaded at each depth,
// and the EXIF and IPTC block parsers.
#include "platform/rasterfiles/ExifBlock.h"
#include "platform/rasterfiles/PhotoshopIptc.h"
#include "platform/rasterfiles/RasterFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("raster", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    // The TIFF reader reads from the descriptor's position, as a caller's freshly opened file has it.
    ::lseek(fd, 0, SEEK_SET);
    Platform::SRasterInfo info;
    if (Platform::ReadRasterInfo(fd, info) == Platform::kRasterSuccess && int64_t(info.width) * info.height < (1 << 22)) {
        for (int32_t bits : {0, 8, 24, 32})
            Platform::LoadRaster(fd, bits, Platform::kRasterOrderBGR,
                                 [](const Platform::SRasterRows&, const uint8_t*, int32_t, int32_t) { return 1; });
    }
    std::vector<Platform::SJpegSegment> segments;
    Platform::ReadJpegSegments(fd, segments);
    ::close(fd);
    std::vector<Platform::SExifEntry> entries;
    Platform::ParseExifBlock(std::span(data, size), entries);
    std::vector<uint8_t> iptc;
    Platform::ExtractIptcResource(std::span(data, size), iptc);
    return 0;
}
