// Pixel luminance and the smoothed luminance of a view.
#include "engine/alignment/PixelLuminance.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

namespace Vantor {

using namespace AlignmentInternal;

namespace {

// Weighted 3 by 3 mean of the luminance around p, or -1 when the centre pixel is absent or void.
// The pixel kind is a template parameter, so it is chosen once and not for each of the nine reads.
template <PixelKind Kind>
int32_t SmoothedLuminance16(CMultiResolutionBitmapView& view, CIntPoint p)
{
    const uint8_t* centre = view.GetPixelAddressFast(p);
    if (!centre || IsVoid<Kind>(centre)) return -1;
    const int32_t c = PixelLuminance16<Kind>(centre);
    // An absent or void neighbour counts as the centre's luminance, so borders and holes do not
    // pull the mean towards zero.
    const auto luminance = [c](const uint8_t* q) { return q && !IsVoid<Kind>(q) ? PixelLuminance16<Kind>(q) : c; };

    int32_t l[3][3]; // [dy + 1][dx + 1]
    const CTileNode* head = view.GetHead();
    // With both opposite corners in the head tile, neighbours are reached by offsets from the
    // centre's address. This relies on head being the tile that holds the centre, hence it is read
    // after the centre is fetched.
    if (head && head->Contains(CIntPoint(p.x - 1, p.y - 1)) && head->Contains(CIntPoint(p.x + 1, p.y + 1))) {
        const ptrdiff_t pixelBytes = head->bytesPerPixel;
        const ptrdiff_t stride = ptrdiff_t(head->rowLength) * pixelBytes;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) l[dy + 1][dx + 1] = luminance(centre + dy * stride + dx * pixelBytes);
    } else {
        // The neighbourhood may cross tiles, so each pixel is looked up by its own coordinates.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                l[dy + 1][dx + 1] = luminance(view.GetPixelAddressFast(CIntPoint(p.x + dx, p.y + dy)));
    }
    // (corners + 2 edges + 4 centre) / 16 is exact in integers; + 8 rounds half up.
    const int32_t corners = l[0][0] + l[0][2] + l[2][0] + l[2][2];
    const int32_t edges = l[0][1] + l[1][0] + l[1][2] + l[2][1];
    // A centre of 10 among zeros gives (40 + 8) >> 4 = 3, from 2.5.
    return (corners + 2 * edges + 4 * l[1][1] + 8) >> 4;
}

} // namespace

// An unknown kind yields 0 here, whereas GetSmoothedLuminance16 answers -1.
int32_t GetPixelLuminance16(const uint8_t* pixel, PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return PixelLuminance16<kPixelGrey8>(pixel);
    case kPixelRGBA8: return PixelLuminance16<kPixelRGBA8>(pixel);
    case kPixelGrey16: return PixelLuminance16<kPixelGrey16>(pixel);
    case kPixelRGBA16: return PixelLuminance16<kPixelRGBA16>(pixel);
    default: return 0;
    }
}

int32_t GetSmoothedLuminance16(CMultiResolutionBitmapView& view, CIntPoint point)
{
    switch (view.GetPixelKind()) {
    case kPixelGrey8: return SmoothedLuminance16<kPixelGrey8>(view, point);
    case kPixelRGBA8: return SmoothedLuminance16<kPixelRGBA8>(view, point);
    case kPixelGrey16: return SmoothedLuminance16<kPixelGrey16>(view, point);
    case kPixelRGBA16: return SmoothedLuminance16<kPixelRGBA16>(view, point);
    default: return -1;
    }
}

} // namespace Vantor
