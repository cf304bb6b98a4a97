// Rescaling from the pyramid level nearest the target scale: bicubic samples, or nearest pixels
// (also whenever the target has that level's size). The source position of every result column
// and row is worked out before the tile loop.
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/WholeBitmapPass.h"

#include <cstring>
#include <vector>

namespace Vantor {

namespace {

// The nearest source index of each of count positions spread over sourceCount, halves going up;
// 64-bit because i x (sourceCount - 1) passes 2^31 for large images.
std::vector<int32_t> NearestPositions(int32_t count, int32_t sourceCount)
{
    std::vector<int32_t> positions(static_cast<size_t>(count));
    const int64_t n = count - 1, m = sourceCount - 1;
    for (int64_t i = 0; i < count; ++i) positions[size_t(i)] = int32_t((i * m + n / 2) / n);
    return positions;
}

template <typename Pixel>
void CopyNearest(CMultiResolutionBitmap& result, CMultiResolutionBitmapView& view, const std::vector<int32_t>& columns,
                 const std::vector<int32_t>& rows, std::span<const int32_t> tiles, IProgressNotifier* progress)
{
    const double total = double(result.GetWidth()) * double(result.GetHeight());
    double done = 0;
    if (progress) progress->SetProgress(0);
    BitmapInternal::FillResultTiles(result, tiles, true, [&](CTileAccess& tile) {
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            uint8_t* target = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            const int32_t sy = rows[size_t(y)];
            for (int32_t x = tile.left; x < tile.right; ++x, target += sizeof(Pixel)) {
                const uint8_t* source = view.GetPixelAddressFast(CIntPoint(columns[size_t(x)], sy));
                if (source) std::memcpy(target, source, sizeof(Pixel));
            }
            done += tile.width;
            if (progress) progress->SetProgress(done / total);
        }
        return true;
    });
}

} // namespace

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::Rescale(CIntPoint size, int32_t mode, int32_t flags,
                                                                  CError& errors, IProgressNotifier* progress)
{
    auto result = Create(size, m_kind, flags, m_store->GetManager(), errors);
    if (!result || size.x <= 1 || size.y <= 1) return result;
    const int32_t level = GetLevelForScale(std::min(double(size.x) / m_width, double(size.y) / m_height));
    auto view = CreateView(level, BitmapInternal::GetSamplingCacheSize(*this, level), 0);
    const int32_t m = view->GetWidth(), o = view->GetHeight();
    const bool bicubic = mode == 1 && !(size.x == m && size.y == o);

    const int32_t direction = GetNextTraversalDirection();
    if (bicubic) {
        const std::vector<double> x = BitmapInternal::SpreadPositions(size.x, m);
        const std::vector<double> y = BitmapInternal::SpreadPositions(size.y, o);
        BitmapInternal::FillWithBicubicSamples(*result, *view, x, y,
                                               BitmapInternal::GetSamplingOrder(*result, direction), progress);
    } else {
        const std::vector<int32_t> x = NearestPositions(size.x, m), y = NearestPositions(size.y, o);
        const std::vector<int32_t> order = BitmapInternal::GetSamplingOrder(*result, direction);
        BitmapInternal::DispatchPixelSize(m_bytesPerPixel, [&](auto zero) {
            CopyNearest<decltype(zero)>(*result, *view, x, y, order, progress);
        });
    }
    SetLastDirection(direction);
    result->SetLastDirection(direction);
    return result;
}

} // namespace Vantor
