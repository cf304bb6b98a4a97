// Shared pieces of the warp tests: a project with a chosen output projection and lens, image
// positions on the sphere and the plane, and small tiled source bitmaps with known pixels.
#pragma once

#include "ProjectTestSupport.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/Warp.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace WarpTesting {

using namespace Vantor;
using ProjectTesting::CTestProject;

constexpr int32_t kOutputNone = 0;
constexpr int32_t kOutputEquirectangular = 1;
constexpr int32_t kOutputPlanar = 2;
constexpr int32_t kOutputVertical = 4;

struct SLensSetup {
    ELensType type = ELensType::Rectilinear;
    double fieldOfView = 60;
    uint32_t imageWidth = 0;
    int32_t k1 = 0, k2 = 0;
    int32_t horizontal = 0, vertical = 0; // misalignment, percent
};

// A panorama (equirectangular outputs) or mosaic (planar) project using the lens.
inline CSmartPtr<CTestProject> MakeProject(int32_t output, const SLensSetup& setup, bool useLens = true)
{
    const uint32_t type = output == kOutputPlanar ? PT_MOSAIC_STITCHING : PT_PANORAMA_STITCHING_1_ROW;
    auto project = MakeCounted<CTestProject>(type);
    project->outputProjection = output;
    project->SetUseCorrectionLens(useLens);
    CLens& lens = *project->GetLens();
    lens.SetType(setup.type);
    lens.SetFieldOfView(setup.fieldOfView);
    lens.SetImageWidth(setup.imageWidth);
    lens.GetDistortion().SetK1(setup.k1);
    lens.GetDistortion().SetK2(setup.k2);
    lens.GetMisalignment().SetHorizontal(setup.horizontal);
    lens.GetMisalignment().SetVertical(setup.vertical);
    return project;
}

inline std::unique_ptr<CImagePosition> SpherePosition(double longitude, double latitude, double tilt, double roll)
{
    auto position = std::make_unique<CImagePosition>(PT_PANORAMA_STITCHING_1_ROW);
    position->SetCentre({longitude, latitude});
    position->SetTilt(tilt);
    position->SetRoll(roll);
    return position;
}

// The rectangle (left, top) + (width, height) turned by the angle (degrees) about its top-left.
inline CQuadrilateral TurnedRect(double left, double top, double width, double height, double degrees)
{
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const auto at = [&](double x, double y) { return CDoublePoint{left + x * c - y * s, top + x * s + y * c}; };
    return {at(0, 0), at(width, 0), at(0, height), at(width, height)};
}

inline std::unique_ptr<CImagePosition> PlanePosition(const CQuadrilateral& corners)
{
    auto position = std::make_unique<CImagePosition>(PT_MOSAIC_STITCHING);
    position->SetCorners(corners);
    return position;
}

// A level-0-only bitmap of the kind whose every pixel is pixel(x, y) (bytes of the stored kind).
inline CSmartPtr<CMultiResolutionBitmap> MakeBitmap(int32_t width, int32_t height, PixelKind kind,
                                                    const std::function<void(int32_t, int32_t, uint8_t*)>& pixel)
{
    CError errors;
    auto bitmap =
        CMultiResolutionBitmap::Create(CIntPoint(width, height), kind, CMultiResolutionBitmap::kLevel0Only, nullptr, errors);
    if (!bitmap) return nullptr;
    CTileAccess tile;
    for (CTileTraversalOrder order = bitmap->GetTraversalOrder(0, 0); !order.IsAtEnd(); order.Next()) {
        bitmap->LockTile(order.GetTile(), tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x) pixel(x, y, tile.GetPixelAddressUnchecked(CIntPoint(x, y)));
        tile.MarkDirty();
    }
    return bitmap;
}

// Grey 8-bit pixels: (value, alpha 255).
inline void SetGrey(uint8_t* pixel, uint8_t value)
{
    pixel[0] = value;
    pixel[1] = 255;
}

} // namespace WarpTesting
