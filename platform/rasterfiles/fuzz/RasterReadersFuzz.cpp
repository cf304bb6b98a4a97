// libFuzzer target: every reader of the raster file layer over one input, loaded at each depth,
// and the EXIF and IPTC block parsers.
#include "platform/rasterfiles/ExifBlock.h"
#include "platform/rasterfiles/PhotoshopIptc.h"
#include "RasterFuzzing.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = FuzzTesting::MakeInputFile(data, size);
    if (fd < 0) return 0;
    FuzzTesting::LoadAtEveryDepth(fd, int64_t(1) << 22);
    std::vector<Platform::SJpegSegment> segments;
    Platform::ReadJpegSegments(fd, segments);
    ::close(fd);
    std::vector<Platform::SExifEntry> entries;
    Platform::ParseExifBlock(std::span(data, size), entries);
    std::vector<uint8_t> iptc;
    Platform::ExtractIptcResource(std::span(data, size), iptc);
    return 0;
}
