/*
 * Warps the source points once on construction and again from Update when the tilt has moved far
 * enough.
 */
#include "engine/project/warps/WarpablePixelCloud.h"

#include "engine/project/warps/Warp.h"

namespace Vantor {

CWarpablePixelCloud::CWarpablePixelCloud(const CImagePosition& position, const CPixelCloud& source, IWarp& warp,
                                         CIntPoint sourceSize, double scale, double factor, double threshold)
    : m_warp(&warp), m_sourceSize(sourceSize), m_factor(factor), m_threshold(threshold), m_source(&source),
      m_position(position)
{
    if (m_position.GetPlacementKind() == EPlacementKind::Spherical) m_baseTilt = m_position.GetTilt();
    // Position, size and scale must all reach the warp before the first WarpPointList, which maps
    // with them.
    m_warp->SetImagePosition(&m_position);
    m_warp->SetSourceSize(m_sourceSize.x, m_sourceSize.y);
    m_warp->SetScale(scale);
    m_warp->WarpPointList(*m_source, *this);
}

CWarpablePixelCloud::~CWarpablePixelCloud()
{
    if (m_position.GetPlacementKind() == EPlacementKind::Spherical) m_position.SetTilt(m_baseTilt);
    m_warp->ClearChangeFlags();
}

void CWarpablePixelCloud::Update(double value)
{
    if (m_position.GetPlacementKind() != EPlacementKind::Spherical) return;
    const double tilt = m_factor * value + m_baseTilt;
    const double change = tilt - m_position.GetTilt();
    // Compares with the tilt last warped for, so small steps add up: with base 10, factor 1 and
    // threshold 0.5, the value 0.3 is skipped but 0.6 warps again.
    if (!(change > m_threshold || change < -m_threshold)) return;
    m_position.SetTilt(tilt);
    m_warp->SetImagePosition(&m_position);
    m_warp->WarpPointList(*m_source, *this);
}

} // namespace Vantor
