// CImagePosition: where an image is placed in the result: on the sphere (centre as longitude and
// latitude, tilt and roll, in degrees) for panoramas and lens calibration, or on the plane (four
// corners) for mosaics. Setters announce a change to the listeners (ELensNotification codes 5 to
// 8) only when a value really changes (exact comparison); the destructor announces PositionGone.
//
// While the tilt is linked to the latitude, setting either one sets both and announces
// CentreWithLinkedTilt. Copies carry the placement but no listeners; assignment keeps the target's
// listeners and announces nothing. A position is used by one thread at a time.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/Quadrilateral.h"
#include "engine/project/lens/LensNotification.h"

#include <cstdint>

namespace Vantor {

enum class EPlacementKind : int32_t {
    Spherical = 1,
    Planar = 2,
};

// Spherical for the lens wizard (project types 1 to 4) and the panoramas (6 to 8), planar for
// every other type.
EPlacementKind GetPlacementKind(int32_t projectType);

class CImagePosition : public CLensNotificationSender {
public:
    explicit CImagePosition(int32_t projectType);
    CImagePosition(const CImagePosition& other);
    CImagePosition& operator=(const CImagePosition& other);
    ~CImagePosition() override;

    // Copies the placement (kind, link, roll, centre, tilt, corners) without announcing anything.
    void AssignPlacement(const CImagePosition& other);

    EPlacementKind GetPlacementKind() const { return m_kind; }
    double GetRoll() const { return m_roll; }
    double GetTilt() const { return m_tilt; }
    const CDoublePoint& GetCentre() const { return m_centre; } // (longitude, latitude)
    const CQuadrilateral& GetCorners() const { return m_corners; }

    bool IsTiltLinkedToLatitude() const { return m_tiltLinkedToLatitude; }
    // Switches the link alone: nothing is changed or announced.
    void SetTiltLinkedToLatitude(bool linked) { m_tiltLinkedToLatitude = linked; }

    void SetRoll(double roll);
    void SetTilt(double tilt);
    void SetCentre(const CDoublePoint& centre);
    // The centre takes the point and the tilt its latitude.
    void SetCentreLinked(const CDoublePoint& centre);
    // The corners on the plane; no listener depends on them, so nothing is announced.
    void SetCorners(const CQuadrilateral& corners) { m_corners = corners; }
    // Places a planar image: the corners become q and the roll the angle of the top edge (top-left
    // to top-right, degrees), announced once as Centre. Nothing when q equals the corners.
    void SetQuadrilateral(const CQuadrilateral& q);

    // Spherical: centres equal within the point tolerance, tilts and rolls exactly equal.
    // Planar: all four corners equal within the point tolerance. False when the kinds differ.
    bool HasSamePlacement(const CImagePosition& other) const;

private:
    EPlacementKind m_kind;
    bool m_tiltLinkedToLatitude = false;
    double m_roll = 0;
    CDoublePoint m_centre;
    double m_tilt = 0;
    CQuadrilateral m_corners;
};

} // namespace Vantor
