// Warping a 4000 x 3000 RGBA 8-bit photograph (rectilinear lens of 60 degrees, tilted and rolled)
// into an equirectangular result at full scale, bicubic and nearest. Prints the megapixels of the
// output (every output pixel is pulled back into the source once) and of the source per second.
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/Warp.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Vantor;

namespace {

// The least a project needs to be instantiated here. It carries the lens and the projection
// settings that the warp is created from; Execute does nothing because the benchmark drives the
// warp directly.
class CPanorama final : public CProject {
public:
    CPanorama() : CProject(PT_PANORAMA_STITCHING_1_ROW) {}
    bool IsTerminationRequested() override { return false; }
    void Execute(CProgressNotifier&, CError&, int32_t) override {}
    CSmartPtr<CProject> Clone() const override { return nullptr; }
    int32_t GetPanoramaSubtype() const override { return kSubtypeOneRow; }
    int32_t GetOutputProjection() const override { return 1; }
};

void Fill(CMultiResolutionBitmap& bitmap)
{
    CTileAccess tile;
    // Tiles are visited in the order the bitmap itself supplies, not by counting indices.
    for (CTileTraversalOrder order = bitmap.GetTraversalOrder(0, 0); !order.IsAtEnd(); order.Next()) {
        bitmap.LockTile(order.GetTile(), tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            // The address is looked up once per row; within a tile the pixels of a row follow each
            // other at 4 bytes each, so p simply advances with x.
            uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            for (int32_t x = tile.left; x < tile.right; ++x, p += 4) {
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(x ^ y);
                p[3] = 255;
            }
        }
        tile.MarkDirty();
    }
}

void WarpIntoEquirectangular(benchmark::State& state)
{
    SetScratchDisks({});
    const int32_t width = 4000, height = 3000;
    const int32_t sampling = int32_t(state.range(0));
    // The source takes 4000 x 3000 x 4 bytes, about 46 MiB, which is small beside 512 tiles of
    // about 1 MiB.
    auto manager = MakeCounted<CTileMemoryManager>(512);
    CError errors;
    auto source = CMultiResolutionBitmap::Create(CIntPoint(width, height), kPixelRGBA8,
                                                 CMultiResolutionBitmap::kLevel0Only, manager, errors);
    if (!source) {
        state.SkipWithError(errors.GetErrorText());
        return;
    }
    Fill(*source);
    auto project = MakeCounted<CPanorama>();
    project->GetLens()->SetFieldOfView(60);
    project->GetLens()->SetImageWidth(width);
    // Declared before the warp, which is given its address: locals are destroyed in reverse order,
    // so the position outlives the warp.
    CImagePosition position(PT_PANORAMA_STITCHING_1_ROW);
    position.SetCentre({30, 20});
    position.SetTilt(20);
    position.SetRoll(4);
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    warp->SetImagePosition(&position);
    // Size, scale and position are set once, before timing starts, and the same warp then serves
    // every iteration.
    warp->SetSourceSize(width, height);
    warp->SetScale(1.0);
    double outputMegapixels = 0, seconds = 0;
    for (auto _ : state) {
        CPlacedBitmap placed;
        // A separate clock encloses the warp call alone. The framework's own time also includes
        // the release of the placed result at the end of the body.
        const auto start = std::chrono::steady_clock::now();
        if (!warp->WarpBitmap(manager, *source, placed, "bench", sampling, nullptr, kPixelRGBA8)) {
            state.SkipWithError(errors.GetErrorText());
            return;
        }
        // Overwritten on each pass, so the rates below describe the last iteration, which is the
        // only one with Iterations(1).
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The cast comes first so that width times height is computed in double and cannot
        // overflow a 32-bit integer.
        outputMegapixels = double(placed.GetBitmap()->GetWidth()) * placed.GetBitmap()->GetHeight() / 1e6;
    }
    state.counters["output_Mpx"] = outputMegapixels;
    // Output and source rates divide by the same seconds; they differ only by the ratio of the two
    // picture sizes.
    state.counters["output_Mpx_per_s"] = outputMegapixels / seconds;
    state.counters["source_Mpx_per_s"] = double(width) * height / 1e6 / seconds;
}
// Real time makes the framework report elapsed time instead of the CPU time of the calling thread,
// which would leave out work done on other threads.
BENCHMARK(WarpIntoEquirectangular)->Arg(kWarpSamplingBicubic)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
