// Grey in place: every pixel of a colour bitmap through the grey kind of its depth and back, so the
// three colour channels become its grey; alpha stays.
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/WholeBitmapPass.h"

namespace Vantor {

void CMultiResolutionBitmap::MakeGrey(IProgressNotifier* progress)
{
    PixelKind grey;
    if (m_kind == kPixelRGBA8) grey = kPixelGrey8;
    else if (m_kind == kPixelRGBA16) grey = kPixelGrey16;
    else return;
    const PixelConverter toGrey = GetPixelConverter(m_kind, grey), back = GetPixelConverter(grey, m_kind);
    const size_t bpp = size_t(m_bytesPerPixel);
    const double total = double(m_width) * double(m_height);
    double done = 0;
    const int32_t direction = GetNextTraversalDirection();
    ClearPropagatedMarks(); // every tile changes, so the pyramid is folded afresh
    BitmapInternal::FillResultTiles(*this, direction, false, [&](CTileAccess& tile) {
        uint8_t temporary[8];
        for (int32_t y = tile.top; y < tile.bottom; ++y) {
            uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
            for (int32_t x = tile.left; x < tile.right; ++x, p += bpp) {
                toGrey(p, temporary);
                back(temporary, p);
            }
            done += tile.width;
            if (progress) progress->SetProgress(done / total);
        }
        return true;
    });
    SetLastDirection(direction);
}

} // namespace Vantor
