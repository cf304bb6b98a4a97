/*
 * Holds the placement values of an image and tells the listeners when they change. The setters
 * here work in one order: compare with the stored values, return when nothing differs, store, and
 * notify last, so the new values are in place when the notification goes out. Copying and
 * assignment share one routine that bypasses the setters and therefore stays silent.
 */
#include "engine/project/ImagePosition.h"

#include <cmath>

namespace Vantor {

namespace {

constexpr double kDegreesPerRadian = 57.29577951289617;

} // namespace

EPlacementKind GetPlacementKind(int32_t projectType)
{
    // Type 5 falls between the two ranges and is planar, as are 0 and 9.
    const bool spherical = (projectType >= 1 && projectType <= 4) || (projectType >= 6 && projectType <= 8);
    return spherical ? EPlacementKind::Spherical : EPlacementKind::Planar;
}

CImagePosition::CImagePosition(int32_t projectType) : m_kind(Vantor::GetPlacementKind(projectType)) {}

CImagePosition::CImagePosition(const CImagePosition& other)
    : CLensNotificationSender(other), m_kind(other.m_kind)
{
    AssignPlacement(other);
}

CImagePosition& CImagePosition::operator=(const CImagePosition& other)
{
    AssignPlacement(other);
    return *this;
}

CImagePosition::~CImagePosition()
{
    Notify(ELensNotification::PositionGone);
}

void CImagePosition::AssignPlacement(const CImagePosition& other)
{
    m_kind = other.m_kind;
    m_tiltLinkedToLatitude = other.m_tiltLinkedToLatitude;
    m_roll = other.m_roll;
    m_centre = other.m_centre;
    m_tilt = other.m_tilt;
    m_corners = other.m_corners;
}

void CImagePosition::SetRoll(double roll)
{
    if (roll == m_roll) return;
    m_roll = roll;
    Notify(ELensNotification::Roll);
}

void CImagePosition::SetQuadrilateral(const CQuadrilateral& q)
{
    if (m_corners == q) return;
    m_corners = q;
    // Only the top edge counts: from (0, 0) to (10, 10) it gives 45 degrees, and an edge of no
    // length gives 0.
    m_roll = std::atan2(q.topRight.y - q.topLeft.y, q.topRight.x - q.topLeft.x) * kDegreesPerRadian;
    Notify(ELensNotification::Centre);
}

void CImagePosition::SetTilt(double tilt)
{
    if (m_tiltLinkedToLatitude) {
        // Both values must match, because the link can be switched on while they differ: with tilt
        // 5 and latitude 10, setting 5 still has to move the latitude.
        if (tilt == m_tilt && tilt == m_centre.y) return;
        m_tilt = tilt;
        m_centre.y = tilt;
        Notify(ELensNotification::CentreWithLinkedTilt);
        return;
    }
    if (tilt == m_tilt) return;
    m_tilt = tilt;
    Notify(ELensNotification::Tilt);
}

void CImagePosition::SetCentre(const CDoublePoint& centre)
{
    if (m_tiltLinkedToLatitude) {
        SetCentreLinked(centre);
        return;
    }
    // Exact: the point equality of CDoublePoint is tolerant.
    if (centre.x == m_centre.x && centre.y == m_centre.y) return;
    m_centre = centre;
    Notify(ELensNotification::Centre);
}

void CImagePosition::SetCentreLinked(const CDoublePoint& centre)
{
    if (centre.x == m_centre.x && centre.y == m_centre.y && m_tilt == m_centre.y) return;
    m_centre = centre;
    m_tilt = centre.y;
    Notify(ELensNotification::CentreWithLinkedTilt);
}

bool CImagePosition::HasSamePlacement(const CImagePosition& other) const
{
    if (m_kind != other.m_kind) return false;
    // A spherical comparison ignores the corners; a planar one ignores centre, tilt and roll.
    switch (m_kind) {
    case EPlacementKind::Spherical:
        return m_centre == other.m_centre && m_tilt == other.m_tilt && m_roll == other.m_roll;
    case EPlacementKind::Planar:
        return m_corners == other.m_corners;
    }
    return false;
}

} // namespace Vantor
