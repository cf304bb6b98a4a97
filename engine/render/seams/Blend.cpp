// The blend area on the tile grid.
#include "engine/render/seams/Blend.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

int64_t FloorDivide(int64_t value, int64_t divisor)
{
    const int64_t q = value / divisor;
    return q * divisor > value ? q - 1 : q;
}

// The inclusive pixel rectangle widened to whole tiles, as a rectangle with exclusive right and
// bottom: a right or bottom pixel that starts a tile brings that tile in.
CDoubleRect SnapToTiles(const CDoubleRect& r, const CBitmapLevel& level)
{
    const int64_t w = std::max(level.tileWidth, 1);
    const int64_t h = std::max(level.tileHeight, 1);
    auto trunc = [](double v) { return int64_t(std::trunc(v)); };
    return {double(FloorDivide(trunc(r.left), w) * w), double(FloorDivide(trunc(r.top), h) * h),
            double(FloorDivide(trunc(r.right) + w, w) * w), double(FloorDivide(trunc(r.bottom) + h, h) * h)};
}

} // namespace

void CBlend::SetRecords(std::vector<CSeamRecord> records, const CBitmapLevel& level)
{
    m_records = std::move(records);
    m_level = level;
    m_area = {};
    for (size_t i = 0; i < m_records.size(); ++i) {
        const CDoubleRect snapped = SnapToTiles(m_records[i].affectedRect, level);
        m_area = i == 0 ? snapped : m_area.Union(snapped);
    }
}

} // namespace Vantor
