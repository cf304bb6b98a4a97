#include "engine/imagestore/TileHelpers.h"

#include "engine/foundation/ProgressInterfaces.h"

#include <algorithm>
#include <cstring>

namespace Vantor {

namespace {

// One 2 x 2 block of Channels colour channels followed by alpha, of type T (uint8_t or uint16_t).
template <class T, int Channels>
inline void ReduceBlock(const T* p1, const T* p2, const T* p3, const T* p4, T* out)
{
    constexpr bool kWide = sizeof(T) == 2;
    const uint32_t a1 = p1[Channels], a2 = p2[Channels], a3 = p3[Channels], a4 = p4[Channels];

    if (a1 == a2 && a1 == a3 && a1 == a4) { // the common case: opaque (or void) blocks
        for (int c = 0; c < Channels; ++c)
            out[c] = static_cast<T>((uint32_t(p1[c]) + p2[c] + p3[c] + p4[c] + 2) >> 2);
        out[Channels] = static_cast<T>(a1);
        return;
    }

    if constexpr (!kWide) {
        const uint32_t s = a1 + a2 + a3 + a4;
        for (int c = 0; c < Channels; ++c)
            out[c] = static_cast<T>((a1 * p1[c] + a2 * p2[c] + a3 * p3[c] + a4 * p4[c] + (s >> 1)) / s);
        const uint32_t alpha = (s + 2) >> 2;
        out[Channels] = static_cast<T>(alpha == 0 ? 1 : alpha);
    } else {
        const uint32_t m = (a1 + a2 + a3 + a4 + 2) >> 2;
        if (m == 0) { // the alphas add up to 1: the one pixel with alpha 1 gives the colour
            const T* one = a1 ? p1 : a2 ? p2 : a3 ? p3 : p4;
            for (int c = 0; c < Channels; ++c) out[c] = one[c];
            out[Channels] = 1;
            return;
        }
        for (int c = 0; c < Channels; ++c) {
            // 32-bit unsigned throughout: each product is below 2^32 and so is the sum of quarters.
            const uint32_t sum = ((a1 * p1[c] + 2) >> 2) + ((a2 * p2[c] + 2) >> 2) + ((a3 * p3[c] + 2) >> 2) +
                                 ((a4 * p4[c] + 2) >> 2) + (m >> 1);
            // m is the mean alpha rounded down, so small unequal alphas can weigh above 1.
            out[c] = static_cast<T>(std::min<uint32_t>(sum / m, 65535));
        }
        out[Channels] = static_cast<T>(m);
    }
}

template <class T, int Channels>
void Reduce(uint8_t* destination, const uint8_t* source, uint32_t edge, IProgressNotifier* progress,
            uint32_t x, uint32_t y, uint32_t columns, uint32_t rows)
{
    constexpr uint32_t kPixel = Channels + 1; // values per pixel
    const size_t stride = size_t(edge) * kPixel; // values per row
    const T* src = reinterpret_cast<const T*>(source);
    T* dst = reinterpret_cast<T*>(destination);
    for (uint32_t i = 0; i < rows; ++i) {
        if (progress) progress->SetProgress(double(i) / rows);
        const T* r0 = src + 2 * i * stride;
        const T* r1 = r0 + stride;
        T* out = dst + (y + i) * stride + size_t(x) * kPixel;
        for (uint32_t j = 0; j < columns; ++j) {
            const T* p = r0 + 2 * j * kPixel;
            const T* q = r1 + 2 * j * kPixel;
            ReduceBlock<T, Channels>(p, p + kPixel, q, q + kPixel, out + j * kPixel);
        }
    }
}

} // namespace

uint32_t GetDefaultTileEdge(PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return 724;
    case kPixelRGBA8: case kPixelGrey16: return 512;
    case kPixelRGBA16: return 360;
    default: return 0;
    }
}

CIntPoint GetDefaultTileSize(PixelKind kind)
{
    const auto edge = static_cast<int32_t>(GetDefaultTileEdge(kind));
    return {edge, edge};
}

void FillWithVoidPixels(void* tile, PixelKind kind, size_t bytes)
{
    const size_t pixel = GetBytesPerPixel(kind);
    if (pixel == 0 || bytes == 0) return;
    bytes = std::min(bytes, size_t(kTileSlotBytes));
    // Eight bytes of void pixels (1, 2 or 4 whole pixels), stored word by word.
    uint8_t pattern[8];
    for (size_t at = 0; at < sizeof pattern; at += pixel) SetVoidPixel(pattern + at, kind);
    uint64_t word;
    std::memcpy(&word, pattern, sizeof word);
    auto* p = static_cast<uint8_t*>(tile);
    const size_t words = bytes / sizeof word;
    for (size_t i = 0; i < words; ++i) std::memcpy(p + i * sizeof word, &word, sizeof word);
    std::memcpy(p + words * sizeof word, pattern, bytes - words * sizeof word);
}

void FillWithVoidPixelsOutside(void* tile, PixelKind kind, size_t bytes, int32_t rowLength, int32_t validColumns,
                               int32_t validRows)
{
    const size_t pixel = GetBytesPerPixel(kind);
    if (pixel == 0) return;
    bytes = std::min(bytes, size_t(kTileSlotBytes));
    const size_t row = size_t(std::max(rowLength, 0)) * pixel;
    const size_t columns = std::min(size_t(std::max(validColumns, 0)) * pixel, row);
    const size_t rows = row ? std::min(size_t(std::max(validRows, 0)), bytes / row) : 0;
    auto* p = static_cast<uint8_t*>(tile);
    if (columns < row) {
        for (size_t r = 0; r < rows; ++r) FillWithVoidPixels(p + r * row + columns, kind, row - columns);
    }
    const size_t end = rows * row;
    if (end < bytes) FillWithVoidPixels(p + end, kind, bytes - end);
}

void DownsampleTile2x2(void* destination, PixelKind kind, IProgressNotifier* progress, const void* source,
                       CIntPoint offset, CIntPoint size)
{
    const int64_t edge = GetDefaultTileEdge(kind);
    if (edge == 0 || offset.x < 0 || offset.y < 0 || size.x <= 0 || size.y <= 0) return;
    // Clip to the destination tile and to what the source tile can give.
    const int64_t columns = std::min<int64_t>({size.x, edge - offset.x, edge / 2});
    const int64_t rows = std::min<int64_t>({size.y, edge - offset.y, edge / 2});
    if (columns <= 0 || rows <= 0) return;

    auto* dst = static_cast<uint8_t*>(destination);
    auto* src = static_cast<const uint8_t*>(source);
    const auto e = uint32_t(edge), x = uint32_t(offset.x), y = uint32_t(offset.y);
    const auto c = uint32_t(columns), r = uint32_t(rows);
    switch (kind) {
    case kPixelGrey8: Reduce<uint8_t, 1>(dst, src, e, progress, x, y, c, r); break;
    case kPixelRGBA8: Reduce<uint8_t, 3>(dst, src, e, progress, x, y, c, r); break;
    case kPixelGrey16: Reduce<uint16_t, 1>(dst, src, e, progress, x, y, c, r); break;
    case kPixelRGBA16: Reduce<uint16_t, 3>(dst, src, e, progress, x, y, c, r); break;
    default: break;
    }
}

} // namespace Vantor
