// libFuzzer target: any bytes as a TIFF file through the TIFF library: its information with the
// EXIF, GPS and IPTC metadata, every tag's text, and a load of pictures of modest size. Nothing may
// read outside the file or take memory or time out of proportion to it.
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CSmartPtr<CTileMemoryManager> manager = [] {
        SetScratchDisks({});
        return MakeCounted<CTileMemoryManager>(16);
    }();
    const int fd = ::memfd_create("tiff", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    CBitmapFileInformation information;
    CError errors;
    const CSmartPtr<CBitmapIOLibrary> library = GetTiffLibrary();
    if (library->GetFileInformation(path, information, errors)) {
        for (const auto& [id, values] : information.metadata)
            for (const CSmartPtr<CTag>& tag : values) (void)tag->GetText();
        if (int64_t(information.width) * information.height <= (1 << 20))
            library->Load(path, {}, nullptr, information, manager.Get(), 0, errors);
    }
    (void)errors.GetWarningText();
    ::close(fd);
    return 0;
}
