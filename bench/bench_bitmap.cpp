// Tiled bitmaps far larger than their tile memory: a 24000 x 16000 RGBA 8-bit bitmap (1.5 GB of
// pixels) through a budget of 256 slots of 1 MiB. It is filled tile by tile, read back pixel by
// pixel in row order through a view and tile by tile in random order, and its pyramid is built.
// Each phase prints its throughput in MB of level-0 pixels per second; peak_RSS_MB is the
// process's peak resident memory over the whole run, which must stay near the budget.
// The whole-bitmap benchmark rescales by 0.5 (bicubic) and turns by 90 degrees a bitmap of the same
// size through the same budget, printing MB of source pixels per second and the peak memory.
// The pixel access benchmark gives the cost of one GetPixelAddressFast on tiles in memory.
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident memory: VmHWM, reset by writing 5 to clear_refs.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Writes every pixel of level 0, tile by tile in traversal order, with typed row loops.
void Fill(CMultiResolutionBitmap& bitmap)
{
    const int32_t direction = bitmap.GetNextTraversalDirection();
    CTileAccess tile;
    for (CTileTraversalOrder order = bitmap.GetTraversalOrder(0, direction); !order.IsAtEnd(); order.Next()) {
        bitmap.LockTile(order.GetTile(), tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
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
    bitmap.SetLastDirection(direction);
}

// Reads every pixel of level 0 in row order through a view of one tile row.
uint64_t ReadRows(CMultiResolutionBitmap& bitmap)
{
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    uint64_t sum = 0;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) sum += view->GetPixelAddressFast(CIntPoint(x, y))[2];
    return sum;
}

// Reads the tiles of level 0 in random order, every pixel of each.
uint64_t ReadRandomTiles(CMultiResolutionBitmap& bitmap)
{
    std::vector<int32_t> tiles(size_t(bitmap.GetLevel(0).endTile));
    std::iota(tiles.begin(), tiles.end(), 0);
    std::shuffle(tiles.begin(), tiles.end(), std::mt19937(17));
    uint64_t sum = 0;
    CTileAccess tile;
    for (int32_t index : tiles) {
        bitmap.LockTile(index, tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            const uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            for (int32_t x = tile.left; x < tile.right; ++x, p += 4) sum += p[2];
        }
    }
    return sum;
}

void LargeBitmapThroughTheTileBudget(benchmark::State& state)
{
    SetScratchDisks({});
    const CIntPoint size(int32_t(state.range(0)), int32_t(state.range(1)));
    const auto budget = uint32_t(state.range(2));
    const double megabytes = double(size.x) * size.y * 4 / 1e6;
    ResetPeakResident();
    auto manager = MakeCounted<CTileMemoryManager>(budget);
    double fill = 0, rows = 0, random = 0, pyramid = 0;
    for (auto _ : state) {
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create(size, kPixelRGBA8, 0, manager, errors);
        if (!bitmap) {
            state.SkipWithError(errors.GetErrorText());
            return;
        }
        auto start = Clock::now();
        Fill(*bitmap);
        fill = megabytes / Seconds(start);
        start = Clock::now();
        benchmark::DoNotOptimize(ReadRows(*bitmap));
        rows = megabytes / Seconds(start);
        start = Clock::now();
        benchmark::DoNotOptimize(ReadRandomTiles(*bitmap));
        random = megabytes / Seconds(start);
        start = Clock::now();
        if (!bitmap->BuildPyramid(nullptr, errors)) state.SkipWithError(errors.GetErrorText());
        pyramid = megabytes / Seconds(start);
    }
    state.counters["image_MB"] = megabytes;
    state.counters["budget_MB"] = budget * 1.048576;
    state.counters["fill_MBps"] = fill;
    state.counters["row_read_MBps"] = rows;
    state.counters["random_tiles_MBps"] = random;
    state.counters["pyramid_MBps"] = pyramid;
    state.counters["peak_RSS_MB"] = PeakResidentMB();
}
BENCHMARK(LargeBitmapThroughTheTileBudget)
    ->Args({24000, 16000, 256})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void WholeBitmapOperationsThroughTheTileBudget(benchmark::State& state)
{
    SetScratchDisks({});
    const CIntPoint size(int32_t(state.range(0)), int32_t(state.range(1)));
    const auto budget = uint32_t(state.range(2));
    const double megabytes = double(size.x) * size.y * 4 / 1e6;
    ResetPeakResident();
    auto manager = MakeCounted<CTileMemoryManager>(budget);
    double rescale = 0, rotate = 0;
    for (auto _ : state) {
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create(size, kPixelRGBA8, CMultiResolutionBitmap::kLevel0Only, manager, errors);
        if (!bitmap) {
            state.SkipWithError(errors.GetErrorText());
            return;
        }
        Fill(*bitmap);
        auto start = Clock::now();
        auto half = bitmap->Rescale(CIntPoint(size.x / 2, size.y / 2), 1, CMultiResolutionBitmap::kLevel0Only, errors, nullptr);
        rescale = megabytes / Seconds(start);
        half = nullptr;
        start = Clock::now();
        auto turned = bitmap->Rotate(90, CMultiResolutionBitmap::kLevel0Only, errors, nullptr);
        rotate = megabytes / Seconds(start);
        if (!turned) state.SkipWithError(errors.GetErrorText());
    }
    state.counters["image_MB"] = megabytes;
    state.counters["budget_MB"] = budget * 1.048576;
    state.counters["rescale_half_MBps"] = rescale;
    state.counters["rotate_90_MBps"] = rotate;
    state.counters["peak_RSS_MB"] = PeakResidentMB();
}
BENCHMARK(WholeBitmapOperationsThroughTheTileBudget)
    ->Args({24000, 16000, 256})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One pixel address per iteration, in row order over a bitmap whose tiles stay in memory.
void PixelAddressInRowOrder(benchmark::State& state)
{
    SetScratchDisks({});
    auto manager = MakeCounted<CTileMemoryManager>(64u);
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(4000, 3000), kPixelRGBA8, 0, manager, errors);
    auto view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    int32_t x = 0, y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view->GetPixelAddressFast(CIntPoint(x, y)));
        if (++x == 4000) {
            x = 0;
            if (++y == 3000) y = 0;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(PixelAddressInRowOrder);

} // namespace
