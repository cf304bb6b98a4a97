#include "engine/bitmapio/LineTransfer.h"

#include "engine/bitmapio/LineConverters.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr int32_t kImageTypeNotSupported = 10095;
constexpr int32_t kBitsPerPixelNotSupported = 10106;
// Rows between two refreshes of the process's peak address-space record.
constexpr int32_t kStatisticsRows = 128;

} // namespace

CLineTransfer::CLineTransfer(CMultiResolutionBitmapView* view, CError* error, CIntPoint origin, CIntPoint size,
                             int32_t passes)
    : m_view(view),
      m_error(error),
      m_originX(origin.x),
      m_originY(origin.y),
      m_width(size.x),
      m_height(size.y),
      m_passes(passes),
      m_converted(size_t(view ? view->GetLevel().tileWidth : 0) * 8)
{
}

bool CLineTransfer::Refuse(int32_t message)
{
    if (!m_error) return false;
    if (message) m_error->AddError(message);
    else AddUnexpectedError(*m_error, "line outside the image");
    return false;
}

bool CLineTransfer::CheckColumns(const CLineFormat& format, size_t bytes, int32_t firstColumn, int32_t endColumn)
{
    if (!m_view || m_view->GetLevelNumber() != 0) return Refuse(0);
    const int32_t bits = GetLayoutBitsPerPixel(format.layout);
    if (bits == 0 || format.bitsPerPixel != bits) return Refuse(kBitsPerPixelNotSupported);
    if (firstColumn < 0 || firstColumn > endColumn || endColumn > format.width || endColumn > m_width ||
        int64_t(m_originX) + endColumn > m_view->GetWidth() || m_originX < 0)
        return Refuse(0);
    if ((uint64_t(endColumn - firstColumn) * uint64_t(bits) + 7) / 8 > bytes) return Refuse(0);
    return true;
}

bool CLineTransfer::CheckRow(int32_t y)
{
    if (y < m_originY || y >= int64_t(m_originY) + m_height || y >= m_view->GetHeight()) return Refuse(0);
    return true;
}

void CLineTransfer::FoldTiles(int32_t first, int32_t end)
{
    // By number: a finished tile the tile memory has written out meanwhile is not read back for it.
    CMultiResolutionBitmap& bitmap = *m_view->GetBitmap();
    for (int32_t index = first; index < end; ++index) bitmap.PropagateTile(0, index);
}

bool CLineTransfer::ReadLines(const CLineFormat& format, std::span<const uint8_t> line, int32_t row,
                              int32_t firstColumn, int32_t endColumn)
{
    if (!CheckColumns(format, line.size(), firstColumn, endColumn)) return false;
    if (row < 0 || row >= format.height) return Refuse(0);
    const int32_t y = m_originY + (format.bottomUp ? row : format.height - 1 - row);
    if (!CheckRow(y)) return false;
    CMultiResolutionBitmap& bitmap = *m_view->GetBitmap();
    const LineReader reader = GetLineReader(format.layout, bitmap.GetPixelKind());
    if (!reader) return Refuse(CanReadLayoutInto(format.layout, GetReadPixelKind(format.layout)) ? kImageTypeNotSupported
                                                                                                 : kBitsPerPixelNotSupported);

    if (row % kStatisticsRows == 0) Platform::GetAddressSpaceStatistics();
    if (row == 0 && firstColumn == 0) bitmap.SetLastDirection(format.bottomUp ? 3 : 2);

    const SLineReadContext context{m_palette, format.invert != 0};
    const uint32_t bits = uint32_t(format.bitsPerPixel);
    for (int32_t x = m_originX + firstColumn, end = m_originX + endColumn; x < end;) {
        CTileNode* tile = m_view->LockTileAt(CIntPoint(x, y));
        if (!tile) return Refuse(0);
        const int32_t segmentEnd = std::min(end, tile->right);
        const uint64_t bit = uint64_t(x - m_originX - firstColumn) * bits;
        reader(line.data() + bit / 8, uint32_t(bit % 8), tile->GetPixelAddressUnchecked(CIntPoint(x, y)), segmentEnd - x,
               context);
        tile->MarkDirty();
        x = segmentEnd;
    }

    // Fold each row of tiles once the lines have left it. The range is the whole width of the area
    // in the row's tile row, so lines read in runs of columns fold every tile they touched.
    if (!bitmap.KeepsPyramid() || endColumn != format.width) return true;
    const CBitmapLevel& level = m_view->GetLevel();
    const int32_t tileRow = y / level.tileHeight;
    const int32_t first = level.GetTileIndex(tileRow, m_originX / level.tileWidth);
    const int32_t last = level.GetTileIndex(tileRow, (m_originX + format.width - 1) / level.tileWidth);
    if (first == kNoTile || last == kNoTile) return true;
    const bool lastRow = row + 1 == format.height;
    if (first != m_pendingFirstTile || last + 1 != m_pendingEndTile || lastRow)
        FoldTiles(m_pendingFirstTile, m_pendingEndTile);
    m_pendingFirstTile = first;
    m_pendingEndTile = last + 1;
    if (lastRow) {
        // The last line may open a tile row of its own: it is complete now too.
        FoldTiles(m_pendingFirstTile, m_pendingEndTile);
        m_pendingFirstTile = m_pendingEndTile = 0;
    }
    return true;
}

bool CLineTransfer::WriteLines(const CLineFormat& format, std::span<uint8_t> buffer, int32_t row, int32_t firstColumn,
                               int32_t endColumn)
{
    if (!CheckColumns(format, buffer.size(), firstColumn, endColumn)) return false;
    const LineWriter writer = GetLineWriter(format.layout);
    if (!writer) return Refuse(kBitsPerPixelNotSupported);
    const int32_t y = m_originY + row;
    if (!CheckRow(y)) return false;

    const PixelKind kind = m_view->GetPixelKind();
    const PixelKind target = GetWritePixelKind(format.layout);
    const PixelConverter converter = kind == target ? nullptr : GetPixelConverter(kind, target);
    if (kind != target && !converter) return Refuse(kImageTypeNotSupported);
    const int32_t sourceBytes = m_view->GetBytesPerPixel();
    const int32_t targetBytes = GetBytesPerPixel(target);

    if (row % kStatisticsRows == 0) Platform::GetAddressSpaceStatistics();

    const uint32_t bits = uint32_t(format.bitsPerPixel);
    for (int32_t x = m_originX + firstColumn, end = m_originX + endColumn; x < end;) {
        CTileNode* tile = m_view->LockTileAt(CIntPoint(x, y));
        if (!tile) return Refuse(0);
        const int32_t count = std::min(end, tile->right) - x;
        const uint8_t* pixels = tile->GetPixelAddressUnchecked(CIntPoint(x, y));
        if (converter) {
            uint8_t* out = m_converted.data();
            for (int32_t i = 0; i < count; ++i, pixels += sourceBytes, out += targetBytes) converter(pixels, out);
            pixels = m_converted.data();
        }
        const uint64_t bit = uint64_t(x - m_originX - firstColumn) * bits;
        writer(pixels, buffer.data() + bit / 8, uint32_t(bit % 8), count, format.invert != 0);
        x += count;
    }
    return true;
}

} // namespace Vantor::BitmapIOInternal
