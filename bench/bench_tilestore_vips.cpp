// The tile store on a picture six times its budget, side by side with `vips` (libvips-tools):
// TIFF load + save of a 24000 x 16000 RGBA picture, and load + turn by 90 degrees + save and
// load + bicubic resize to 0.7 + save, with a tile budget of 256 MiB.
//
// Each case runs in a child process of its own, so its figures are its own: wall time (the
// benchmark's time), CPU seconds, peak resident MB, and for ours the seconds of the load alone and
// the tile reads of the loaded picture per tile of it, during the load and in all (1 when every
// source tile is read back once), and its tile writes to the scratch files likewise. The scratch
// files go through the page cache when the machine has memory to spare (OursLoadSavePastCache:
// as when it has none). Figures and their history: bench/tilestore-notes.md. The input file is
// made once and kept in the temporary folder (quilvant-bench-24000x16000.tif, 1.5 GB); set TMPDIR
// to put it elsewhere. Run: bench_tilestore_vips --benchmark_filter=...
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/ScratchBuffering.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

constexpr int32_t kWidth = 24000;
constexpr int32_t kHeight = 16000;
constexpr uint32_t kBudgetSlots = 256;

std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / name;
}

std::string InputFile() { return TempPath("quilvant-bench-24000x16000.tif").string(); }
std::string OutputFile() { return TempPath("quilvant-bench-out-" + std::to_string(getpid()) + ".tif").string(); }

bool SaveTiff(CMultiResolutionBitmap& bitmap, const std::string& path, CError& errors)
{
    CBitmapFileSaveArguments arguments;
    arguments.fileName = path;
    arguments.SetFormatName("tif");
    arguments.SetCompressionName("none");
    arguments.colourType = kColourTypeTrueColour;
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    return GetTiffLibrary()->Save(*view, errors, {0, 0}, {bitmap.GetWidth(), bitmap.GetHeight()}, nullptr, arguments,
                                  nullptr);
}

CSmartPtr<CMultiResolutionBitmap> LoadTiff(const std::string& path, CTileMemoryManager* manager, CError& errors)
{
    CBitmapFileInformation information;
    if (!GetTiffLibrary()->GetFileInformation(path, information, errors)) return nullptr;
    return GetTiffLibrary()->Load(path, {}, nullptr, information, manager, 0, errors);
}

// Made with our own writer from a pattern, once.
bool MakeInput(CError& errors)
{
    if (std::filesystem::exists(InputFile())) return true;
    auto manager = MakeCounted<CTileMemoryManager>(kBudgetSlots);
    auto bitmap = CMultiResolutionBitmap::Create({kWidth, kHeight}, kPixelRGBA8, 0, manager, errors);
    if (!bitmap) return false;
    CTileAccess tile;
    const CBitmapLevel& level = bitmap->GetLevel(0);
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        bitmap->LockTile(index, tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x) {
                uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(x, y));
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t((x >> 4) ^ (y >> 4)), p[3] = 255;
            }
        tile.MarkDirty();
    }
    tile.Clear();
    const std::string part = InputFile() + ".part";
    if (!SaveTiff(*bitmap, part, errors)) return false;
    std::filesystem::rename(part, InputFile());
    return true;
}

enum class EOperation { Copy, Rotate, Resize };

// What a child of ours reports besides its exit code.
struct SOurFigures {
    double loadSeconds = 0, loadReads = 0, reads = 0; // reads per tile of the loaded picture
    double loadWrites = 0, writes = 0;                 // writes per tile of the loaded picture
};

// In the child: 0 on success, the figures in *figures.
int RunOurs(EOperation operation, bool pastCache, SOurFigures* figures)
{
    SetScratchDisks({});
    if (pastCache) SetScratchMemoryFigures(SScratchMemoryFigures{}); // no memory to spare
    auto manager = MakeCounted<CTileMemoryManager>(kBudgetSlots);
    CError errors;
    const auto start = std::chrono::steady_clock::now();
    auto loaded = LoadTiff(InputFile(), manager, errors);
    if (!loaded) return 2;
    const double tiles = loaded->GetLevel(0).GetTileCount();
    figures->loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures->loadReads = double(loaded->GetTileStore().GetTileReads()) / tiles;
    figures->loadWrites = double(loaded->GetTileStore().GetTileWrites()) / tiles;
    CSmartPtr<CMultiResolutionBitmap> result = loaded;
    if (operation == EOperation::Rotate) result = loaded->Rotate(90, 0, errors, nullptr);
    if (operation == EOperation::Resize)
        result = loaded->Rescale({kWidth * 7 / 10, kHeight * 7 / 10}, 1, 0, errors, nullptr);
    if (!result) return 3;
    const std::string out = OutputFile();
    const bool saved = SaveTiff(*result, out, errors);
    std::filesystem::remove(out);
    figures->reads = double(loaded->GetTileStore().GetTileReads()) / tiles;
    figures->writes = double(loaded->GetTileStore().GetTileWrites()) / tiles;
    return saved ? 0 : 4;
}

