// RunTilePassesInParallel: the per-image passes of the rendering (colour correction, seam blend,
// transfer into the result) over the level-0 tiles of a warped bitmap on the worker threads
// (ParallelFor.h). Each tile is locked by one thread, corrected, cut and composited; its source
// pixels land on target pixels of their own, so the result is the same whatever the number of
// threads and the order the tiles finish in. The processors' ProcessTile must be callable from
// several threads at once (the correction and the blend only read their own state); the
// transfer gets its views here, on the calling thread.
//
// Each thread holds a source tile and the tiles its view caches on the target: the threads are
// as many as half the tile memory's budget keeps in memory that way.
//
// Progress: the fraction of the bitmap's pixels done, reported from the calling thread between
// its tiles; a stop lets the tiles under way finish and starts no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vantor {

class CMultiResolutionBitmap;
class CTileMemoryManager;
class CTransferWarpedImageByTile;
class IBitmapTileProcessor;
class IProgressNotifier;

// The threads that many tiles would get with that tile memory (null: the default one).
size_t GetTilePassThreadCount(size_t tiles, CTileMemoryManager* memory);

// tiles: level-0 tile numbers in the order to hand them out, over lanes threads
// (GetTilePassThreadCount). correcting and cutting may be null.
// False when the notifier asked to stop or the transfer could not make its views.
bool RunTilePassesInParallel(CMultiResolutionBitmap& bitmap, const std::vector<int32_t>& tiles,
                             IBitmapTileProcessor* correcting, IBitmapTileProcessor* cutting,
                             CTransferWarpedImageByTile& transfer, size_t lanes,
                             IProgressNotifier* progress);

} // namespace Vantor
