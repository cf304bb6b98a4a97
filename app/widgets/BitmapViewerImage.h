// What the bitmap viewer reads of the image it shows: the size of each pyramid level and its
// tiles, one level at a time. MakeViewerImage puts a tiled bitmap behind it; tests put a small
// image of their own.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/BitmapLevel.h"

#include <cstdint>
#include <memory>

namespace Vantor {
class CMultiResolutionBitmap;
class CTileAccess;
} // namespace Vantor

// The tiles of one level.
class IViewerLevel {
public:
    virtual ~IViewerLevel() = default;
    virtual const Vantor::CBitmapLevel& GetLevel() const = 0;
    // The locked tile holding the point (level coordinates, y upward); with load false only a tile
    // whose pixels are in memory already. Null outside the level or when the tile is absent. The
    // tile stays locked at least until the next call.
    virtual const Vantor::CTileAccess* LockTileAt(Vantor::CIntPoint point, bool load) = 0;
};

class IViewerImage {
public:
    virtual ~IViewerImage() = default;
    // Level 0's width and height.
    virtual Vantor::CIntPoint GetSize() const = 0;
    // The level to draw from at a display scale.
    virtual int32_t GetLevelForScale(double scale) const = 0;
    virtual Vantor::CIntPoint GetLevelSize(int32_t level) const = 0;
    // Null for a level the image does not offer.
    virtual std::unique_ptr<IViewerLevel> CreateLevel(int32_t level) = 0;
};

// The bitmap behind the viewer's interface, kept alive by it; null for a null bitmap.
std::unique_ptr<IViewerImage> MakeViewerImage(Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> bitmap);
