// The seam blend's tile step: the records applied to the alpha of one locked tile, typed per
// alpha size, with the pair of each row or column turned into runs before the pixel loops.
#include "engine/render/seams/Blend.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/render/seams/BlendAlpha.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

struct CClip {
    int32_t x0, y0, x1, y1;
};

// Bounds of a run of pixels: value clamped into [low, high].
int32_t Bound(int64_t value, int32_t low, int32_t high)
{
    return int32_t(std::clamp<int64_t>(value, low, std::max(low, high)));
}

// Runs along a row (step = bytes per pixel) or a column (step = bytes per tile row) of alphas:
// `first` is the alpha of the pixel at level coordinate `base`, the run covers [from, to).
template <class T>
void SetRunToMinimum(uint8_t* first, ptrdiff_t step, int32_t base, int32_t from, int32_t to)
{
    uint8_t* alpha = first + ptrdiff_t(from - base) * step;
    for (int32_t i = from; i < to; ++i, alpha += step) SetAlphaToMinimum(*reinterpret_cast<T*>(alpha));
}

// Pixel i of the run gets the factor (i - zero) / span, or (zero - i) / span when falling.
template <class T>
void ScaleRun(uint8_t* first, ptrdiff_t step, int32_t base, int32_t from, int32_t to, int64_t zero, int64_t span,
              bool falling)
{
    const double divisor = double(span);
    uint8_t* alpha = first + ptrdiff_t(from - base) * step;
    for (int32_t i = from; i < to; ++i, alpha += step) {
        const double distance = falling ? double(zero - i) : double(i - zero);
        ScaleAlpha(*reinterpret_cast<T*>(alpha), distance / divisor);
    }
}

// Kinds 2 and 3, pair (a, b) per row: columns up to a (a itself only when a < b) get the minimum,
// columns between are scaled by (x - a) / (b - a), columns from b on are unchanged; nothing at
// all when b < a.
template <class T>
void ApplyToRows(const CSeamRecord& record, const CTileAccess& tile, int32_t alphaOffset, const CClip& clip)
{
    const ptrdiff_t step = tile.bytesPerPixel;
    const int32_t y0 = std::max(clip.y0, record.rowStart);
    const int32_t y1 = std::min({clip.y1, record.rowEnd, int32_t(record.pairs.size()) + record.rowStart});
    for (int32_t y = y0; y < y1; ++y) {
        const CSeamPair pair = record.pairs[size_t(y - record.rowStart)];
        const int64_t a = pair.first;
        const int64_t b = pair.second;
        if (b < a) continue;
        uint8_t* first = tile.GetPixelAddressUnchecked(CIntPoint(clip.x0, y)) + alphaOffset;
        const int32_t minimumEnd = Bound(a < b ? a + 1 : a, clip.x0, clip.x1);
        SetRunToMinimum<T>(first, step, clip.x0, clip.x0, minimumEnd);
        ScaleRun<T>(first, step, clip.x0, Bound(a + 1, clip.x0, clip.x1), Bound(b, clip.x0, clip.x1), a, b - a, false);
    }
}

// Kinds 0 and 1, pair (a, b) per column. a <= b fades in toward larger y: rows before a get the
// minimum, rows a <= y < b are scaled by (y - a) / (b - a). a > b fades out: rows b <= y < a are
// scaled by (a - y) / (a - b), rows from a on get the minimum.
template <class T>
void ApplyToColumns(const CSeamRecord& record, const CTileAccess& tile, int32_t alphaOffset, const CClip& clip)
{
    const ptrdiff_t step = ptrdiff_t(tile.rowLength) * tile.bytesPerPixel;
    const int32_t x0 = std::max(clip.x0, record.columnStart);
    const int32_t x1 = std::min({clip.x1, record.columnEnd, int32_t(record.pairs.size()) + record.columnStart});
    for (int32_t x = x0; x < x1; ++x) {
        const CSeamPair pair = record.pairs[size_t(x - record.columnStart)];
        const int64_t a = pair.first;
        const int64_t b = pair.second;
        uint8_t* first = tile.GetPixelAddressUnchecked(CIntPoint(x, clip.y0)) + alphaOffset;
        const int32_t y0 = clip.y0;
        if (a <= b) {
            SetRunToMinimum<T>(first, step, y0, y0, Bound(a, y0, clip.y1));
            ScaleRun<T>(first, step, y0, Bound(a, y0, clip.y1), Bound(b, y0, clip.y1), a, b - a, false);
        } else {
            ScaleRun<T>(first, step, y0, Bound(b, y0, clip.y1), Bound(a, y0, clip.y1), a, a - b, true);
            SetRunToMinimum<T>(first, step, y0, Bound(a, y0, clip.y1), clip.y1);
        }
    }
}

template <class T>
void ApplyRecordTyped(const CSeamRecord& record, const CTileAccess& tile, int32_t alphaOffset, const CClip& clip)
{
    if (record.HasRowPairs())
        ApplyToRows<T>(record, tile, alphaOffset, clip);
    else
        ApplyToColumns<T>(record, tile, alphaOffset, clip);
}

void ApplyRecord(const CSeamRecord& record, CTileAccess& tile, const CClip& clip)
{
    const int32_t alphaOffset = GetAlphaOffset(tile.kind);
    if (tile.kind == kPixelGrey8 || tile.kind == kPixelRGBA8)
        ApplyRecordTyped<uint8_t>(record, tile, alphaOffset, clip);
    else if (tile.kind == kPixelGrey16 || tile.kind == kPixelRGBA16)
        ApplyRecordTyped<uint16_t>(record, tile, alphaOffset, clip);
    tile.MarkDirty();
}

} // namespace

bool CBlend::ClipToArea(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const
{
    x0 = std::max(x0, int32_t(m_area.left));
    y0 = std::max(y0, int32_t(m_area.top));
    x1 = std::min(x1, int32_t(m_area.right));
    y1 = std::min(y1, int32_t(m_area.bottom));
    return x0 < x1 && y0 < y1;
}

bool CBlend::ProcessTile(CTileAccess& tile, IProgressNotifier* progress)
{
    CClip clip{tile.left, tile.top, tile.right, tile.bottom};
    if (!tile.data || !ClipToArea(clip.x0, clip.y0, clip.x1, clip.y1)) return true;
    const size_t n = m_records.size();
    for (size_t i = 0; i < n; ++i) {
        ApplyRecord(m_records[i], tile, clip);
        if (progress && !progress->SetProgress(double(i) / double(n))) return false;
    }
    return true;
}

bool CBlend::IsTileConcerned(int32_t index) const
{
    CIntPoint topLeft, bottomRight;
    if (m_level.GetTileBoundsOf(index, topLeft, bottomRight) == kNoTile) return false;
    return ClipToArea(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

} // namespace Vantor
