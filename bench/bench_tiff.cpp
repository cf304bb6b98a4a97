// TIFF saving and loading of a picture larger than the tile memory budget (uncompressed and LZW):
// MB of pixels per second and the process's peak resident memory, which stays near the budget
// because pixels stream through one strip or tile buffer.
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

constexpr int32_t kSide = 4096;      // 64 MiB of 8-bit RGBA pixels
// 16 slots hold about 16 MiB, a quarter of the 64 MiB picture, so the picture cannot stay in
// memory as a whole.
constexpr uint32_t kBudgetSlots = 16; // tiles of about 1 MiB

double PeakResidentMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence the division. It is a high-water mark of the whole
    // process and never falls, so a later benchmark also shows the peak of an earlier one.
    return double(usage.ru_maxrss) / 1024.0;
}

// The process id keeps simultaneous runs apart, and the compression name keeps the two cases of
// one run apart.
std::string BenchFile(const char* compression)
{
    return (std::filesystem::temp_directory_path() /
            ("quilvant-bench-" + std::to_string(getpid()) + "-" + compression + ".tif"))
        .string();
}

CSmartPtr<CMultiResolutionBitmap> MakePicture(CTileMemoryManager* manager)
{
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create({kSide, kSide}, kPixelRGBA8, 0, manager, errors);
    CTileAccess tile;
    const CBitmapLevel& level = bitmap->GetLevel(0);
    // endTile is exclusive: the level's tiles are firstTile up to endTile - 1.
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        bitmap->LockTile(index, tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x) {
                // The casts keep the low 8 bits, so the pattern repeats every 256 pixels: x = 300,
                // y = 5 gives 44, 5, 41 and an opaque alpha.
                uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(x, y));
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 255;
            }
        // Marked after the pixels are written and before the same access object moves on to the
        // next tile.
        tile.MarkDirty();
    }
    return bitmap;
}

void SaveAndLoad(benchmark::State& state, const char* compression)
{
    SetScratchDisks({});
    auto manager = MakeCounted<CTileMemoryManager>(kBudgetSlots);
    auto picture = MakePicture(manager);
    const std::string path = BenchFile(compression);
    CBitmapFileSaveArguments arguments;
    arguments.fileName = path;
    arguments.SetFormatName("tif");
    arguments.SetCompressionName(compression);
    arguments.colourType = kColourTypeTrueColour;
    for (auto _ : state) {
        CError errors;
        auto view = picture->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        if (!GetTiffLibrary()->Save(*view, errors, {0, 0}, {kSide, kSide}, nullptr, arguments, nullptr)) {
            state.SkipWithError(errors.GetErrorText());
            // Leaves the loop rather than the function, so the file is still removed below.
            break;
        }
        // The view is let go before loading, because the picture and the loaded bitmap share one
        // manager and its few slots.
        view = nullptr;
        CBitmapFileInformation information;
        GetTiffLibrary()->GetFileInformation(path, information, errors);
        auto loaded = GetTiffLibrary()->Load(path, {}, nullptr, information, manager, 0, errors);
        if (!loaded) {
            state.SkipWithError(errors.GetErrorText());
            break;
        }
    }
    std::filesystem::remove(path);
    // Each iteration counts the pixels twice, once saved and once loaded: 2 x 4096 x 4096 x 4 =
    // 134,217,728 bytes. Casting the first operand keeps the whole product in 64 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kSide * kSide * 4);
    // Includes the making of the picture, which happens before the timed loop.
    state.counters["peak_MB"] = PeakResidentMegabytes();
    state.counters["budget_MB"] = double(kBudgetSlots);
}

void SaveAndLoadUncompressed(benchmark::State& state) { SaveAndLoad(state, "none"); }
void SaveAndLoadLzw(benchmark::State& state) { SaveAndLoad(state, "LZW"); }
BENCHMARK(SaveAndLoadUncompressed)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SaveAndLoadLzw)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
