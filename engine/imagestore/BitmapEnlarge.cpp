// Enlarging a composite that keeps growing: in place, within the grid of tiles of a bitmap with
// slack, or by a copy onto a grid with slack around the pixels.
#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/TileHelpers.h"
#include "engine/imagestore/WholeBitmapPass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vantor {

namespace {

constexpr int32_t kMessageUnexpected = 10109;

// Tiles of slack on each side of an axis of the size: at least one, and an eighth of the size.
int32_t SlackTiles(int32_t size, int32_t tile)
{
    return std::max(1, (size / 8 + tile - 1) / tile);
}

} // namespace

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::CreateWithSlack(CIntPoint size, PixelKind kind,
                                                                          CTileMemoryManager* manager, CError& errors)
{
    if (!CheckSizeLimits(size, errors)) return nullptr;
    CSmartPtr<CTileMemoryManager> defaultManager;
    if (!manager) manager = defaultManager = GetDefaultTileMemoryManager();
    const CIntPoint tile = GetDefaultTileSize(kind);
    if (!manager || tile.x <= 0) {
        AddUnexpectedErrorIfNone(errors, "CreateWithSlack");
        return nullptr;
    }
    // The pixels end where the cells of their last tiles do: the spare part of those lies before them.
    const int32_t across = std::max(1, (size.x + tile.x - 1) / tile.x);
    const int32_t down = std::max(1, (size.y + tile.y - 1) / tile.y);
    const int32_t slackX = SlackTiles(size.x, tile.x), slackY = SlackTiles(size.y, tile.y);
    const CIntPoint grid(across + 2 * slackX, down + 2 * slackY);
    const CIntPoint position((slackX + across) * tile.x - size.x, (slackY + down) * tile.y - size.y);
    auto bitmap = MakeCounted<CMultiResolutionBitmap>(size, kind, kLevel0Only, manager, grid, position);
    if (!bitmap->AllocateScratchFiles(errors)) return nullptr;
    bitmap->FillVoid();
    return bitmap;
}

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::Enlarge(int32_t bottom, int32_t top, int32_t left,
                                                                  int32_t right, CError& errors)
{
    if (bottom < 0 || top < 0 || left < 0 || right < 0) {
        errors.AddError(kMessageUnexpected);
        return nullptr;
    }
    if (KeepsPyramid() || !HasSlack()) return CropOrExtend(bottom, top, left, right, m_flags, errors, nullptr);
    const int64_t width = int64_t(m_width) + left + right, height = int64_t(m_height) + top + bottom;
    if (width <= 0 || height <= 0) {
        errors.AddError(kMessageUnexpected);
        return nullptr;
    }
    if (width > INT32_MAX || height > INT32_MAX) {
        CheckSizeLimits(CIntPoint(-1, -1), errors);
        return nullptr;
    }
    const CIntPoint size{int32_t(width), int32_t(height)};
    if (!CheckSizeLimits(size, errors)) return nullptr;
    // As the copy does: this bitmap and the result end with the direction of the pass.
    const int32_t direction = GetNextTraversalDirection();
    // The caller's reference is the only one: nobody sees the bitmap change.
    if (GetRefCount() == 1 && GrowInPlace(bottom, top, left, right)) {
        SetLastDirection(direction);
        return CSmartPtr<CMultiResolutionBitmap>(this);
    }

    auto result = CreateWithSlack(size, m_kind, m_store->GetManager(), errors);
    if (!result) return nullptr;
    BitmapInternal::CopyWithMargins(*this, *result, CIntPoint(left, top), direction, false, nullptr);
    SetLastDirection(direction);
    result->SetLastDirection(direction);
    return result;
}

bool CMultiResolutionBitmap::GrowInPlace(int32_t bottom, int32_t top, int32_t left, int32_t right)
{
    if (!HasSlack() || left > m_gridX || top > m_gridY) return false;
    if (int64_t(m_gridX) + m_width + right > int64_t(m_gridAcross) * m_tileWidth ||
        int64_t(m_gridY) + m_height + bottom > int64_t(m_gridDown) * m_tileHeight)
        return false;
    // Room in the scratch files for the tiles of the grown window, which are all that are written.
    const CIntPoint tiles =
        GetWindowTiles(m_gridX - left, m_gridY - top, m_width + left + right, m_height + top + bottom);
    CError notReserved; // the copy reports its own
    if (!m_store->AllocateFiles(notReserved, uint32_t(tiles.x) * uint32_t(tiles.y))) return false;

    const CIntPoint begin(left, top), end(left + m_width, top + m_height);
    m_gridX -= left;
    m_gridY -= top;
    m_width += left + right;
    m_height += top + bottom;
    PlaceInGrid();
    // The margins: above, below, then left and right of the former pixels.
    MakeAreaVoid(CIntPoint(0, 0), CIntPoint(m_width, begin.y));
    MakeAreaVoid(CIntPoint(0, end.y), CIntPoint(m_width, m_height));
    MakeAreaVoid(CIntPoint(0, begin.y), CIntPoint(begin.x, end.y));
    MakeAreaVoid(CIntPoint(end.x, begin.y), CIntPoint(m_width, end.y));
    return true;
}

void CMultiResolutionBitmap::MakeAreaVoid(CIntPoint topLeft, CIntPoint bottomRight)
{
    if (topLeft.x >= bottomRight.x || topLeft.y >= bottomRight.y) return;
    const CLevel& level = m_levels[0];
    const size_t bpp = size_t(m_bytesPerPixel);
    std::vector<uint8_t> voidRow(size_t(m_tileWidth) * bpp);
    FillWithVoidPixels(voidRow.data(), m_kind, voidRow.size());
    const CIntPoint first((topLeft.x + level.originX) / m_tileWidth, (topLeft.y + level.originY) / m_tileHeight);
    const CIntPoint last((bottomRight.x - 1 + level.originX) / m_tileWidth,
                         (bottomRight.y - 1 + level.originY) / m_tileHeight);
    CTileAccess tile;
    for (int32_t row = first.y; row <= last.y; ++row)
        for (int32_t column = first.x; column <= last.x; ++column) {
            const int32_t index = level.GetTileIndex(row, column);
            if (index == kNoTile || !LockTile(index, tile, true)) continue;
            const int32_t x0 = std::max(tile.left, topLeft.x), x1 = std::min(tile.right, bottomRight.x);
            const int32_t y0 = std::max(tile.top, topLeft.y), y1 = std::min(tile.bottom, bottomRight.y);
            const size_t bytes = size_t(std::max(x1 - x0, 0)) * bpp;
            bool changed = false;
            for (int32_t y = y0; y < y1 && bytes > 0; ++y) {
                uint8_t* pixels = tile.GetPixelAddressUnchecked(CIntPoint(x0, y));
                if (std::memcmp(pixels, voidRow.data(), bytes) == 0) continue;
                std::memcpy(pixels, voidRow.data(), bytes);
                changed = true;
            }
            if (changed) tile.MarkDirty();
            // Its valid pixels are others now.
            ForgetVoidMap(GetStoredTile(index));
        }
}

} // namespace Vantor
