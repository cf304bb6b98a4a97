// Fixtures of the position search tests: a project of a chosen type, textured bitmaps, notifiers
// that refuse, and the sample photographs: loading a view, its truth, and rendering views into an
// equirectangular frame whose rows grow with latitude (row 0 southernmost), as composites are.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "platform/rasterfiles/RasterFile.h"
#include "testing/SamplesFolder.h"
#include "testing/TempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PositionSearchTesting {

using namespace Vantor;

class CSearchProject : public CProject {
public:
    explicit CSearchProject(uint32_t type) : CProject(type) {}
    void Execute(CProgressNotifier&, CError&, int32_t) override {}
    CSmartPtr<CProject> Clone() const override { return MakeCounted<CSearchProject>(GetProjectType()); }
    int32_t GetPanoramaSubtype() const override { return 0; }
};

// Answers true for the first `allowed` reports, then false.
class CRefusingProgress : public IProgressNotifier2 {
public:
    explicit CRefusingProgress(int32_t allowed) : m_allowed(allowed) {}
    bool SetProgress(double) override { return calls++ < m_allowed; }
    void SetText(const char* text) override { texts.push_back(text); }
    void Restart(const char* text) override { texts.push_back(text); }

    int32_t calls = 0;
    std::vector<std::string> texts;

private:
    int32_t m_allowed;
};

// A smooth but irregular grey texture, different everywhere within a few hundred pixels.
inline int32_t Texture(double x, double y)
{
    const double v = 0.5 + 0.2 * std::sin(x * 0.21 + 0.7 * std::sin(y * 0.05)) + 0.15 * std::cos(y * 0.17 + x * 0.03) +
                     0.1 * std::sin((x + 2 * y) * 0.09);
    return std::clamp(int32_t(v * 255), 0, 254);
}

// ---- Sample photographs

using Testing::SamplesFolder;

// An RGB picture, rows top-down.
struct SPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;

    // Bilinear luminance (0..255) at a point of the picture (y down); false outside.
    bool Sample(double x, double y, double (&out)[3]) const
    {
        if (!(x >= 0 && y >= 0 && x <= width - 1 && y <= height - 1)) return false;
        const int32_t x0 = std::min(int32_t(x), width - 2), y0 = std::min(int32_t(y), height - 2);
        const double fx = x - x0, fy = y - y0;
        for (int c = 0; c < 3; ++c) {
            auto at = [&](int32_t px, int32_t py) { return double(rgb[(size_t(py) * width + px) * 3 + c]); };
            out[c] = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                     fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
        }
        return true;
    }
};

inline bool LoadPicture(const std::filesystem::path& file, SPicture& picture)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const int32_t result = Platform::LoadRaster(fd, 24, Platform::kRasterOrderRGB,
                                                [&](const Platform::SRasterRows& rows, const uint8_t* lines,
                                                    int32_t firstRow, int32_t rowCount) {
                                                    picture.width = rows.width;
                                                    picture.height = rows.height;
                                                    picture.rgb.resize(size_t(rows.width) * rows.height * 3);
                                                    for (int32_t r = 0; r < rowCount; ++r)
                                                        std::copy_n(lines + r * rows.bytesPerLine, size_t(rows.width) * 3,
                                                                    picture.rgb.begin() + size_t(firstRow + r) * rows.width * 3);
                                                    return Platform::kRasterSuccess;
                                                });
    ::close(fd);
    return result == Platform::kRasterSuccess && picture.width > 0;
}

// The numbers that follow `key` after the entry naming `file` in a truth.json.
inline std::vector<double> TruthNumbers(const std::string& json, const std::string& file, const std::string& key,
                                        size_t count)
{
    std::vector<double> numbers;
    size_t at = json.find("\"" + file + "\"");
    if (at == std::string::npos) return numbers;
    at = json.find("\"" + key + "\"", at);
    if (at == std::string::npos) return numbers;
    const char* p = json.c_str() + at + key.size() + 2;
    while (numbers.size() < count && *p) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            p = end;
        } else ++p;
    }
    return numbers;
}

