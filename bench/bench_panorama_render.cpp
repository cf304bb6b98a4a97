// Rendering a panorama's result at full scale from images placed at known positions: the sample
// set path-grid (6 views of 640 x 480 in 2 rows, colour-corrected and blended) and a synthetic
// row of 20 views of 1600 x 1200. Prints the megapixels of the result per second and the peak
// resident memory of the process beside the tile budget. Samples: QUILVANT_SAMPLES_DIR, else the
// shared/samples folder beside the checkout.
#include "engine/foundation/Error.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "platform/rasterfiles/RasterFile.h"
#include "testing/SamplesFolder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

constexpr uint32_t kBudgetSlots = 256;

class CBenchContext final : public Execution::CContext {
public:
    using CContext::CContext;
    CSmartPtr<Execution::CImageInfo> CloneImageInfo(Execution::CImageInfo& source) override
    {
        return MakeCounted<Execution::CPanoramaImageInfo>(source);
    }
    CSmartPtr<Execution::CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override
    {
        return MakeCounted<Execution::CPanoramaImageInfo>(image, roll, tilt, warp);
    }
};

struct SPlaced {
    std::string file;
    CImageNumber number;
    double longitude, latitude, roll;
};

std::filesystem::path SamplesFolder()
{
    return Testing::SamplesFolder(std::filesystem::path(__FILE__).parent_path().parent_path());
}

