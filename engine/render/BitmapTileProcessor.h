// IBitmapTileProcessor: a pass that the rendering of one image runs over every tile of the image's
// warped bitmap, in turn with the other passes (colour correction, seam blend, transfer into the
// result). For each tile index the renderer asks IsTileConcerned and, when it answers true, hands
// the locked tile to ProcessTile; a false result stops the image. Processors are owned by the
// renderer and never deleted through this interface.
#pragma once

#include <cstdint>

namespace Vantor {

class CTileAccess;
class IProgressNotifier;

class IBitmapTileProcessor {
public:
    // Changes the tile's pixels in place; false when the notifier asked to stop.
    virtual bool ProcessTile(CTileAccess& tile, IProgressNotifier* progress) = 0;
    virtual bool IsTileConcerned(int32_t tileIndex) = 0;
    virtual void Notify() = 0;

protected:
    ~IBitmapTileProcessor() = default;
};

} // namespace Vantor
