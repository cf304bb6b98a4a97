// The colour correction applier over one 512 x 512 tile of RGBA 8-bit pixels with 2, 4 and 8
// anchors within the radius, in megapixels per second: the cost of its per-pixel loop (a square
// root per anchor and a table lookup per anchor and channel).
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/render/colour/ColorCorrectionApplier.h"

#include <benchmark/benchmark.h>

using namespace Vantor;

static void ApplierTilePass(benchmark::State& state)
{
    SetScratchDisks({});
    auto manager = MakeCounted<CTileMemoryManager>(8u);
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(512, 512), kPixelRGBA8, 0, manager, errors);
    CTileAccess tile;
    bitmap->LockTile(0, tile, true);
    for (int32_t y = tile.top; y < tile.bottom; ++y)
        for (int32_t x = tile.left; x < tile.right; ++x) {
            uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(x, y));
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y), p[3] = 255;
        }

    auto correction = CreateColorCorrectionLike(kColorCorrectionSkipSaturated, kPixelRGBA8);
    for (uint32_t c = 0; c < kColorCurveCount; ++c)
        for (uint32_t v = 0; v < 256; ++v) correction->GetCurve(c).table[v] = float(v) * 0.9f;
    CColorCorrectionApplier applier;
    applier.SetUp(kPixelRGBA8, 4000, 0, 0);
    for (int64_t a = 0; a < state.range(0); ++a) applier.AddAnchor(100.0 * double(a), 256, correction, true);

    for (auto _ : state) benchmark::DoNotOptimize(applier.ProcessTile(tile, nullptr));
    state.counters["MPixel/s"] =
        benchmark::Counter(double(state.iterations()) * 512 * 512 / 1e6, benchmark::Counter::kIsRate);
    tile.Clear();
}
BENCHMARK(ApplierTilePass)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
