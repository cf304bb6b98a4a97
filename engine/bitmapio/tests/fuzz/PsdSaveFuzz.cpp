// libFuzzer target: layered PSD/PSB saves of pictures and layers the input describes, read back by
// the independent reader of the tests. The first bytes choose the form (PSD or PSB, compression,
// 8 or 16 bits, grey or colour), the picture's size and up to three layers' boxes; the rest are the
// pixels. Every save must succeed and read back whole with the sizes it was given.
#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/psd/PsdLibrary.h"
#include "engine/bitmapio/psd/tests/PsdTestReader.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

// Deals out the fuzzer's bytes one at a time and starts again from the first when they run out, so
// a short input still fills a whole picture. An empty input gives zeros without end.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_size ? m_data[m_at++ % m_size] : 0; }
    // Maps one byte into low..high, both included: for 1 to 40 a byte of 45 gives 1 + 45 % 40 = 6.
    // high must not be below low, or the divisor could reach zero.
    int32_t Between(int32_t low, int32_t high) { return low + Next() % (high - low + 1); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Creates a bitmap with a single level and fills it from the input, row by row and byte by byte. A
// failed creation aborts, which libFuzzer reports as a crash.
CSmartPtr<CMultiResolutionBitmap> MakeBitmap(CTileMemoryManager* manager, PixelKind kind, int32_t width,
                                             int32_t height, CInput& input)
{
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(width, height), kind, CMultiResolutionBitmap::kLevel0Only,
                                                 manager, errors);
    if (!bitmap) std::abort();
    auto view = bitmap->CreateView(0, 4, 0);
    const size_t bytes = GetBytesPerPixel(kind);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            CTileNode* tile = view->LockTileAt(CIntPoint(x, y));
            // The address is not range checked; the loops keep x and y inside the picture.
            uint8_t* pixel = tile->GetPixelAddressUnchecked(CIntPoint(x, y));
            for (size_t b = 0; b < bytes; ++b) pixel[b] = input.Next();
            tile->MarkDirty();
        }
    return bitmap;
}

} // namespace

// Input is consumed in a fixed order: form, width, height, merged pixels, layer count, then for
// each layer its name length, box and pixels. Changing that order gives saved corpus files a
// different meaning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and shared by later ones, so a run does not pay for a new manager.
    static const CSmartPtr<CTileMemoryManager> manager = [] {
        SetScratchDisks({});
        return MakeCounted<CTileMemoryManager>(64);
    }();
    // One file for the whole run, removed at its end.
    static const struct SScratchFile {
        // The process id keeps fuzzers running side by side from overwriting each other's file.
        std::string path =
            (std::filesystem::temp_directory_path() / ("psd-fuzz-" + std::to_string(::getpid()) + ".psd")).string();
        ~SScratchFile() { std::filesystem::remove(path); }
    } scratch;
    const std::string& path = scratch.path;
    CInput input(data, size);
    const uint8_t form = input.Next();
    // Bit 0 picks PSB, bit 1 16-bit samples, bit 2 grey, and the bits above pick the compression
    // modulo 3. A form of 13 (binary 1101) is an 8-bit grey PSB with packbits.
    const bool psb = form & 1, sixteen = form & 2, grey = form & 4;
    const char* compressions[] = {"none", "packbits", "zip"};
    const char* compression = compressions[(form >> 3) % 3];
    const PixelKind kind = grey ? (sixteen ? kPixelGrey16 : kPixelGrey8) : (sixteen ? kPixelRGBA16 : kPixelRGBA8);
    const int32_t width = input.Between(1, 40), height = input.Between(1, 40);

    CBitmapFileLayerSet set;
    set.prepared = true;
    set.mergedBitmap = MakeBitmap(manager, kind, width, height, input);
    const int32_t layers = input.Between(0, 3);
    for (int32_t i = 0; i < layers; ++i) {
        CBitmapFileLayer layer;
        layer.name = std::string(size_t(input.Between(0, 300)), char('a' + i));
        // The corner is drawn first and the size is then limited to what remains, so a layer never
        // leaves the picture. In a picture 10 wide, a left of 7 allows widths 1 to 3.
        layer.left = input.Between(0, width - 1), layer.top = input.Between(0, height - 1);
        layer.width = input.Between(1, width - layer.left), layer.height = input.Between(1, height - layer.top);
        layer.SetPreparedBitmap(MakeBitmap(manager, kind, layer.width, layer.height, input));
        set.layers.push_back(layer);
    }

    CBitmapFileSaveArguments arguments;
    arguments.fileName = path;
    arguments.SetFormatName(psb ? "psb-ml" : "psd-ml");
    arguments.SetCompressionName(compression);
    arguments.sixteenBits = sixteen;
    arguments.alpha = true;
    // The arguments hold only a pointer, so the set must outlive the save.
    arguments.layers = &set;
    CError errors;
    auto view = set.mergedBitmap->CreateView(0, 4, 0);
    if (!GetPsdLibrary()->Save(*view, errors, CIntPoint(0, 0), CIntPoint(width, height), nullptr, arguments, nullptr))
        std::abort();
    PsdTest::SFile file;
    std::string problem;
    // PSD files carry version 1 and PSB files version 2. The layer count is compared here, before
    // the loop below uses one index for both lists.
    if (!PsdTest::ReadPsd(path, file, problem) || file.width != width || file.height != height ||
        file.version != (psb ? 2 : 1) || file.depth != (sixteen ? 16 : 8) || file.layers.size() != size_t(layers))
        std::abort();
    for (size_t i = 0; i < file.layers.size(); ++i)
        if (file.layers[i].Width() != set.layers[i].width || file.layers[i].Height() != set.layers[i].height)
            std::abort();
    return 0;
}
