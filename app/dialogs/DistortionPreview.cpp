/*
 * Draws a small preview of a picture with a lens's distortion, centre shift and, for a fisheye,
 * projection applied. Two functions size the reduced source and the preview bitmap. The map's
 * constructor sends a few border points forward through the lens to find the scale and origin that
 * fit the result into the preview. Rendering then goes the other way: MapToSource finds the source
 * point for a preview pixel, so the result has no holes, and pixels without a source point get the
 * background.
 */
#include "app/dialogs/DistortionPreview.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vantor;

CIntPoint GetPreviewSourceSize(CIntPoint photograph)
{
    const int64_t w = photograph.x, h = photograph.y;
    if (w <= 0 || h <= 0) return {0, 0};
    // The longer side is cut to the limit and the other follows in proportion, rounded down. If
    // the limit were 1000, 6000 x 4000 would give 1000 x 666. The minimum with the original sides
    // keeps a small photograph from being enlarged, and the 64-bit values keep the product from
    // overflowing.
    if (h < w) return {int32_t(std::min<int64_t>(w, kPreviewSourceLimit)), int32_t(std::min(h * kPreviewSourceLimit / w, h))};
    return {int32_t(std::min(w * kPreviewSourceLimit / h, w)), int32_t(std::min<int64_t>(kPreviewSourceLimit, h))};
}

CIntPoint GetPreviewBitmapSize(CIntPoint source)
{
    const double d = std::max(source.x, source.y);
    if (d <= 0) return {0, 0};
    // The longer side becomes kPreviewSide times kPreviewMargin and the shorter keeps the
    // proportion. A source without size was turned away above, before the division.
    return {int32_t(kPreviewSide / d * source.x * kPreviewMargin), int32_t(kPreviewSide / d * source.y * kPreviewMargin)};
}

CDistortionPreviewMap::CDistortionPreviewMap(const SPreviewLens& lens, CIntPoint source, CIntPoint preview,
                                             CRawDistortionProj& distortion)
    : m_fisheye(lens.type != ELensType::Rectilinear), m_distortion(distortion),
      m_azimuthal(lens.focalLength, 0, 0), m_rectilinear(lens.focalLength, 0, 0)
{
    const double w = source.x, h = source.y;
    m_distortion.SetDistortion(lens.distortion, source.x, source.y);
    // The shifts are percentages of the picture's sides: with a width of 1000, a horizontal shift
    // of 2 moves the centre from 500 to 520. Lens coordinates are measured from this point.
    m_centre = {w / 2 + w * lens.horizontal / 100, h / 2 + h * lens.vertical / 100};
    const CDoublePoint c = m_centre;
    if (!m_fisheye) {
        m_scale = kPreviewSide / std::max(w, h);
        CDoublePoint corners[4] = {{-c.x, -c.y}, {w - c.x, -c.y}, {-c.x, h - c.y}, {w - c.x, h - c.y}};
        CDoublePoint mean{0, 0};
        for (CDoublePoint& p : corners) {
            // ApplyDirect changes the corner in place. The mean of the four moved corners is then
            // put at the middle of the preview, so a shifted lens centre does not push the picture
            // to one side.
            m_distortion.ApplyDirect(p);
            mean = {mean.x + p.x / 4, mean.y + p.y / 4};
        }
        m_origin = {preview.x / 2.0 - mean.x * m_scale, preview.y / 2.0 - mean.y * m_scale};
        return;
    }
    CDoublePoint left{-c.x, 0}, right{w - c.x, 0}, bottom{0, h - c.y}, top{0, -c.y};
    // ToFlat also works in place, and the chain stops at the first point that fails. The points
    // are then only partly mapped, which is why the result is tested before anything derived from
    // them is used.
    const bool mapped = ToFlat(left) && ToFlat(right) && ToFlat(bottom) && ToFlat(top);
    const double extent = std::min(right.x - left.x, bottom.y - top.y);
    const double longer = std::max(preview.x, preview.y), shorter = std::min(preview.x, preview.y);
    // A lens that sees half the sphere or more has no flat picture.
    if (!mapped || !std::isfinite(extent) || extent <= 0 || longer <= 0) {
        // MapToSource refuses every point from now on, so the preview is filled with the
        // background.
        m_usable = false;
        return;
    }
    // Makes the smaller flat extent cover kPreviewSide times the preview's shorter side over its
    // longer. For a 200 x 100 preview and an extent of 4 the scale is kPreviewSide / 8, and the
    // extent covers kPreviewSide / 2 pixels.
    m_scale = kPreviewSide / longer * shorter / extent;
    const CDoublePoint middle{(top.x + bottom.x) / 2 * m_scale, (left.y + right.y) / 2 * m_scale};
    m_origin = {preview.x / 2.0 - middle.x, preview.y / 2.0 - middle.y};
    m_usable = std::isfinite(m_scale) && std::isfinite(m_origin.x) && std::isfinite(m_origin.y);
}

bool CDistortionPreviewMap::ToFlat(CDoublePoint& point) const
{
    // The order matters: distortion first, then from the fisheye image to a direction, then onto
    // the flat picture. MapToSource undoes these steps in reverse.
    m_distortion.ApplyDirect(point);
    m_azimuthal.Unproject(point);
    return m_rectilinear.Project(point) && std::isfinite(point.x) && std::isfinite(point.y);
}

