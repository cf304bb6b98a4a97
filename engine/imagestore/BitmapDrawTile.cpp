// One tile piece onto a drawing surface: straight from the tile memory, converted, or through the
// display colour transform.
#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/TileAccess.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "platform/colour/ColorManagement.h"

#include <cstring>
#include <vector>

namespace Vantor {

namespace {

// The first Keep bytes of each pixel of the piece, in rows of w * Keep bytes.
template <size_t Keep>
void StripPixels(const CTileAccess& tile, int32_t x0, int32_t y0, int32_t w, int32_t h, uint8_t* out)
{
    const size_t inBytes = size_t(tile.bytesPerPixel);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = tile.data + (size_t(y0 + y) * size_t(tile.rowLength) + size_t(x0)) * inBytes;
        for (int32_t x = 0; x < w; ++x, in += inBytes, out += Keep) std::memcpy(out, in, Keep);
    }
}

// The piece's rows as the transform takes them in; false for a kind it does not know.
bool CopyTransformInput(const CTileAccess& tile, int32_t x0, int32_t y0, int32_t w, int32_t h,
                        std::vector<uint8_t>& input, Platform::EColorPixelFormat& format, size_t& rowBytes)
{
    switch (tile.kind) {
    case kPixelGrey8: format = Platform::EColorPixelFormat::Gray8, rowBytes = size_t(w); break;
    case kPixelGrey16: format = Platform::EColorPixelFormat::Gray16, rowBytes = size_t(w) * 2; break;
    case kPixelRGBA16: format = Platform::EColorPixelFormat::Bgr16, rowBytes = size_t(w) * 6; break;
    default: return false;
    }
    input.resize(rowBytes * size_t(h));
    // The leading bytes of each pixel are what the transform reads.
    if (tile.kind == kPixelGrey8) StripPixels<1>(tile, x0, y0, w, h, input.data());
    else if (tile.kind == kPixelGrey16) StripPixels<2>(tile, x0, y0, w, h, input.data());
    else StripPixels<6>(tile, x0, y0, w, h, input.data());
    return true;
}

// Through the transform into 8-bit B,G,R,x rows; false when it refuses the layout.
bool DrawTransformed(IDrawingSurface& surface, const Platform::CIccTransform& transform, const CTileAccess& tile,
                     int32_t x0, int32_t y0, int32_t w, int32_t h, const CIntRect& destination)
{
    std::vector<uint8_t> input;
    Platform::EColorPixelFormat format = Platform::EColorPixelFormat::Bgrx8;
    const uint8_t* in = nullptr;
    size_t inRowBytes = 0;
    if (tile.kind == kPixelRGBA8) {
        // Already in the transform's layout: read in place.
        in = tile.data + (size_t(y0) * size_t(tile.rowLength) + size_t(x0)) * 4;
        inRowBytes = size_t(tile.rowLength) * 4;
    } else {
        if (!CopyTransformInput(tile, x0, y0, w, h, input, format, inRowBytes)) return false;
        in = input.data();
    }
    std::vector<uint8_t> output(size_t(w) * size_t(h) * 4);
    if (!transform.Translate(format, in, uint32_t(w), uint32_t(h), inRowBytes, output.data(), 0)) return false;
    surface.DrawRows({ESurfaceRowFormat::Bgrx8, output.data(), w, h, ptrdiff_t(w) * 4}, CIntRect{0, 0, w, h},
                     destination);
    return true;
}

// Kinds 1, 3 and 4 converted to what the surface takes: grey bytes, or 8-bit B,G,R,x.
void DrawConverted(IDrawingSurface& surface, const CTileAccess& tile, int32_t x0, int32_t y0, int32_t w, int32_t h,
                   const CIntRect& destination)
{
    const bool grey = IsGrayPixelKind(tile.kind);
    const int32_t outBytes = grey ? 1 : 4;
    const PixelConverter convert =
        tile.kind == kPixelGrey16 ? GetPixelConverter(kPixelGrey16, kPixelGrey8)
                                  : tile.kind == kPixelRGBA16 ? GetPixelConverter(kPixelRGBA16, kPixelRGBA8) : nullptr;
    std::vector<uint8_t> output(size_t(w) * size_t(h) * size_t(outBytes));
    const size_t inBytes = size_t(tile.bytesPerPixel);
    if (tile.kind == kPixelGrey8) {
        StripPixels<1>(tile, x0, y0, w, h, output.data());
    } else {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* in = tile.data + (size_t(y0 + y) * size_t(tile.rowLength) + size_t(x0)) * inBytes;
            uint8_t* out = output.data() + size_t(y) * size_t(w) * size_t(outBytes);
            if (grey) {
                uint8_t pixel[2];
                for (int32_t x = 0; x < w; ++x, in += inBytes) {
                    convert(in, pixel);
                    out[x] = pixel[0];
                }
            } else {
                for (int32_t x = 0; x < w; ++x, in += inBytes, out += 4) convert(in, out);
            }
        }
    }
    surface.DrawRows({grey ? ESurfaceRowFormat::Grey8 : ESurfaceRowFormat::Bgrx8, output.data(), w, h,
                      ptrdiff_t(w) * outBytes},
                     CIntRect{0, 0, w, h}, destination);
}

} // namespace

bool DrawBitmapTiles(IDrawingSurface& surface, const Platform::CIccTransform* transform, const CTileAccess& tile,
                     const CIntRect& source, const CIntRect& destination)
{
    const CIntRect valid{tile.left, tile.top, tile.right, tile.bottom};
    if (!tile.data || source.IsEmpty() || source.Intersect(valid) != source) return true;
    if (tile.kind < kPixelGrey8 || tile.kind > kPixelRGBA16) return true;
    const int32_t x0 = source.left - tile.left, y0 = source.top - tile.top;
    const int32_t w = source.Width(), h = source.Height();

    if (transform && *transform && DrawTransformed(surface, *transform, tile, x0, y0, w, h, destination)) return true;

    if (tile.kind == kPixelRGBA8) {
        // The tile memory itself, uncopied.
        surface.DrawRows({ESurfaceRowFormat::Bgrx8, tile.data, tile.rowLength, tile.height,
                          ptrdiff_t(tile.rowLength) * 4},
                         CIntRect{x0, y0, x0 + w, y0 + h}, destination);
        return true;
    }
    DrawConverted(surface, tile, x0, y0, w, h, destination);
    return true;
}

} // namespace Vantor
