// Costs of the tile memory manager: locking a tile that is already in memory (the find step under
// the manager's lock), and cycling a working set four times the slot budget through memory and a
// scratch file (tiles written, evicted, saved ahead and read back), in MB of tiles per second.
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/tests/TestTileStore.h"

#include <benchmark/benchmark.h>

using namespace Vantor;
using namespace TileTesting;

namespace {

void LockOfAResidentTile(benchmark::State& state)
{
    auto manager = MakeCounted<CTileMemoryManager>(8u);
    CStoreHolder store(manager, 4);
    store->WriteTile(0, 1);
    for (auto _ : state) {
        CTileLockReference reference;
        benchmark::DoNotOptimize(store->LockTile(0, reference));
    }
}
BENCHMARK(LockOfAResidentTile);

void WorkingSetFourTimesTheBudget(benchmark::State& state)
{
    SetScratchDisks({});
    constexpr uint32_t kBudget = 32, kTiles = 4 * kBudget;
    auto manager = MakeCounted<CTileMemoryManager>(kBudget);
    CStoreHolder store(manager, kTiles);
    uint32_t tile = 0, generation = 0;
    for (auto _ : state) {
        store->WriteTile(tile, generation);
        if (++tile == kTiles) {
            tile = 0;
            ++generation;
        }
        CTileLockReference reference;
        benchmark::DoNotOptimize(store->LockTile((tile + kTiles / 2) % kTiles, reference)); // a tile long gone
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kTileBytes);
}
BENCHMARK(WorkingSetFourTimesTheBudget)->Unit(benchmark::kMillisecond);

} // namespace