std::filesystem::path WorkFolder()
{
    const auto folder = std::filesystem::temp_directory_path() / ("quilvant-bench-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The JPEG as an RGBA 8-bit raw file of the test format; empty on failure.
std::string ConvertJpeg(const std::filesystem::path& jpeg, const std::filesystem::path& folder)
{
    const int fd = ::open(jpeg.c_str(), O_RDONLY);
    if (fd < 0) return {};
    CSmartPtr<CMultiResolutionBitmap> bitmap;
    CSmartPtr<CMultiResolutionBitmapView> view;
    const int32_t loaded = Platform::LoadRaster(
        fd, 24, Platform::kRasterOrderRGB,
        [&](const Platform::SRasterRows& rows, const uint8_t* lines, int32_t firstRow, int32_t rowCount) {
            if (!bitmap) {
                CError errors;
                bitmap = CMultiResolutionBitmap::Create({rows.width, rows.height}, kPixelRGBA8, 0, nullptr, errors);
                if (!bitmap) return -1;
                view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
            }
            for (int32_t r = 0; r < rowCount; ++r)
                for (int32_t x = 0; x < rows.width; ++x) {
                    const uint8_t* rgb = lines + r * rows.bytesPerLine + 3 * x;
                    uint8_t* out = view->LockTileAt({x, firstRow + r})->GetPixelAddressUnchecked({x, firstRow + r});
                    out[0] = rgb[2], out[1] = rgb[1], out[2] = rgb[0], out[3] = 255;
                    view->GetHead()->MarkDirty();
                }
            return Platform::kRasterSuccess;
        });
    ::close(fd);
    if (loaded != Platform::kRasterSuccess || !bitmap) return {};
    view.Reset();
    return ProjectTesting::WriteRawFile((folder / (jpeg.stem().string() + ".qvr")).string(), *bitmap);
}

// A smooth texture that differs everywhere, as an RGBA 8-bit raw file.
std::string WriteTexture(int32_t width, int32_t height, int32_t seed, const std::filesystem::path& folder)
{
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create({width, height}, kPixelRGBA8, 0, nullptr, errors);
    auto view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* out = view->LockTileAt({x, y})->GetPixelAddressUnchecked({x, y});
            const double v = 0.5 + 0.25 * std::sin((x + 37 * seed) * 0.021 + 0.7 * std::sin(y * 0.013)) +
                             0.2 * std::cos(y * 0.017 + x * 0.003);
            out[0] = uint8_t(std::clamp(v * 200, 0.0, 255.0));
            out[1] = uint8_t((x + y + seed * 11) & 0xFF);
            out[2] = uint8_t(std::clamp(v * 240, 0.0, 255.0));
            out[3] = 255;
            view->GetHead()->MarkDirty();
        }
    view.Reset();
    return ProjectTesting::WriteRawFile((folder / ("texture" + std::to_string(seed) + ".qvr")).string(), *bitmap);
}

double PeakResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Renders the placed images once; false with the reason in the state.
void Render(benchmark::State& state, uint32_t type, const std::vector<SPlaced>& images, int32_t width, int32_t height,
            double fieldOfView)
{
    ProjectTesting::RawLibrary();
    auto project = MakeCounted<CProjectPanoramaStitching>(type);
    CLens& lens = *project->GetLens();
    lens.SetType(ELensType::Rectilinear);
    lens.SetFieldOfView(fieldOfView);
    lens.SetImageWidth(uint32_t(width));
    project->SetAdjustColors(true);
    project->SetNumberOfFlagsToUse(1);
    std::vector<CImageListEntry> entries;
    for (const SPlaced& image : images) {
        entries.emplace_back(image.file, image.number, kNoImageSerial);
        entries.back().originalWidth = width;
        entries.back().originalHeight = height;
    }
    CError errors;
    if (!project->SetImages(entries, errors)) {
        state.SkipWithError("images not accepted");
        return;
    }
    double megapixels = 0, seconds = 0;
    for (auto _ : state) {
        auto context = MakeCounted<CBenchContext>(*project, errors, nullptr, false);
        context->Initialize();
        for (const SPlaced& image : images) {
            Execution::CImageInfo* info = context->FindImageInfo(image.number);
            info->GetImagePosition().SetCentre({image.longitude, image.latitude});
            info->GetImagePosition().SetTilt(image.latitude);
            info->GetImagePosition().SetRoll(image.roll);
        }
        const auto start = std::chrono::steady_clock::now();
        if (!project->RenderResult(*context, 0)) {
            state.SkipWithError(errors.HasErrors() ? errors.GetErrorText() : "rendering failed");
            return;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const CMultiResolutionBitmap& result = *context->GetPlacedResult().GetBitmap();
        megapixels = double(result.GetWidth()) * result.GetHeight() / 1e6;
    }
    state.counters["result_Mpx"] = megapixels;
    state.counters["result_Mpx_per_s"] = megapixels / seconds;
    state.counters["peak_resident_MiB"] = PeakResidentMiB();
    state.counters["tile_budget_MiB"] = kBudgetSlots;
}

// Numbers following "key" after the entry naming the file in a truth.json.
double TruthNumber(const std::string& json, const std::string& file, const std::string& key)
{
    size_t at = json.find("\"" + file + "\"");
    at = json.find("\"" + key + "\"", at == std::string::npos ? 0 : at);
    return at == std::string::npos ? 0 : std::strtod(json.c_str() + json.find(':', at) + 1, nullptr);
}

void RenderPathGrid(benchmark::State& state)
{
    SetScratchDisks({});
    SetDefaultTileMemoryManager(MakeCounted<CTileMemoryManager>(kBudgetSlots));
    const auto folder = SamplesFolder() / "path-grid";
    std::ifstream in(folder / "truth.json");
    if (!in) {
        state.SkipWithError("no sample photographs");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    const auto work = WorkFolder();
    std::vector<SPlaced> images;
    // view04..06 look 12 degrees up (row 0), view01..03 12 degrees down (row 1).
    for (int32_t i = 0; i < 6; ++i) {
        const std::string name = "view0" + std::to_string(i < 3 ? i + 4 : i - 2) + ".jpg";
        const std::string file = ConvertJpeg(folder / name, work);
        if (file.empty()) {
            state.SkipWithError("sample not readable");
            return;
        }
        images.push_back({file, CImageNumber(uint32_t(i / 3), uint32_t(i % 3)), TruthNumber(json, name, "yaw"),
                          -TruthNumber(json, name, "pitch"), -TruthNumber(json, name, "roll")});
    }
    Render(state, PT_PANORAMA_STITCHING_N_ROWS, images, 640, 480, 40);
    std::filesystem::remove_all(work);
}
BENCHMARK(RenderPathGrid)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void RenderWideRow(benchmark::State& state)
{
    SetScratchDisks({});
    SetDefaultTileMemoryManager(MakeCounted<CTileMemoryManager>(kBudgetSlots));
    const auto work = WorkFolder();
    std::vector<SPlaced> images;
    // 20 degrees across, 15 apart: a third of each view overlaps its neighbour.
    for (int32_t i = 0; i < 20; ++i)
        images.push_back({WriteTexture(1600, 1200, i, work), CImageNumber(0, uint32_t(i)), 15.0 * i, 0, 0});
    Render(state, PT_PANORAMA_STITCHING_1_ROW, images, 1600, 1200, 20);
    std::filesystem::remove_all(work);
}
BENCHMARK(RenderWideRow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
