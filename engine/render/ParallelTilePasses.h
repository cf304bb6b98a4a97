// RunTilePassesInParallel: the per-image passes of the rendering (colour correction, seam blend,
// transfer into the result) over the level-0 tiles of a warped bitmap on the worker threads
// (ParallelFor.h). Each tile is locked by one thread, corrected, cut and composited; its source
// pixels land on target pixels of their own, so the result is the same whatever the number of
// threads and the order the tiles finish in. The processors' ProcessTile must be callable from
// several threads at once (the correction and the blend only read their own state); the
// transfer is set up and gets its views here, on the calling thread.
//
// Progress: the fraction of the bitmap's pixels done, reported from the calling thread between
// its tiles; a stop lets the tiles under way finish and starts no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vantor {

class CMultiResolutionBitmap;
class CTransferWarpedImageByTile;
class IBitmapTileProcessor;
class IProgressNotifier;

// tiles: level-0 tile numbers in the order to hand them out. correcting and cutting may be null.
// False when the notifier asked to stop or the transfer could not make its views.
bool RunTilePassesInParallel(CMultiResolutionBitmap& bitmap, const std::vector<int32_t>& tiles,
                             IBitmapTileProcessor* correcting, IBitmapTileProcessor* cutting,
                             CTransferWarpedImageByTile& transfer, IProgressNotifier* progress);

} // namespace Vantor
