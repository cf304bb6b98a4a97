// Cropping and extending: result pixel (x, y) is source pixel (x - left, y - top); the rest of the
// result stays void. Rows are copied whole-run by whole-run, each run within one source tile.
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/WholeBitmapPass.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vantor {

namespace {

constexpr int32_t kMessageUnexpected = 10109;

int32_t ToSize(int64_t value)
{
    return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

} // namespace

namespace BitmapInternal {

void CopyWithMargins(CMultiResolutionBitmap& source, CMultiResolutionBitmap& result, CIntPoint offset,
                     int32_t direction, bool whole, IProgressNotifier* progress)
{
    auto view = source.CreateView(0, 4, 0);
    // The result's region that takes source pixels.
    const int64_t xBegin = std::max(offset.x, 0), yBegin = std::max(offset.y, 0);
    const int64_t xEnd = std::min<int64_t>(result.GetWidth(), int64_t(offset.x) + source.GetWidth());
    const int64_t yEnd = std::min<int64_t>(result.GetHeight(), int64_t(offset.y) + source.GetHeight());
    const size_t bpp = size_t(source.GetBytesPerPixel());
    const double total = double(source.GetWidth()) * double(source.GetHeight());
    double copied = 0;
    FillResultTiles(result, direction, whole, [&](CTileAccess& tile) {
        const int32_t x0 = int32_t(std::max<int64_t>(tile.left, xBegin)), x1 = int32_t(std::min<int64_t>(tile.right, xEnd));
        const int32_t y0 = int32_t(std::max<int64_t>(tile.top, yBegin)), y1 = int32_t(std::min<int64_t>(tile.bottom, yEnd));
        for (int32_t y = y0; y < y1 && x0 < x1; ++y) {
            uint8_t* target = tile.GetPixelAddressUnchecked(CIntPoint(x0, y));
            ForEachSourceRun(*view, y - offset.y, x0 - offset.x, x1 - offset.x,
                             [&](const uint8_t* pixels, int32_t count, int32_t at) {
                                 std::memcpy(target + size_t(at) * bpp, pixels, size_t(count) * bpp);
                             });
        }
        if (x0 < x1 && y0 < y1) copied += double(x1 - x0) * double(y1 - y0);
        if (progress) progress->SetProgress(copied / total);
        return true;
    });
}

} // namespace BitmapInternal

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::CropOrExtend(int32_t bottom, int32_t top, int32_t left,
                                                                       int32_t right, int32_t flags, CError& errors,
                                                                       IProgressNotifier* progress)
{
    const int64_t width = int64_t(m_width) + left + right, height = int64_t(m_height) + top + bottom;
    if (width <= 0 || height <= 0) {
        errors.AddError(kMessageUnexpected);
        return nullptr;
    }
    auto result = Create(CIntPoint(ToSize(width), ToSize(height)), m_kind, flags, m_store->GetManager(), errors);
    if (!result) return nullptr;
    const int32_t direction = GetNextTraversalDirection();
    // Without added margins every result pixel takes a source pixel.
    const bool whole = bottom <= 0 && top <= 0 && left <= 0 && right <= 0;
    BitmapInternal::CopyWithMargins(*this, *result, CIntPoint(left, top), direction, whole, progress);
    SetLastDirection(direction);
    result->SetLastDirection(direction);
    return result;
}

} // namespace Vantor
