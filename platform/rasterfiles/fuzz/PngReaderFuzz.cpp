// libFuzzer target: any bytes as a PNG file (the signature is put in front when missing, so the
// fuzzer spends its time on the chunks), loaded at each depth. No limit on the picture's size here:
// the reader itself must refuse what the file's bytes cannot hold, before taking the memory.
#include "platform/rasterfiles/RasterFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const int fd = ::memfd_create("png", MFD_CLOEXEC);
    if (fd < 0) return 0;
    const bool signed_ = size >= 8 && std::memcmp(data, kSignature, 8) == 0;
    if ((!signed_ && ::write(fd, kSignature, 8) != 8) || (size && ::write(fd, data, size) != ssize_t(size))) {
        ::close(fd);
        return 0;
    }
    // The TIFF reader reads from the descriptor's position, as a caller's freshly opened file has it.
    ::lseek(fd, 0, SEEK_SET);
    Platform::SRasterInfo info;
    if (Platform::ReadRasterInfo(fd, info) == Platform::kRasterSuccess) {
        for (int32_t bits : {0, 8, 24, 32})
            Platform::LoadRaster(fd, bits, Platform::kRasterOrderBGR,
                                 [](const Platform::SRasterRows&, const uint8_t*, int32_t, int32_t) { return 1; });
    }
    ::close(fd);
    return 0;
}
