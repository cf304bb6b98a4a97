#include "engine/imagestore/PlacedBitmap.h"

#include "engine/foundation/ClassicLocale.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <cstdio>

namespace Vantor {

CDoublePoint CPlacedBitmap::MakeRelativePoint(const CDoublePoint& point) const
{
    const CDoubleRect box = m_quadrilateral.GetBoundingBox();
    CDoublePoint relative{point.x - box.left, point.y - box.top};
    if (m_scale != 0) {
        relative.x *= m_scale;
        relative.y *= m_scale;
    }
    return relative;
}

CDoublePoint CPlacedBitmap::MapPixelToOutput(const CDoublePoint& pixel) const
{
    const CDoubleRect box = m_quadrilateral.GetBoundingBox();
    CDoublePoint output = pixel;
    if (m_scale != 0) {
        output.x /= m_scale;
        output.y /= m_scale;
    }
    return {output.x + box.left, output.y + box.top};
}

double CPlacedBitmap::GetScale() const
{
    if (m_scale != 0 || !m_bitmap) return m_scale;
    const double meanWidth = m_quadrilateral.GetMeanWidth();
    return meanWidth == 0 ? m_scale : m_bitmap->GetWidth() / meanWidth;
}

std::string CPlacedBitmap::GetDescription() const
{
    char text[160];
    {
        CClassicLocaleScope classic;
        std::snprintf(text, sizeof text, "((%g,%g),(%g,%g)),", m_quadrilateral.topLeft.x, m_quadrilateral.topLeft.y,
                      m_quadrilateral.bottomRight.x, m_quadrilateral.bottomRight.y);
    }
    std::string description = text;
    if (m_bitmap) {
        if (CSmartPtr<CMultiResolutionBitmapView> view = m_bitmap->CreateView(0, 1, 0)) description += view->GetFingerprint();
    }
    return description;
}

bool CPlacedBitmap::operator==(const CPlacedBitmap& other) const
{
    if (!(m_quadrilateral == other.m_quadrilateral)) return false;
    if (m_scale != other.m_scale) return false;
    if (!m_bitmap || !other.m_bitmap) return !m_bitmap && !other.m_bitmap;
    return m_bitmap.Get() == other.m_bitmap.Get() || m_bitmap->IsEqual(*other.m_bitmap);
}

} // namespace Vantor
