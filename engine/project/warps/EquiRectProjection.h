// CEquiRectProjection: places one photograph on the sphere. Image points relative to the optical
// centre (pixels, x to the right, y upward) go through the lens distortion and the raw projection
// of the lens type (rectilinear for type 0, the equal-area fisheye otherwise), with the focal length
// in pixels from the lens, to (longitude, latitude) in degrees, and back.
//
// The raw projection carries the image position's tilt and roll; the position's longitude and the
// latitude offset (position latitude minus tilt) are added on the sphere. The projection follows
// its lens and its position through their notifications: a new lens type selects the raw projection,
// a new field of view the focal, a new tilt, roll or centre the angles. The lens's image width and
// circle radius change without announcement: UpdateFocal takes them (a lens without an image width
// gives a focal of 0 and 0 pixels per degree). The position is not owned:
// it detaches itself when it goes away, after which the longitude of the position counts as 0 and
// the latitude offset as 0 while the last tilt and roll stay. A copy has no position until one is
// set. Used by the one thread that owns it.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/lens/ImageDistortion.h"
#include "engine/project/warps/RawRectilinearProj.h"

#include <cstdint>

namespace Vantor {

class CEquiRectProjection : public CImageDistortion {
public:
    CEquiRectProjection(CSmartPtr<CLens> lens, CImagePosition* position, int32_t width, int32_t height);
    CEquiRectProjection(const CEquiRectProjection& other);
    ~CEquiRectProjection() override;

    // Registers with the position (unregistering from the one before) and takes its tilt, roll and
    // latitude offset; null detaches. Nothing when the position is the current one.
    void SetImagePosition(CImagePosition* position);
    CImagePosition* GetImagePosition() const { return m_position; }

    // The raw projection of the lens type, given the focal and the position's tilt and roll.
    void SelectRawProjection();
    // The focal from the lens and the scale of the equirectangular raster. For a rectilinear lens
    // the pixels per degree are the average across the lens's image width, not the value at the
    // centre.
    void UpdateFocal();

    void OnLensChanged(ELensNotification code) override;

    // A point relative to the optical centre to (longitude, latitude).
    CDoublePoint ImageToSphere(CDoublePoint point) const;
    // (longitude, latitude) to an image point (not relative); false, with the point untouched, for a
    // direction the raw projection cannot show.
    bool SphereToImage(const CDoublePoint& sphere, CDoublePoint& image) const;
    // A point relative to the optical centre to its place in the equirectangular raster, in pixels
    // relative to the image position's centre.
    CDoublePoint ImageToEquirectangular(const CDoublePoint& point) const;

    // The extent of the image on the sphere: left and right the longitudes, top and bottom the
    // smallest and largest latitude. At most 90 degrees of longitude to either side of the image
    // centre; an image holding a pole spans 180 degrees of longitude and reaches the pole. A
    // circular fisheye is bounded by its circle (centre in parts of the image width and height,
    // radius in parts of the image width, as the lens keeps them).
    CDoubleRect GetBoundingBox() const;

    double GetFocal() const { return m_focal; }
    double GetLatitudeOffset() const { return m_latitudeOffset; }
    double GetPixelsPerDegree() const { return m_pixelsPerDegree; }
    double GetDegreesPerPixel() const { return m_degreesPerPixel; }
    const CRawProj& GetRawProjection() const { return *m_rawProjection; }
    bool IsAzimuthal() const { return m_azimuthal.Get() == m_rawProjection; }

private:
    void CreateRawProjections();
    void OnTiltChanged();
    void OnRollChanged();
    void OnTiltLinked();
    CDoublePoint GetPositionCentre() const { return m_position ? m_position->GetCentre() : CDoublePoint{}; }

    // The raw projection's steps without a virtual call per point.
    bool RawProject(CDoublePoint& point) const;
    void RawUnproject(CDoublePoint& point) const;

    CImagePosition* m_position = nullptr;
    double m_focal = 12.0;
    double m_latitudeOffset = 0;
    double m_pixelsPerDegree = 1.0;
    double m_degreesPerPixel = 1.0;
    CRawProj* m_rawProjection = nullptr; // one of the two below
    CSmartPtr<CRawRectilinearProj> m_rectilinear;
    CSmartPtr<CRawAzimuthalProj> m_azimuthal;
};

} // namespace Vantor