bool CDistortionPreviewMap::MapToSource(double x, double y, CDoublePoint& source) const
{
    if (!m_usable) return false;
    // Takes off the origin and scale to return to lens coordinates, the reverse of how the
    // constructor placed them. The result can lie outside the picture, so the caller must check it
    // against the size.
    CDoublePoint p{(x - m_origin.x) / m_scale, (y - m_origin.y) / m_scale};
    if (m_fisheye) {
        m_rectilinear.Unproject(p);
        if (!m_azimuthal.Project(p)) return false;
    }
    m_distortion.ApplyInverse(p);
    source = {p.x + m_centre.x, p.y + m_centre.y};
    return std::isfinite(source.x) && std::isfinite(source.y);
}

namespace {

// The background as one pixel of the kind: 8-bit components widened to 16 bits, grey from the
// luminance in 16.16 fixed point.
void MakeBackgroundPixel(QColor colour, PixelKind kind, uint8_t* pixel)
{
    // Times 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535.
    const uint32_t r = uint32_t(colour.red()) * 257, g = uint32_t(colour.green()) * 257, b = uint32_t(colour.blue()) * 257;
    // The weights add up to 65536, so white gives 65536 x 65535, which still fits in 32 bits, and
    // comes out as exactly 65535.
    const uint32_t grey = (19595 * r + 38470 * g + 7471 * b) >> 16;
    switch (kind) {
    case kPixelGrey8: pixel[0] = uint8_t(grey >> 8), pixel[1] = 255; break;
    case kPixelRGBA8: pixel[0] = uint8_t(b >> 8), pixel[1] = uint8_t(g >> 8), pixel[2] = uint8_t(r >> 8), pixel[3] = 255; break;
    case kPixelGrey16: {
        const uint16_t words[2] = {uint16_t(grey), 65535};
        std::memcpy(pixel, words, sizeof words);
        break;
    }
    default: {
        // Blue comes first in memory, as in the 8-bit kind, and the last component is full
        // opacity. These 8 bytes are the largest pixel written, which sets the size of the
        // caller's buffer.
        const uint16_t words[4] = {uint16_t(b), uint16_t(g), uint16_t(r), 65535};
        std::memcpy(pixel, words, sizeof words);
        break;
    }
    }
}

} // namespace

bool RenderDistortionPreview(CMultiResolutionBitmap& source, CMultiResolutionBitmap& preview, const SPreviewLens& lens,
                             CRawDistortionProj& distortion, bool bicubic, QColor background)
{
    const PixelKind kind = source.GetPixelKind();
    // Nearest sampling and the background copy raw bytes, so both bitmaps must have the same pixel
    // kind.
    if (preview.GetPixelKind() != kind) return false;
    CSmartPtr<CMultiResolutionBitmapView> in = source.CreateView(0, 4, 0);
    CSmartPtr<CMultiResolutionBitmapView> out = preview.CreateView(0, 4, 0);
    if (!in || !out) return false;
    const int32_t w = source.GetWidth(), h = source.GetHeight();
    const int32_t pw = preview.GetWidth(), ph = preview.GetHeight();
    const int32_t bpp = GetBytesPerPixel(kind);
    const PixelConverter fromWorking = in->GetFromWorkingConverter();
    uint8_t backgroundPixel[8];
    MakeBackgroundPixel(background, kind, backgroundPixel);
    const CDistortionPreviewMap map(lens, {w, h}, {pw, ph}, distortion);

    float working[4];
    // Level rows count from the bottom; the mapping works from the top.
    for (int32_t row = 0; row < ph; ++row) {
        // In a preview 100 high, row 0 is the bottom line and maps to y = 99.
        const double y = ph - 1 - row;
        // The inner loop advances x to the end of the locked tile, and the next pass locks the one
        // after it. If a tile ended at 256 in a preview 300 wide, the passes would cover 0 to 255
        // and 256 to 299.
        for (int32_t x = 0; x < pw;) {
            CTileNode* tile = out->LockTileAt(CIntPoint(x, row));
            if (!tile) return false;
            const int32_t end = std::min(pw, tile->right);
            uint8_t* target = tile->GetPixelAddressUnchecked(CIntPoint(x, row));
            for (; x < end; ++x, target += bpp) {
                CDoublePoint s;
                // The range check comes before the conversions to int32_t below, so the column and
                // row lie within the picture.
                if (!map.MapToSource(x, y, s) || !(s.x >= 0 && s.x < w && s.y >= 0 && s.y < h)) {
                    std::memcpy(target, backgroundPixel, size_t(bpp));
                    continue;
                }
                const double sy = h - 1 - s.y;
                if (bicubic) {
                    in->SampleBicubic(s.x, sy, working);
                    fromWorking(working, target);
                } else if (const uint8_t* pixel = in->GetPixelAddressFast(CIntPoint(int32_t(s.x), int32_t(h - 1 - int32_t(s.y))))) {
                    std::memcpy(target, pixel, size_t(bpp));
                } else {
                    // A source pixel that cannot be had directly is painted as background, and the
                    // rendering goes on.
                    std::memcpy(target, backgroundPixel, size_t(bpp));
                }
            }
            tile->MarkDirty();
        }
    }
    return true;
}
