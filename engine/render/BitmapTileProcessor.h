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
    // Works on a locked tile; the notifier, when given, covers this tile's share of the work.
    virtual bool ProcessTile(CTileAccess& tile, IProgressNotifier* progress) = 0;
    virtual bool IsTileConcerned(int32_t index) const = 0;
    virtual void Notify(int32_t code) = 0;

protected:
    ~IBitmapTileProcessor() = default;
};

} // namespace Vantor