int RunVips(EOperation operation)
{
    const std::string out = OutputFile();
    std::string command = "vips ";
    switch (operation) {
    case EOperation::Copy: command += "copy '" + InputFile() + "' '" + out + "'"; break;
    case EOperation::Rotate: command += "rot '" + InputFile() + "' '" + out + "' d90"; break;
    case EOperation::Resize: command += "resize '" + InputFile() + "' '" + out + "' 0.7 --kernel cubic"; break;
    }
    const int status = std::system(command.c_str());
    std::filesystem::remove(out);
    return status == 0 ? 0 : 5;
}

struct SChildResult {
    bool ok = false;
    double seconds = 0, cpuSeconds = 0, peakMB = 0;
    SOurFigures ours;
};

SChildResult RunInChild(bool vips, EOperation operation, bool pastCache)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        SOurFigures figures;
        const int code = vips ? RunVips(operation) : RunOurs(operation, pastCache, &figures);
        if (write(pipeEnds[1], &figures, sizeof figures) != sizeof figures) _exit(6);
        _exit(code);
    }
    close(pipeEnds[1]);
    SChildResult result;
    if (pid < 0) {
        close(pipeEnds[0]);
        return result;
    }
    if (read(pipeEnds[0], &result.ours, sizeof result.ours) != sizeof result.ours) result.ours = {};
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A vips run is a grandchild: its figures come through RUSAGE_CHILDREN of the child.
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakMB = double(usage.ru_maxrss) / 1024.0;
    return result;
}

void Run(benchmark::State& state, bool vips, EOperation operation, bool pastCache = false)
{
    if (!std::filesystem::exists(InputFile())) { // made in a child, so that it adds nowhere to a peak
        const pid_t pid = fork();
        if (pid == 0) {
            CError errors;
            _exit(MakeInput(errors) ? 0 : 1);
        }
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the input picture could not be made");
            return;
        }
    }
    SChildResult last;
    for (auto _ : state) {
        last = RunInChild(vips, operation, pastCache);
        if (!last.ok) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["cpu_s"] = last.cpuSeconds;
    state.counters["peak_MB"] = last.peakMB;
    state.counters["budget_MB"] = double(kBudgetSlots);
    if (vips) return;
    state.counters["load_s"] = last.ours.loadSeconds;
    state.counters["load_reads_per_tile"] = last.ours.loadReads;
    state.counters["reads_per_tile"] = last.ours.reads;
    state.counters["load_writes_per_tile"] = last.ours.loadWrites;
    state.counters["writes_per_tile"] = last.ours.writes;
}

void OursLoadSave(benchmark::State& state) { Run(state, false, EOperation::Copy); }
void VipsLoadSave(benchmark::State& state) { Run(state, true, EOperation::Copy); }
// Scratch files past the page cache, as when memory is short.
void OursLoadSavePastCache(benchmark::State& state) { Run(state, false, EOperation::Copy, true); }
void OursRotate90(benchmark::State& state) { Run(state, false, EOperation::Rotate); }
void VipsRotate90(benchmark::State& state) { Run(state, true, EOperation::Rotate); }
void OursResize07(benchmark::State& state) { Run(state, false, EOperation::Resize); }
void VipsResize07(benchmark::State& state) { Run(state, true, EOperation::Resize); }

#define QUILVANT_CASE(name) BENCHMARK(name)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)
QUILVANT_CASE(OursLoadSave);
QUILVANT_CASE(VipsLoadSave);
QUILVANT_CASE(OursLoadSavePastCache);
QUILVANT_CASE(OursRotate90);
QUILVANT_CASE(VipsRotate90);
QUILVANT_CASE(OursResize07);
QUILVANT_CASE(VipsResize07);

} // namespace
