// IBitmapTileProcessor: one pass of the per-image rendering over the level-0 tiles of a warped
// image (colour correction, seam blending, transfer into the result). The rendering asks
// IsTileConcerned with the tile's number and, when true, hands the locked tile to ProcessTile.
// A false answer of ProcessTile stops the rendering of the image. Processors are never deleted
// through this interface.
#pragma once

#include <cstdint>

namespace Vantor {

class CTileAccess;
class IProgressNotifier;

class IBitmapTileProcessor {
public:
    // Changes the tile's pixels in place; false when the notifier asked to stop.
    virtual bool ProcessTile(CTileAccess& tile, IProgressNotifier* progress) = 0;
    virtual bool IsTileConcerned(int32_t tileIndex) const = 0;
    virtual void Notify() = 0;

protected:
    ~IBitmapTileProcessor() = default;
};

} // namespace Vantor
