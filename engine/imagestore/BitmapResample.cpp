// Resampling through column and row position tables, and the bicubic tile filler that rescaling
// shares. The positions are worked out once; the tile loop samples and converts.
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/WholeBitmapPass.h"

#include <vector>

namespace Vantor {

namespace BitmapInternal {

void FillWithBicubicSamples(CMultiResolutionBitmap& result, CMultiResolutionBitmapView& view,
                            std::span<const double> columns, std::span<const double> rows,
                            std::span<const int32_t> tiles, IProgressNotifier* progress)
{
    const PixelConverter fromWorking = view.GetFromWorkingConverter();
    const int32_t bpp = result.GetBytesPerPixel();
    const double total = double(result.GetWidth()) * double(result.GetHeight());
    double done = 0;
    if (progress) progress->SetProgress(0);
    FillResultTiles(result, tiles, true, [&](CTileAccess& tile) {
        float working[4];
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            uint8_t* target = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            const double sy = rows[size_t(y)];
            for (int32_t x = tile.left; x < tile.right; ++x, target += bpp) {
                view.SampleBicubic(columns[size_t(x)], sy, working);
                fromWorking(working, target);
            }
            done += tile.width;
            if (progress) progress->SetProgress(done / total);
        }
        return true;
    });
}

std::vector<double> SpreadPositions(int32_t count, int32_t sourceCount)
{
    std::vector<double> positions(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) positions[size_t(i)] = double(i) * double(sourceCount - 1) / double(count - 1);
    return positions;
}

} // namespace BitmapInternal

namespace {

constexpr int32_t kMessageUnexpected = 10109;

} // namespace

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::Resample(CIntPoint size, std::span<const double> columns,
                                                                   std::span<const double> rows, int32_t flags,
                                                                   CError& errors, IProgressNotifier* progress)
{
    if ((!columns.empty() && columns.size() != size_t(std::max(size.x, 0))) ||
        (!rows.empty() && rows.size() != size_t(std::max(size.y, 0)))) {
        errors.AddError(kMessageUnexpected);
        return nullptr;
    }
    auto result = Create(size, m_kind, flags, m_store->GetManager(), errors);
    if (!result || size.x <= 1 || size.y <= 1) return result;
    const int32_t level = GetLevelForScale(std::min(double(size.x) / m_width, double(size.y) / m_height));
    auto view = CreateView(level, BitmapInternal::GetSamplingCacheSize(*this, level), 0);
    const double s = view->GetScale();

    std::vector<double> x = BitmapInternal::SpreadPositions(size.x, view->GetWidth());
    std::vector<double> y = BitmapInternal::SpreadPositions(size.y, view->GetHeight());
    for (size_t i = 0; i < columns.size(); ++i) x[i] = s * columns[i];
    for (size_t j = 0; j < rows.size(); ++j) y[j] = s * rows[j];

    const int32_t direction = GetNextTraversalDirection();
    BitmapInternal::FillWithBicubicSamples(*result, *view, x, y, BitmapInternal::GetSamplingOrder(*result, direction),
                                           progress);
    SetLastDirection(direction);
    result->SetLastDirection(direction);
    return result;
}

} // namespace Vantor
