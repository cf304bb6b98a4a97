// The in-place neighbourhood pass of a view (Convolve, Sharpen): level 0 is filtered tile by tile,
// tile rows from the top and each from the left. Before a tile is overwritten, the strips of it
// that later tiles still read are kept unfiltered: its last rows (for the tile row below, in a
// buffer as wide as the level) and its last columns (for the tile on its right). Each output row
// reads a window of source rows assembled from those strips, the tile itself (its rows below the
// current one are still unfiltered) and the unfiltered tiles to the right and below; beyond the
// level the edge pixels repeat. So tile seams are invisible and only one tile is written at a time.
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace Vantor {

namespace {

struct SKernel {
    std::vector<SNeighbourhoodEntry> entries; // the entries of non-zero weight, in order
    int32_t left = 0, right = 0, up = 0, down = 0;
    bool uniform = false; // a full 3 x 3 square with equal off-centre weights
    float offCentre = 0;
    float centre = 0;
};

SKernel BuildKernel(std::span<const SNeighbourhoodEntry> given)
{
    SKernel kernel;
    bool square[3][3] = {};
    float centre = 0, offCentre = 0;
    bool offCentreEqual = true, offCentreSeen = false;
    for (const SNeighbourhoodEntry& e : given) {
        kernel.left = std::max(kernel.left, -e.dx);
        kernel.right = std::max(kernel.right, e.dx);
        kernel.up = std::max(kernel.up, -e.dy);
        kernel.down = std::max(kernel.down, e.dy);
        if (e.weight != 0) kernel.entries.push_back(e);
        if (e.dx < -1 || e.dx > 1 || e.dy < -1 || e.dy > 1) continue;
        square[e.dy + 1][e.dx + 1] = true;
        if (e.dx == 0 && e.dy == 0) centre = e.weight;
        else if (!offCentreSeen) offCentre = e.weight, offCentreSeen = true;
        else if (e.weight != offCentre) offCentreEqual = false;
    }
    bool full = given.size() == 9;
    for (auto& row : square)
        for (bool b : row) full = full && b;
    if (full && offCentreEqual) {
        kernel.uniform = true;
        kernel.offCentre = offCentre;
        kernel.centre = centre;
    }
    return kernel;
}

// Memory channels selected by the flags: for colour kinds 1 red, 2 green, 4 blue (stored blue,
// green, red), for grey kinds 1 grey; 8 alpha.
uint32_t MakeChannelMask(int32_t channels, int32_t flags)
{
    if (channels == 2) return ((flags & 1) ? 1u : 0u) | ((flags & 8) ? 2u : 0u);
    return ((flags & 4) ? 1u : 0u) | ((flags & 2) ? 2u : 0u) | ((flags & 1) ? 4u : 0u) | ((flags & 8) ? 8u : 0u);
}

template <typename Channel>
Channel RoundToChannel(float sum)
{
    constexpr float maximum = sizeof(Channel) == 1 ? 255.0f : 65535.0f;
    const float v = sum + 0.5f;
    if (!(v > 0)) return 0;
    if (v >= maximum) return Channel(maximum);
    return Channel(v);
}

// Filters one row: count pixels, the first at centre (the window) and out (the tile).
template <typename Channel>
void ApplyRow(const SKernel& kernel, const std::vector<ptrdiff_t>& offsets, uint32_t mask, int32_t channels,
              const uint8_t* centre, ptrdiff_t windowRowBytes, uint8_t* out, int32_t count)
{
    const int32_t bpp = channels * int32_t(sizeof(Channel));
    for (int32_t c = 0; c < channels; ++c) {
        if (!(mask & (1u << c))) continue;
        const auto value = [&](const uint8_t* p) { return float(reinterpret_cast<const Channel*>(p)[c]); };
        Channel* target = reinterpret_cast<Channel*>(out) + c;
        if (kernel.uniform) {
            const auto columnSum = [&](const uint8_t* p) {
                return value(p - windowRowBytes) + value(p) + value(p + windowRowBytes);
            };
            const float off = kernel.offCentre, middle = kernel.centre - kernel.offCentre;
            float before = columnSum(centre - bpp), here = columnSum(centre);
            const uint8_t* p = centre;
            for (int32_t i = 0; i < count; ++i, p += bpp, target += channels) {
                const float after = columnSum(p + bpp);
                *target = RoundToChannel<Channel>(off * before + off * here + off * after + middle * value(p));
                before = here;
                here = after;
            }
            continue;
        }
        const uint8_t* p = centre;
        for (int32_t i = 0; i < count; ++i, p += bpp, target += channels) {
            float sum = 0;
            for (size_t e = 0; e < offsets.size(); ++e) sum += kernel.entries[e].weight * value(p + offsets[e]);
            *target = RoundToChannel<Channel>(sum);
        }
    }
}

class CNeighbourhoodPass {
public:
    CNeighbourhoodPass(CMultiResolutionBitmap& bitmap, CMultiResolutionBitmapView& view, SKernel kernel,
                       int32_t channelFlags)
        : m_bitmap(bitmap),
          m_view(view),
          m_level(bitmap.GetLevel(0)),
          m_kernel(std::move(kernel)),
          m_bpp(bitmap.GetBytesPerPixel()),
          m_channels(IsGrayPixelKind(bitmap.GetPixelKind()) ? 2 : 4),
          m_wide(bitmap.GetPixelKind() == kPixelGrey16 || bitmap.GetPixelKind() == kPixelRGBA16),
          m_mask(MakeChannelMask(m_channels, channelFlags))
    {
        const SKernel& k = m_kernel;
        m_windowPixels = k.left + m_level.tileWidth + k.right;
        m_windowRowBytes = ptrdiff_t(m_windowPixels) * m_bpp;
        m_window.resize(size_t(k.up + k.down + 1) * size_t(m_windowRowBytes));
        for (auto& above : m_above) above.resize(size_t(k.up) * size_t(m_level.width) * size_t(m_bpp));
        for (auto& left : m_left) left.resize(size_t(k.left) * size_t(m_level.tileHeight) * size_t(m_bpp));
        for (const SNeighbourhoodEntry& e : k.entries) m_offsets.push_back(e.dy * m_windowRowBytes + ptrdiff_t(e.dx) * m_bpp);
    }

    void Run(IProgressNotifier* progress)
    {
        CFractionalProgressNotifier first(progress, 0.0, m_bitmap.KeepsPyramid() ? 0.7 : 1.0);
        const double total = double(m_level.width) * double(m_level.height);
        double done = 0;
        if (progress) first.SetProgress(0);
        m_bitmap.ClearPropagatedMarks();
        CTileAccess tile;
        for (int32_t row = 0; row < m_level.tilesDown; ++row) {
            for (int32_t column = 0; column < m_level.tilesAcross; ++column) {
                m_bitmap.LockTile(m_level.GetTileIndex(row, column), tile, true);
                if (!tile.data) continue;
                KeepStrips(tile, column == 0);
                for (int32_t y = tile.top; y < tile.bottom; ++y) {
                    AdvanceWindow(tile, y);
                    const uint8_t* centre = m_window.data() + ptrdiff_t(m_kernel.up) * m_windowRowBytes +
                                            ptrdiff_t(m_kernel.left) * m_bpp;
                    uint8_t* out = tile.GetPixelAddressUnchecked(CIntPoint(tile.left, y));
                    if (m_wide)
                        ApplyRow<uint16_t>(m_kernel, m_offsets, m_mask, m_channels, centre, m_windowRowBytes, out, tile.width);
                    else
                        ApplyRow<uint8_t>(m_kernel, m_offsets, m_mask, m_channels, centre, m_windowRowBytes, out, tile.width);
                    done += tile.width;
                    if (progress) first.SetProgress(done / total);
                }
                tile.MarkDirty();
                if (m_bitmap.KeepsPyramid()) m_bitmap.PropagateTile(0, tile.slot, nullptr);
                std::swap(m_left[0], m_left[1]);
            }
            std::swap(m_above[0], m_above[1]);
        }
        m_bitmap.SetLastDirection(3);
    }

private:
    // Before the tile changes: its last rows go into the next tile row's strip (whose rows above
    // the tile come from the current strip), its last columns into the next tile's.
    void KeepStrips(const CTileAccess& tile, bool firstInRow)
    {
        const int32_t up = m_kernel.up, left = m_kernel.left;
        const size_t bpp = size_t(m_bpp);
        if (up > 0) {
            const int32_t first = tile.bottom - up; // the row held by row 0 of the next strip
            if (firstInRow)
                for (int32_t q = std::max(first, 0); q < std::min(tile.top, tile.bottom); ++q)
                    std::memcpy(AboveRow(1, q, tile.bottom), AboveRow(0, q, tile.top), size_t(m_level.width) * bpp);
            for (int32_t q = std::max(first, tile.top); q < tile.bottom; ++q)
                std::memcpy(AboveRow(1, q, tile.bottom) + size_t(tile.left) * bpp,
                            tile.GetPixelAddressUnchecked(CIntPoint(tile.left, q)), size_t(tile.width) * bpp);
        }
        if (left > 0) {
            const int32_t first = tile.right - left; // the column held by column 0 of the next strip
            for (int32_t q = tile.top; q < tile.bottom; ++q) {
                uint8_t* target = LeftPixel(1, q - tile.top, 0);
                for (int32_t x = std::max(first, 0); x < tile.right; ++x) {
                    const uint8_t* source = x >= tile.left ? tile.GetPixelAddressUnchecked(CIntPoint(x, q))
                                                           : LeftPixel(0, q - tile.top, x - (tile.left - left));
                    std::memcpy(target + size_t(x - first) * bpp, source, bpp);
                }
            }
        }
    }

    uint8_t* AboveRow(int which, int32_t row, int32_t stripTop)
    {
        return m_above[which].data() + size_t(row - (stripTop - m_kernel.up)) * size_t(m_level.width) * size_t(m_bpp);
    }
    uint8_t* LeftPixel(int which, int32_t row, int32_t column)
    {
        return m_left[which].data() + (size_t(row) * size_t(m_kernel.left) + size_t(column)) * size_t(m_bpp);
    }

    void AdvanceWindow(const CTileAccess& tile, int32_t y)
    {
        const int32_t rows = m_kernel.up + m_kernel.down + 1;
        if (y == tile.top) {
            for (int32_t k = 0; k < rows; ++k) AssembleRow(tile, y - m_kernel.up + k, WindowRow(k));
            return;
        }
        std::memmove(m_window.data(), m_window.data() + m_windowRowBytes, size_t(rows - 1) * size_t(m_windowRowBytes));
        AssembleRow(tile, y + m_kernel.down, WindowRow(rows - 1));
    }

    uint8_t* WindowRow(int32_t k) { return m_window.data() + ptrdiff_t(k) * m_windowRowBytes; }

    // Source row r (clamped to the level) for the window columns of the tile, unfiltered.
    void AssembleRow(const CTileAccess& tile, int32_t r, uint8_t* target)
    {
        r = std::clamp(r, 0, m_level.height - 1);
        const size_t bpp = size_t(m_bpp);
        const int32_t first = tile.left - m_kernel.left; // the level column of window column 0
        const int32_t a = std::max(first, 0), b = std::min(first + m_windowPixels, m_level.width);
        uint8_t* at = target + size_t(a - first) * bpp;
        if (r < tile.top) {
            std::memcpy(at, AboveRow(0, r, tile.top) + size_t(a) * bpp, size_t(b - a) * bpp);
        } else {
            const bool tileRow = r < tile.bottom;
            for (int32_t x = a; x < tile.left; ++x, at += bpp) {
                if (tileRow) std::memcpy(at, LeftPixel(0, r - tile.top, x - first), bpp);
                else CopyFromView(r, x, x + 1, at);
            }
            if (tileRow) std::memcpy(at, tile.GetPixelAddressUnchecked(CIntPoint(tile.left, r)), size_t(tile.width) * bpp);
            else CopyFromView(r, tile.left, tile.right, at);
            at += size_t(tile.width) * bpp;
            CopyFromView(r, tile.right, b, at);
        }
        for (int32_t x = first; x < a; ++x) std::memcpy(target + size_t(x - first) * bpp, target + size_t(a - first) * bpp, bpp);
        for (int32_t x = b; x < first + m_windowPixels; ++x)
            std::memcpy(target + size_t(x - first) * bpp, target + size_t(b - 1 - first) * bpp, bpp);
    }

    void CopyFromView(int32_t r, int32_t a, int32_t b, uint8_t* target)
    {
        while (a < b) {
            const CTileNode* node = m_view.LockTileAt(CIntPoint(a, r), true);
            const int32_t end = node ? std::min(b, node->right) : b;
            const size_t bytes = size_t(end - a) * size_t(m_bpp);
            if (node) std::memcpy(target, node->GetPixelAddressUnchecked(CIntPoint(a, r)), bytes);
            else
                for (int32_t x = a; x < end; ++x) SetVoidPixel(target + size_t(x - a) * size_t(m_bpp), m_bitmap.GetPixelKind());
            target += bytes;
            a = end;
        }
    }

    CMultiResolutionBitmap& m_bitmap;
    CMultiResolutionBitmapView& m_view;
    const CBitmapLevel& m_level;
    SKernel m_kernel;
    int32_t m_bpp;
    int32_t m_channels;
    bool m_wide;
    uint32_t m_mask;
    int32_t m_windowPixels = 0;
    ptrdiff_t m_windowRowBytes = 0;
    std::vector<uint8_t> m_window;
    std::vector<uint8_t> m_above[2]; // the unfiltered rows above the tile row; [1] for the next one
    std::vector<uint8_t> m_left[2];  // the unfiltered columns left of the tile; [1] for the next one
    std::vector<ptrdiff_t> m_offsets;
};

} // namespace

bool CMultiResolutionBitmapView::ProcessNeighbourhood(std::span<const SNeighbourhoodEntry> entries, int32_t channelFlags,
                                                      IProgressNotifier* progress)
{
    if (entries.empty()) return false;
    const CBitmapLevel& level0 = m_bitmap->GetLevel(0);
    const int32_t cacheSize = std::max(9, level0.tilesAcross);
    CSmartPtr<CMultiResolutionBitmapView> own;
    CMultiResolutionBitmapView* view = this;
    if (m_levelNumber != 0 || m_cacheSize < std::min(cacheSize, level0.GetTileCount())) {
        own = m_bitmap->CreateView(0, cacheSize, m_flags);
        view = own;
    }
    CNeighbourhoodPass pass(*m_bitmap, *view, BuildKernel(entries), channelFlags);
    pass.Run(progress);
    return true;
}

bool CMultiResolutionBitmapView::Convolve(int32_t side, std::span<const float> weights, int32_t channelFlags,
                                          IProgressNotifier* progress)
{
    if (side <= 0 || weights.size() != size_t(side) * size_t(side)) return false;
    std::vector<SNeighbourhoodEntry> entries;
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) entries.push_back({c - side / 2, side / 2 - r, weights[size_t(r * side + c)]});
    return ProcessNeighbourhood(entries, channelFlags, progress);
}

void CMultiResolutionBitmapView::Sharpen(int32_t strength, IProgressNotifier* progress)
{
    strength = std::clamp(strength, -1000, 1000);
    if (strength == 0) return;
    const float off = float(-strength / 9000.0);
    const float centre = 1 - 8 * off;
    const float weights[9] = {off, off, off, off, centre, off, off, off, off};
    Convolve(3, weights, kFilterColour, progress);
}

} // namespace Vantor
