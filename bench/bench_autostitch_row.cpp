// The batch run on one row of 20 and of 32 views positioned automatically (no flags): wall time,
// CPU time and peak resident memory of the program (build/bin/zeb3), which runs as a child
// process. The views are rendered once from the sample photograph path-source.jpg, taken as a
// rectilinear picture of 126 degrees across: 1600 x 1200 pixels each, 10 degrees across, 3.5
// degrees apart (65 percent overlap), pitch 0, a small roll each. QUILVANT_WORKER_THREADS set
// for the benchmark's process passes to the program; QUILVANT_SAMPLES_DIR names the samples.
//
// Figures (8 hardware threads shared with other builds, tile budget 80 % of 24 GB, so nothing would
// leave memory for lack of room). Before and after the run's bitmaps leave the tile memory once
// used, measured one after the other (load average 10 to 17):
//   20 views: wall 19.8 -> 22.0 s, CPU 18.7 -> 20.7 s (user 17.2 -> 17.1, system 1.5 -> 3.6),
//             peak 937 -> 370 MiB;
//   32 views: wall 32.4 -> 37.9 s, CPU 29.8 -> 32.2 s (user 27.8 -> 27.4, system 2.0 -> 4.8),
//             peak 1477 -> 559 MiB.
// The system time added is the writing of sources and warped images to the scratch files (once
// each). Before, on a quieter machine (load 3.5): 20 views 6.95 s wall, 20.3 s CPU; 32 views 9.4 s
// wall, 29.8 s CPU. What is left of the growth with the number of views is the result itself
// and the colour-measurement images. The result grows in place while the refining searches
// enlarge it (peak 369 -> 257 MiB for 20 views, 553 -> 384 MiB for 32, load 2): see
// tilestore-notes.md.
#include "bench/SourceRoot.h"
#include "platform/rasterfiles/RasterFile.h"
#include "testing/SamplesFolder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 1600, kHeight = 1200;
constexpr double kViewFieldOfView = 10, kStep = 3.5, kSourceFieldOfView = 126;

using Bench::SourceRoot;

fs::path SamplesFolder() { return Testing::SamplesFolder(SourceRoot()); }

struct SPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool LoadPicture(const fs::path& file, SPicture& picture)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const int32_t result = Platform::LoadRaster(
        fd, 24, Platform::kRasterOrderRGB,
        [&](const Platform::SRasterRows& rows, const uint8_t* lines, int32_t firstRow, int32_t rowCount) {
            picture.width = rows.width, picture.height = rows.height;
            picture.rgb.resize(size_t(rows.width) * rows.height * 3);
            for (int32_t r = 0; r < rowCount; ++r)
                std::copy_n(lines + r * rows.bytesPerLine, size_t(rows.width) * 3,
                            picture.rgb.begin() + size_t(firstRow + r) * rows.width * 3);
            return Platform::kRasterSuccess;
        });
    ::close(fd);
    return result == Platform::kRasterSuccess && picture.width > 0;
}

// The view looking at yaw (degrees right) with the roll, rendered from the source picture.
bool WriteView(const SPicture& source, double yaw, double roll, const fs::path& file)
{
    const double d = M_PI / 180;
    const double fs = source.width / 2.0 / std::tan(kSourceFieldOfView / 2 * d);
    const double fv = kWidth / 2.0 / std::tan(kViewFieldOfView / 2 * d);
    const double cy = std::cos(yaw * d), sy = std::sin(yaw * d), cr = std::cos(roll * d), sr = std::sin(roll * d);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // The ray of the view's pixel (x right, y down, z forward), rolled, then turned by the yaw.
            const double u = x + 0.5 - kWidth / 2.0, v = y + 0.5 - kHeight / 2.0;
            const double rx = cr * u - sr * v, ry = sr * u + cr * v, rz = fv;
            const double wx = cy * rx + sy * rz, wz = -sy * rx + cy * rz;
            const double px = fs * wx / wz + source.width / 2.0 - 0.5, py = fs * ry / wz + source.height / 2.0 - 0.5;
            uint8_t* out = &rgb[(size_t(y) * kWidth + x) * 3];
            const int32_t x0 = std::clamp(int32_t(std::floor(px)), 0, source.width - 2);
            const int32_t y0 = std::clamp(int32_t(std::floor(py)), 0, source.height - 2);
            const double fx = std::clamp(px - x0, 0.0, 1.0), fy = std::clamp(py - y0, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int32_t sx, int32_t sy2) { return double(source.rgb[(size_t(sy2) * source.width + sx) * 3 + c]); };
                const double value = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                                     fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
                out[c] = uint8_t(std::clamp(value + 0.5, 0.0, 255.0));
            }
        }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    Platform::SRasterRows rows;
    rows.width = kWidth, rows.height = kHeight, rows.bitsPerPixel = 24, rows.bytesPerLine = size_t(kWidth) * 3;
    Platform::SRasterSaveOptions options;
    options.format = Platform::kRasterJpeg;
    options.qualityFactor = 20;
    const int32_t saved = Platform::SaveRaster(
        fd, rows, options, [&](const Platform::SRasterRows&, uint8_t* lines, int32_t firstRow, int32_t rowCount) {
            std::copy_n(&rgb[size_t(firstRow) * kWidth * 3], size_t(rowCount) * kWidth * 3, lines);
            return Platform::kRasterSuccess;
        });
    ::close(fd);
    return saved == Platform::kRasterSuccess;
}

