// The camera position search on the example projects' first rows (the grid's upper row, taken 12
// degrees up; the single row, level), the projects' own tilt cleared: time taken and the tilt and
// roll found. The photographs are the samples' (QUILVANT_SAMPLES_DIR names them).
//
// The views were made with a small roll each, which a pair cannot tell from a tilt error: the
// first pair of the grid comes into line at about 15.2 degrees, that of the row at about -4.9.
// Figures (8 hardware threads shared with other builds, load average 12 to 16): path-grid tilt
// 15.3 (error 3.3), roll 0.77, 31 to 42 s; path-row tilt -4.5 (error 4.5), roll -0.18, 16 to
// 24 s. The correlation peaks are narrow (about 2 degrees) and low elsewhere, so the coarse scan
// rarely closes a direction and both scans go over the whole range.
#include "bench/SourceRoot.h"
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/foundation/Error.h"
#include "engine/project/Application.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/panorama/CameraPositionFinder.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/SamplesFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bench::SourceRoot;

struct SRow {
    const char* set;
    uint32_t type;
    std::vector<const char*> views;
    int32_t width, height;
    double tilt;
};

const SRow kRows[] = {
    {"path-grid", Vantor::PT_PANORAMA_STITCHING_N_ROWS, {"view04.jpg", "view05.jpg", "view06.jpg"}, 640, 480, 12},
    {"path-row", Vantor::PT_PANORAMA_STITCHING_1_ROW, {"view01.jpg", "view02.jpg", "view03.jpg", "view04.jpg"}, 512,
     384, 0},
};

void FindCameraPositionOfAnExample(benchmark::State& state)
{
    static const bool installed = (Vantor::BitmapIO::InstallImageFileServices(),
                                   Vantor::CApplication::GetInstance().CreateTileMemoryManager(1024), true);
    (void)installed;
    const SRow& row = kRows[state.range(0)];
    const fs::path folder = Testing::SamplesFolder(SourceRoot()) / row.set;
    if (!fs::exists(folder / row.views.front())) {
        state.SkipWithError("the sample photographs are missing");
        return;
    }
    state.SetLabel(row.set);
    for (auto _ : state) {
        auto project = Vantor::MakeCounted<Vantor::CProjectPanoramaStitching>(row.type);
        Vantor::CLens& lens = *project->GetLens();
        lens.SetType(Vantor::ELensType::Rectilinear);
        lens.SetFieldOfView(40);
        lens.SetImageWidth(uint32_t(row.width));
        std::vector<Vantor::CImageListEntry> entries;
        for (size_t i = 0; i < row.views.size(); ++i) {
            entries.emplace_back((folder / row.views[i]).string(),
                                 Vantor::CImageNumber(Vantor::EImageNumberKind::RowColumn, 0, uint32_t(i)),
                                 Vantor::kNoImageSerial);
            entries.back().originalWidth = row.width;
            entries.back().originalHeight = row.height;
        }
        Vantor::CError report;
        project->SetImages(entries, report);
        project->SetNumberOfFlagsToUse(0);
        project->SetProjectTilt(0);
        project->SetProjectRoll(0);
        double roll = 0, tilt = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool found = Vantor::FindCameraPosition(*project, report, nullptr, roll, tilt);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Every candidate failed (the pictures could not be read): the search answers level.
        if (!found || report.HasErrors()) {
            state.SkipWithError(found ? report.GetErrorText() : "the search did not end");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["tilt"] = tilt;
        state.counters["error_deg"] = std::abs(tilt - row.tilt);
        state.counters["roll"] = roll;
        state.counters["seconds"] = seconds;
    }
}

} // namespace

BENCHMARK(FindCameraPositionOfAnExample)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
