/*
 * Sets up the state that ForEachPair reads; the first view alone decides the pixel kind.
 */
#include "engine/render/colour/OverlapPixelPairs.h"

namespace Vantor {

// The grid is kept by reference and must outlive this object. m_tableSize reads m_kind, so m_kind
// must be declared first.
COverlapPixelPairs::COverlapPixelPairs(const CBlockScanner& grid, CIntPoint originA, CIntPoint originB,
                                       CMultiResolutionBitmapView* viewA, CMultiResolutionBitmapView* viewB)
    : m_grid(grid), m_originA(originA), m_originB(originB), m_viewA(viewA), m_viewB(viewB),
      m_kind(viewA ? viewA->GetPixelKind() : 0), m_tableSize(m_kind == kPixelGrey16 || m_kind == kPixelRGBA16 ? 65536u : 256u)
{
}

} // namespace Vantor
