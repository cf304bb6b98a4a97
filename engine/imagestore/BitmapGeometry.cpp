// The geometry of a tiled bitmap: its tile size, its level table and the bytes of a tile.
#include "engine/foundation/files/File.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileHelpers.h"

#include <algorithm>

namespace Vantor {

namespace {

int32_t RoundUpTo4(int32_t size)
{
    const int32_t rounded = int32_t((int64_t(std::max(size, 0)) + 3) & ~int64_t(3));
    return rounded < 4 ? 1 : rounded;
}

int32_t CeilDiv(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) + b - 1) / b);
}

} // namespace

CIntPoint CMultiResolutionBitmap::ChooseTileSize(PixelKind kind, int32_t width, int32_t height)
{
    const int64_t edge = GetDefaultTileEdge(kind);
    const int32_t w = RoundUpTo4(width), h = RoundUpTo4(height);
    if (int64_t(w) * h <= edge * edge) return {w, h};
    return {int32_t(edge), int32_t(edge)};
}

std::vector<CMultiResolutionBitmap::CLevel> CMultiResolutionBitmap::BuildLevelTable(CIntPoint tileSize, int32_t width,
                                                                                    int32_t height)
{
    std::vector<CLevel> levels;
    if (tileSize.x <= 0 || tileSize.y <= 0) return levels;
    int32_t end = 0;
    for (int64_t d = 1;; d *= 2) {
        CLevel level;
        level.tileWidth = tileSize.x;
        level.tileHeight = tileSize.y;
        level.width = int32_t(std::max<int64_t>(1, (std::max(width, 0) + d / 2) / d));
        level.height = int32_t(std::max<int64_t>(1, (std::max(height, 0) + d / 2) / d));
        level.tilesAcross = std::max(1, CeilDiv(level.width, tileSize.x));
        level.tilesDown = std::max(1, CeilDiv(level.height, tileSize.y));
        level.firstTile = end;
        level.endTile = end = level.firstTile + level.tilesAcross * level.tilesDown;
        levels.push_back(level);
        if (tileSize.x >= level.width && tileSize.y >= level.height) break;
    }
    return levels;
}

uint32_t CMultiResolutionBitmap::GetTileBytes(CIntPoint tileSize, PixelKind kind)
{
    static const uint64_t page = GetSystemPageSize();
    const uint64_t bytes = uint64_t(std::max(tileSize.x, 0)) * uint64_t(std::max(tileSize.y, 0)) * Vantor::GetBytesPerPixel(kind);
    return uint32_t((bytes + page - 1) / page * page);
}

int32_t CMultiResolutionBitmap::GetLevelOfTile(int32_t index) const
{
    for (size_t n = 0; n < m_levels.size(); ++n)
        if (index >= 0 && index < m_levels[n].endTile) return int32_t(n);
    return -1;
}

int32_t CMultiResolutionBitmap::GetLevelForScale(double scale) const
{
    if (!KeepsPyramid() || m_levels.empty()) return 0;
    const int32_t last = GetLevelCount() - 1;
    double bound = 0.5;
    for (int32_t n = 0; n < last; ++n, bound /= 2)
        if (scale > bound) return n;
    return last;
}

int32_t CMultiResolutionBitmap::GetNextTraversalDirection() const
{
    switch (m_lastDirection) {
    case 1: return 0;
    case 0: return 1;
    case 2: return 3;
    default: return 2;
    }
}

CTileTraversalOrder CMultiResolutionBitmap::GetTraversalOrder(int32_t level, int32_t direction) const
{
    if (level < 0 || level >= GetLevelCount()) return CTileTraversalOrder(direction, CLevel()); // no tiles
    return CTileTraversalOrder(direction, m_levels[size_t(level)]);
}

} // namespace Vantor
