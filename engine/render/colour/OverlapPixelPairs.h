// COverlapPixelPairs: the part the colour distribution scanner and the dissimilar block detector
// share: the block grid over the common rectangle of two warped images, where that rectangle
// starts in each image, and a level-0 view of each. ForEachPair walks one block's pixel pairs,
// rows outer, and hands over the pairs in which neither pixel is void; a pixel outside its bitmap
// counts as void.
//
// The per-pixel work is typed: SPixelTraits gives a stored kind's channel type, channel count and
// maximum, and Luminance its luminance; callers switch on the kind once per block.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/render/colour/BlockScanner.h"

#include <cstdint>

namespace Vantor {

template <PixelKind Kind>
struct SPixelTraits;
template <>
struct SPixelTraits<kPixelGrey8> {
    using Channel = uint8_t;
    static constexpr int kChannels = 1;
    static constexpr uint32_t kMax = 255;
};
template <>
struct SPixelTraits<kPixelRGBA8> {
    using Channel = uint8_t;
    static constexpr int kChannels = 3;
    static constexpr uint32_t kMax = 255;
};
template <>
struct SPixelTraits<kPixelGrey16> {
    using Channel = uint16_t;
    static constexpr int kChannels = 1;
    static constexpr uint32_t kMax = 65535;
};
template <>
struct SPixelTraits<kPixelRGBA16> {
    using Channel = uint16_t;
    static constexpr int kChannels = 3;
    static constexpr uint32_t kMax = 65535;
};

// The grey value, or for colour pixels (stored blue, green, red) 0.299 R + 0.587 G + 0.114 B in
// fixed point, always within the channel's range.
template <PixelKind Kind>
inline uint32_t Luminance(const typename SPixelTraits<Kind>::Channel* p)
{
    if constexpr (SPixelTraits<Kind>::kChannels == 1) {
        return p[0];
    } else if constexpr (SPixelTraits<Kind>::kMax == 255) {
        return (uint32_t(p[2]) * 5035983u + uint32_t(p[1]) * 9886695u + uint32_t(p[0]) * 1920074u + 32767u) >> 24;
    } else {
        return (uint32_t(p[2]) * 19595u + uint32_t(p[1]) * 38470u + uint32_t(p[0]) * 7471u + 32767u) >> 16;
    }
}

// Whether a colour channel (the grey value of grey kinds) is at its maximum.
template <PixelKind Kind>
inline bool IsSaturated(const typename SPixelTraits<Kind>::Channel* p)
{
    for (int c = 0; c < SPixelTraits<Kind>::kChannels; ++c)
        if (p[c] == SPixelTraits<Kind>::kMax) return true;
    return false;
}

class COverlapPixelPairs {
public:
    // The two views must be of the same stored kind. Without views nothing is scanned.
    COverlapPixelPairs(const CBlockScanner& grid, CIntPoint originA, CIntPoint originB, CMultiResolutionBitmapView* viewA,
                       CMultiResolutionBitmapView* viewB);

    const CBlockScanner& GetGrid() const { return m_grid; }
    PixelKind GetPixelKind() const { return m_kind; }
    uint32_t GetTableSize() const { return m_tableSize; }

    // f(a, b) for each pair of non-void pixels of the block, as channel pointers of the kind.
    template <PixelKind Kind, class F>
    void ForEachPair(const CBlockScanner::CScannerState& block, F&& f)
    {
        using Channel = typename SPixelTraits<Kind>::Channel;
        constexpr int alpha = SPixelTraits<Kind>::kChannels;
        for (int32_t y = block.y0; y < block.y1; ++y) {
            for (int32_t x = block.x0; x < block.x1; ++x) {
                const auto* a = reinterpret_cast<const Channel*>(
                    m_viewA->GetPixelAddressFast(CIntPoint(x + m_originA.x, y + m_originA.y)));
                if (!a || a[alpha] == 0) continue;
                const auto* b = reinterpret_cast<const Channel*>(
                    m_viewB->GetPixelAddressFast(CIntPoint(x + m_originB.x, y + m_originB.y)));
                if (!b || b[alpha] == 0) continue;
                f(a, b);
            }
        }
    }

protected:
    const CBlockScanner& m_grid;
    CIntPoint m_originA;
    CIntPoint m_originB;
    CSmartPtr<CMultiResolutionBitmapView> m_viewA;
    CSmartPtr<CMultiResolutionBitmapView> m_viewB;
    PixelKind m_kind;
    uint32_t m_tableSize;
};

} // namespace Vantor
