// Pictures of straight lines seen through a lens of known K1, K2, K3 (bent by the engine's own
// distortion projection), projects holding such pictures, and reading a preview's pixels.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Application.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/LensDistortion.h"
#include "engine/project/warps/RawDistortionProj.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DistortionTesting {

// The program's tile memory, as the program makes it at start (once per test run).
inline void EnsureTileMemory()
{
    Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
    if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
}

inline Vantor::CLensDistortion Distortion(int32_t k1, int32_t k2, int32_t k3)
{
    Vantor::CLensDistortion distortion;
    distortion.SetK1(k1);
    distortion.SetK2(k2);
    distortion.SetK3(k3);
    return distortion;
}

// Where the lens shows an ideal point (relative to the optical centre) on a picture of that size
// whose optical centre is its middle.
inline Vantor::CDoublePoint Bent(Vantor::CDoublePoint ideal, int32_t width, int32_t height,
                                 const Vantor::CLensDistortion& distortion)
{
    Vantor::CRawDistortionProj projection(distortion, width, height);
    projection.ApplyInverse(ideal);
    return {ideal.x + width / 2.0, ideal.y + height / 2.0};
}

// White, with dark lines that are straight on the ideal plane: horizontal ones at the rows and
// vertical ones at the columns given (ideal coordinates relative to the centre), as the lens
// shows them. Lines are about 3 pixels wide.
inline QImage BentLines(int32_t width, int32_t height, const Vantor::CLensDistortion& distortion,
                        std::initializer_list<double> rows, std::initializer_list<double> columns,
                        Vantor::CDoublePoint centre = {-1, -1})
{
    if (centre.x < 0) centre = {width / 2.0, height / 2.0};
    Vantor::CRawDistortionProj projection(distortion, width, height);
    QImage image(width, height, QImage::Format_RGB32);
    for (int32_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < width; ++x) {
            Vantor::CDoublePoint p{x - centre.x, y - centre.y};
            projection.ApplyDirect(p);
            bool dark = false;
            for (double r : rows) dark = dark || std::abs(p.y - r) < 1.5;
            for (double c : columns) dark = dark || std::abs(p.x - c) < 1.5;
            line[x] = dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
    return image;
}

// The 8-bit brightness of a preview pixel (picture coordinates, y downward); -1 outside.
inline int Brightness(Vantor::CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
{
    auto view = bitmap.CreateView(0, 4, 0);
    const uint8_t* pixel = view->GetPixelAddress(Vantor::CIntPoint(x, bitmap.GetHeight() - 1 - y));
    if (!pixel) return -1;
    if (bitmap.GetPixelKind() == Vantor::kPixelRGBA8) return (pixel[0] + pixel[1] + pixel[2]) / 3;
    return pixel[0];
}

inline QColor Colour(Vantor::CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
{
    auto view = bitmap.CreateView(0, 4, 0);
    const uint8_t* pixel = view->GetPixelAddress(Vantor::CIntPoint(x, bitmap.GetHeight() - 1 - y));
    return pixel ? QColor(pixel[2], pixel[1], pixel[0]) : QColor();
}

// A one-row panorama project of the pictures, saved as PNG files into the folder (numbered 1, 2..).
inline Vantor::CSmartPtr<Vantor::CProject> MakeProject(const std::filesystem::path& folder,
                                                     const std::vector<QImage>& pictures)
{
    Vantor::CError report;
    Vantor::CSmartPtr<Vantor::IProject> made =
        Vantor::CApplication::GetInstance().CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, false, report);
    Vantor::CSmartPtr<Vantor::CProject> project(dynamic_cast<Vantor::CProject*>(made.Get()));
    if (!project) return project;
    std::vector<Vantor::CImageListEntry> entries;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::filesystem::path path = folder / ("picture" + std::to_string(i + 1) + ".png");
        pictures[i].save(QString::fromStdString(path.string()), "PNG");
        entries.emplace_back(path.string(), Vantor::CImageNumber(Vantor::EImageNumberKind::Number, 0, uint32_t(i)),
                             Vantor::kNoImageSerial);
        entries.back().originalWidth = pictures[i].width();
        entries.back().originalHeight = pictures[i].height();
    }
    project->SetImages(entries, report);
    return project;
}

inline QImage Plain(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(90, 140, 190));
    return image;
}

} // namespace DistortionTesting
