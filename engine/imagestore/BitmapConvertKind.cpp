// Change of pixel kind: every pixel through the one converter of the pair, row run by row run.
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/imagestore/WholeBitmapPass.h"

namespace Vantor {

CSmartPtr<CMultiResolutionBitmap> CMultiResolutionBitmap::ConvertPixelKind(PixelKind kind, int32_t flags, CError& errors,
                                                                           IProgressNotifier* progress)
{
    auto result = Create(CIntPoint(m_width, m_height), kind, flags, m_store->GetManager(), errors);
    if (!result) return nullptr;
    const PixelConverter convert = GetPixelConverter(m_kind, kind);
    if (!convert) {
        AddUnexpectedError(errors, "no converter between the pixel kinds");
        return nullptr;
    }
    auto source = CreateView(0, 4, 0);
    const double share = result->KeepsPyramid() && result->GetLevelCount() >= 2 ? 0.7 : 1.0;
    CFractionalProgressNotifier notifier(progress, 0.0, share);
    const size_t sourceBytes = size_t(m_bytesPerPixel), targetBytes = size_t(result->GetBytesPerPixel());
    const double total = double(m_width) * double(m_height);
    double done = 0;
    const int32_t direction = GetNextTraversalDirection();
    BitmapInternal::FillResultTiles(*result, direction, true, [&](CTileAccess& tile) {
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            uint8_t* target = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            BitmapInternal::ForEachSourceRun(*source, y, tile.left, tile.right,
                                             [&](const uint8_t* pixels, int32_t count, int32_t offset) {
                                                 uint8_t* out = target + size_t(offset) * targetBytes;
                                                 for (int32_t i = 0; i < count; ++i, pixels += sourceBytes, out += targetBytes)
                                                     convert(pixels, out);
                                             });
            done += tile.width;
            if (progress) notifier.SetProgress(done / total);
        }
        return true;
    });
    SetLastDirection(direction);
    result->SetLastDirection(direction);
    return result;
}

} // namespace Vantor