// A one-row project of the views, positioned automatically.
void WriteProject(const fs::path& file, int32_t views)
{
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<vantorProject>\n"
           "\t<projectType>7</projectType>\n\t<antiAliasing>1</antiAliasing>\n\t<adjustColors>1</adjustColors>\n"
           "\t<alignRowsHorizontally>1</alignRowsHorizontally>\n\t<autoCrop>1</autoCrop>\n\t<mainRow>1</mainRow>\n"
           "\t<numberOfFlagsToUse>0</numberOfFlagsToUse>\n\t<imageBlending>0.4</imageBlending>\n"
           "\t<vantorLens>\n\t\t<name>Bench 10</name>\n\t\t<type>0</type>\n\t\t<mfov>"
        << kViewFieldOfView << "</mfov>\n\t</vantorLens>\n";
    for (int32_t i = 0; i < views; ++i)
        out << "\t<image>\n\t\t<imageNumber>" << i + 1 << "</imageNumber>\n\t\t<filename>view" << i + 1
            << ".jpg</filename>\n\t\t<originalWidth>" << kWidth << "</originalWidth>\n\t\t<originalHeight>" << kHeight
            << "</originalHeight>\n\t</image>\n";
    out << "</vantorProject>\n";
}

// The folder of the row of that many views, made on first use.
fs::path RowFolder(int32_t views, std::string& error)
{
    const fs::path folder = fs::temp_directory_path() / ("quilvant-bench-row" + std::to_string(views));
    const fs::path project = folder / "row.xqv";
    if (fs::exists(project)) return folder;
    SPicture source;
    if (!LoadPicture(SamplesFolder() / "path-source.jpg", source)) {
        error = "path-source.jpg could not be read";
        return {};
    }
    fs::create_directories(folder);
    for (int32_t i = 0; i < views; ++i) {
        const double yaw = (i - (views - 1) / 2.0) * kStep;
        const double roll = 0.8 * std::sin(i * 2.3); // a small roll of its own, as real views have
        if (!WriteView(source, yaw, roll, folder / ("view" + std::to_string(i + 1) + ".jpg"))) {
            error = "a view could not be written";
            return {};
        }
    }
    WriteProject(project, views);
    return folder;
}

void BatchRunOfARow(benchmark::State& state)
{
    const int32_t views = int32_t(state.range(0));
    std::string error;
    const fs::path folder = RowFolder(views, error);
    const fs::path program = SourceRoot() / "build" / "bin" / "zeb3";
    if (folder.empty() || !fs::exists(program)) {
        state.SkipWithError(folder.empty() ? error.c_str() : "build/bin/zeb3 is missing");
        return;
    }
    for (auto _ : state) {
        const std::string output = (folder / "result.tif").string();
        std::vector<std::string> args{program.string(), (folder / "row.xqv").string(), output};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (!spawned || ::wait4(pid, &status, 0, &usage) != pid) {
            state.SkipWithError("the program could not be run");
            return;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(wall);
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_per_wall"] = cpu / wall;
        state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
        state.counters["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        fs::remove(output);
    }
}

BENCHMARK(BatchRunOfARow)->Arg(20)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
