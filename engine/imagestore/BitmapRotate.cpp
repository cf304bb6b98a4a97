// Turns by multiples of 90 degrees. The target is walked in bands of tiles from the corner where
// the source's direction, turned with the picture, starts; each target tile is split where its
// source crosses a source tile boundary, and each block is copied with pointer steps inside its one
// source tile.
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/WholeBitmapPass.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vantor {

namespace {

// Target (x', y') takes source (ax x' + bx y' + cx, ay x' + by y' + cy).
struct STurn {
    int32_t ax, bx, cx;
    int32_t ay, by, cy;
};

STurn MakeTurn(int32_t angle, int32_t width, int32_t height)
{
    switch (angle) {
    case 90: return {0, 1, 0, -1, 0, height - 1};           // (y', H - 1 - x')
    case 180: return {-1, 0, width - 1, 0, -1, height - 1}; // (W - 1 - x', H - 1 - y')
    default: return {0, -1, width - 1, 1, 0, 0};            // 270: (W - 1 - y', x')
    }
}

// The traversal direction of the target for a source direction d, turned with the picture: the
// table is read at the angle 360 - r.
int32_t TurnDirection(int32_t angle, int32_t d)
{
    static constexpr int32_t kTable[3][4] = {{3, 2, 0, 1}, {1, 0, 3, 2}, {2, 3, 1, 0}}; // 90, 180, 270
    const int32_t row = (360 - angle) / 90 - 1;
    return d >= 0 && d < 4 ? kTable[row][d] : d;
}

// The pieces of [a, b) over which u = sign x + c stays in one tile of the size; at most maxPieces.
int32_t SplitRange(int32_t a, int32_t b, int32_t sign, int32_t c, int32_t tileSize, int32_t (&ends)[8])
{
    int32_t n = 0;
    for (int32_t x = a; x < b && n < 8;) {
        const int32_t u = sign * x + c, inTile = u % tileSize;
        const int32_t end = std::min(b, x + (sign > 0 ? tileSize - inTile : inTile + 1));
        ends[n++] = end;
        x = end;
    }
    return n;
}

// Whether each target tile of the size along an axis takes its source u = sign x + c from one source
// tile of tileSize.
bool IsAligned(int32_t sign, int32_t c, int32_t tileSize, int32_t targetTileSize)
{
    if (targetTileSize != tileSize) return false;
    return (sign > 0 ? c : c + 1) % tileSize == 0;
}

// Copies the target block [x0, x1) x [y0, y1), whose source lies in one source tile.
template <typename Pixel>
void CopyRotatedBlock(const STurn& turn, CTileAccess& target, CMultiResolutionBitmapView& source, int32_t x0,
                      int32_t x1, int32_t y0, int32_t y1)
{
    const CIntPoint first(turn.ax * x0 + turn.bx * y0 + turn.cx, turn.ay * x0 + turn.by * y0 + turn.cy);
    const CTileNode* node = source.LockTileAt(first, true);
    if (!node) return;
    const ptrdiff_t stepX = (ptrdiff_t(turn.ax) + ptrdiff_t(turn.ay) * node->rowLength) * ptrdiff_t(sizeof(Pixel));
    const ptrdiff_t stepY = (ptrdiff_t(turn.bx) + ptrdiff_t(turn.by) * node->rowLength) * ptrdiff_t(sizeof(Pixel));
    const uint8_t* rowStart = node->GetPixelAddressUnchecked(first);
    for (int32_t y = y0; y < y1; ++y, rowStart += stepY) {
        uint8_t* out = target.GetPixelAddressUnchecked(CIntPoint(x0, y));
        const uint8_t* in = rowStart;
        for (int32_t x = x0; x < x1; ++x, in += stepX, out += sizeof(Pixel)) std::memcpy(out, in, sizeof(Pixel));
    }
}

} // namespace

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::Rotate(int32_t angle, int32_t flags, CError& errors,
                                                                 IProgressNotifier* progress)
{
    const int32_t r = (angle + 360) % 360;
    if (r == 0) return CropOrExtend(0, 0, 0, 0, flags, errors, progress);
    if (r != 90 && r != 180 && r != 270) return nullptr;
    const CIntPoint size = r == 180 ? CIntPoint(m_width, m_height) : CIntPoint(m_height, m_width);
    auto result = Create(size, m_kind, flags, m_store->GetManager(), errors);
    if (!result || !RotateInto(*result, r, progress)) return nullptr;
    return result;
}

bool CMultiResolutionBitmap::RotateInto(CMultiResolutionBitmap& target, int32_t angle, IProgressNotifier* progress)
{
    if (angle != 90 && angle != 180 && angle != 270) return false;
    const CIntPoint size = angle == 180 ? CIntPoint(m_width, m_height) : CIntPoint(m_height, m_width);
    if (target.GetWidth() != size.x || target.GetHeight() != size.y || target.GetPixelKind() != m_kind) return false;
    if (progress && !progress->SetProgress(0)) return false;

    const int32_t d = GetNextTraversalDirection(), t = TurnDirection(angle, d);
    const STurn turn = MakeTurn(angle, m_width, m_height);
    auto source = CreateView(0, 4, 0);
    // Which source axis (and tile size) each target axis drives.
    const bool swapped = angle != 180;
    const int32_t xTile = swapped ? m_tileHeight : m_tileWidth, yTile = swapped ? m_tileWidth : m_tileHeight;
    const int32_t xSign = swapped ? turn.ay : turn.ax, xConstant = swapped ? turn.cy : turn.cx;
    const int32_t ySign = swapped ? turn.bx : turn.by, yConstant = swapped ? turn.cx : turn.cy;
    const double total = double(size.x) * double(size.y);
    double done = 0;

    // Bands of target tiles whose source lies in one band of source tiles are walked one after the
    // other, so each source tile is read once; the bands start at the corner the direction gives.
    const CIntPoint targetTile = target.GetTileSize();
    const bool rowsAligned = IsAligned(ySign, yConstant, yTile, targetTile.y);
    const bool columnsAligned = IsAligned(xSign, xConstant, xTile, targetTile.x);
    const bool byRows = rowsAligned == columnsAligned ? (t == 3 || t == 2) : rowsAligned;
    const std::vector<int32_t> order = BitmapInternal::GetTilesInBands(target, t, byRows);

    const bool finished = BitmapInternal::FillResultTiles(target, order, true, [&](CTileAccess& tile) {
        int32_t xEnds[8], yEnds[8];
        const int32_t xPieces = SplitRange(tile.left, tile.right, xSign, xConstant, xTile, xEnds);
        const int32_t yPieces = SplitRange(tile.top, tile.bottom, ySign, yConstant, yTile, yEnds);
        BitmapInternal::DispatchPixelSize(m_bytesPerPixel, [&](auto zero) {
            for (int32_t j = 0, y0 = tile.top; j < yPieces; y0 = yEnds[j++])
                for (int32_t i = 0, x0 = tile.left; i < xPieces; x0 = xEnds[i++])
                    CopyRotatedBlock<decltype(zero)>(turn, tile, *source, x0, xEnds[i], y0, yEnds[j]);
        });
        done += double(tile.width) * double(tile.height);
        return !progress || progress->SetProgress(done / total);
    });
    if (!finished) return false;
    SetLastDirection(d);
    target.SetLastDirection(t);
    return true;
}

} // namespace Vantor
