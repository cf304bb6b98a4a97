// Cost of writing a batch of 30 tiles of 1 MiB to a scratch file: as overlapped requests awaited
// together (what the tile saving task does) against one synchronous write after another.
// The file is an anonymous scratch file on the default scratch disk.
#include "engine/foundation/files/AsynchronousIO.h"
#include "engine/foundation/files/TemporaryFile.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Vantor;

namespace {

constexpr uint32_t kTileBytes = 1 << 20;
constexpr unsigned kBatch = 30;

void BatchOfOverlappedTileWrites(benchmark::State& state)
{
    CTemporaryFile file;
    file.SetLength(uint64_t{kBatch} * kTileBytes);
    const std::vector<unsigned char> tile(kTileBytes, 0x5a);
    for (auto _ : state) {
        std::vector<CSmartPtr<CAsynchronousIO>> requests;
        for (unsigned i = 0; i < kBatch; ++i)
            requests.push_back(file.WriteAsync(kRetryResourceShortage, uint64_t{i} * kTileBytes, tile.data(), kTileBytes));
        CompleteAsynchronousIOs(requests);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBatch * kTileBytes);
}
BENCHMARK(BatchOfOverlappedTileWrites)->Unit(benchmark::kMillisecond);

void BatchOfSynchronousTileWrites(benchmark::State& state)
{
    CTemporaryFile file;
    file.SetLength(uint64_t{kBatch} * kTileBytes);
    const std::vector<unsigned char> tile(kTileBytes, 0x5a);
    for (auto _ : state) {
        for (unsigned i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(file.WriteSynchronous(uint64_t{i} * kTileBytes, tile.data(), kTileBytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBatch * kTileBytes);
}
BENCHMARK(BatchOfSynchronousTileWrites)->Unit(benchmark::kMillisecond);

} // namespace