inline std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SView {
    SPicture picture;
    double yaw = 0, pitch = 0, roll = 0, focal = 0;
};

inline bool LoadView(const std::filesystem::path& folder, const std::string& file, SView& view)
{
    const std::string json = ReadText(folder / "truth.json");
    const auto yaw = TruthNumbers(json, file, "yaw", 1), pitch = TruthNumbers(json, file, "pitch", 1),
               roll = TruthNumbers(json, file, "roll", 1), hfov = TruthNumbers(json, "source", "hfov", 1);
    if (yaw.empty() || pitch.empty() || roll.empty() || hfov.empty()) return false;
    if (!LoadPicture(folder / file, view.picture)) return false;
    view.yaw = yaw[0];
    view.pitch = pitch[0];
    view.roll = roll[0];
    view.focal = view.picture.width / 2.0 / std::tan(hfov[0] / 2 * M_PI / 180);
    return true;
}

// An equirectangular frame: pixel (x, y) lies at longitude lon0 + x / scale and latitude
// lat0 + y / scale (degrees).
struct SFrame {
    double lon0, lat0, scale;
    int32_t width, height;
    CDoublePoint ToPixel(double lon, double lat) const { return {(lon - lon0) * scale, (lat - lat0) * scale}; }
};

// Renders the views into a new bitmap of the frame (the first view that sees a pixel gives it;
// pixels no view sees stay void). Views are taken with the given roll instead of their own when
// `useRoll` is false. Axes of the truth: x right, y down, z forward, R = Ry(yaw) Rx(pitch) Rz(roll).
inline CSmartPtr<CMultiResolutionBitmap> Render(const std::vector<const SView*>& views, const SFrame& frame,
                                                CTileMemoryManager* manager, bool useRoll = true)
{
    CError errors;
    auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(frame.width, frame.height), kPixelRGBA8, 0, manager, errors);
    if (!bitmap) return bitmap;
    struct SRotation { double m[3][3]; };
    std::vector<SRotation> rotations;
    for (const SView* view : views) {
        const double y = view->yaw * M_PI / 180, p = view->pitch * M_PI / 180, r = (useRoll ? view->roll : 0) * M_PI / 180;
        const double Ry[3][3] = {{std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}};
        const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(p), -std::sin(p)}, {0, std::sin(p), std::cos(p)}};
        const double Rz[3][3] = {{std::cos(r), -std::sin(r), 0}, {std::sin(r), std::cos(r), 0}, {0, 0, 1}};
        double a[3][3] = {}, m[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) a[i][j] += Ry[i][k] * Rx[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * Rz[k][j];
        SRotation rotation;
        std::copy(&m[0][0], &m[0][0] + 9, &rotation.m[0][0]);
        rotations.push_back(rotation);
    }
    BitmapTesting::Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* out) {
        out[0] = out[1] = out[2] = out[3] = 0;
        const double lon = (frame.lon0 + x / frame.scale) * M_PI / 180, lat = (frame.lat0 + y / frame.scale) * M_PI / 180;
        const double w[3] = {std::cos(lat) * std::sin(lon), -std::sin(lat), std::cos(lat) * std::cos(lon)};
        for (size_t v = 0; v < views.size(); ++v) {
            const auto& m = rotations[v].m;
            double d[3];
            for (int i = 0; i < 3; ++i) d[i] = m[0][i] * w[0] + m[1][i] * w[1] + m[2][i] * w[2]; // R^T w
            if (d[2] <= 0) continue;
            const SPicture& picture = views[v]->picture;
            double rgb[3];
            if (!picture.Sample((picture.width - 1) / 2.0 + views[v]->focal * d[0] / d[2],
                                (picture.height - 1) / 2.0 + views[v]->focal * d[1] / d[2], rgb))
                continue;
            out[0] = uint8_t(rgb[2] + 0.5);
            out[1] = uint8_t(rgb[1] + 0.5);
            out[2] = uint8_t(rgb[0] + 0.5);
            out[3] = 255;
            return;
        }
    });
    return bitmap;
}

} // namespace PositionSearchTesting
