/*
 * Converts between image points and longitude and latitude by chaining the lens distortion, one of
 * two raw projections and an offset on the sphere. Lens and position notifications arrive in
 * OnLensChanged, which renews just the cached values they affect: focal, scale, tilt, roll or
 * latitude offset. The conversions then read those caches without asking the lens again. A raw
 * projection has to be selected before a focal or a position is set, because both are written
 * through m_rawProjection.
 */
#include "engine/project/warps/EquiRectProjection.h"

#include <cmath>

namespace Vantor {

namespace {

constexpr double kRawStartFocal = 100;
constexpr double kTwoPi = 6.2831853072;

} // namespace

CEquiRectProjection::CEquiRectProjection(CSmartPtr<CLens> lens, CImagePosition* position, int32_t width,
                                         int32_t height)
    : CImageDistortion(std::move(lens), width, height)
{
    // The selection first hands over the default m_focal, which UpdateFocal then replaces with the
    // lens's value. The position comes last, as its tilt and roll go to the selected projection.
    CreateRawProjections();
    SelectRawProjection();
    UpdateFocal();
    SetImagePosition(position);
}

// Without a position the copy's latitude offset is 0, as after detaching: the source's offset
// belongs to the source's position and its tilt, which the copy's new raw projections do not carry.
CEquiRectProjection::CEquiRectProjection(const CEquiRectProjection& other)
    : CImageDistortion(other), m_focal(other.m_focal), m_pixelsPerDegree(other.m_pixelsPerDegree),
      m_degreesPerPixel(other.m_degreesPerPixel)
{
    // The copy needs its own pair: sharing the source's raw projections would let a tilt set on
    // one object turn the other.
    CreateRawProjections();
    SelectRawProjection();
    UpdateFocal();
}

CEquiRectProjection::~CEquiRectProjection()
{
    // Unregisters, so that the position does not notify a destroyed object.
    SetImagePosition(nullptr);
}

void CEquiRectProjection::CreateRawProjections()
{
    m_rectilinear = MakeCounted<CRawRectilinearProj>(kRawStartFocal, 0.0, 0.0);
    m_azimuthal = MakeCounted<CRawAzimuthalProj>(kRawStartFocal, 0.0, 0.0);
}

void CEquiRectProjection::SetImagePosition(CImagePosition* position)
{
    if (position == m_position) return;
    if (m_position) m_position->RemoveHandler(this);
    m_position = position;
    if (!m_position) {
        m_latitudeOffset = 0;
        return;
    }
    m_position->AddHandler(this);
    m_rawProjection->SetTilt(m_position->GetTilt());
    m_rawProjection->SetRoll(m_position->GetRoll());
    // The raw projection already includes the tilt, so only the rest of the latitude is added
    // later. With centre latitude 30 and tilt 20 the offset is 10, and a raw latitude of 20 comes
    // out as 30.
    m_latitudeOffset = m_position->GetCentre().y - m_position->GetTilt();
}

void CEquiRectProjection::SelectRawProjection()
{
    if (m_lens->GetType() == ELensType::Rectilinear) {
        m_rawProjection = m_rectilinear.Get();
    } else {
        m_rawProjection = m_azimuthal.Get();
    }
    // Setters reach only the selected projection, so the one switched to may hold an outdated
    // focal, tilt and roll.
    m_rawProjection->SetFocal(m_focal);
    if (m_position) {
        m_rawProjection->SetTilt(m_position->GetTilt());
        m_rawProjection->SetRoll(m_position->GetRoll());
    }
}

void CEquiRectProjection::UpdateFocal()
{
    m_focal = m_lens->GetFocalLengthInPixels();
    m_rawProjection->SetFocal(m_focal);
    m_pixelsPerDegree = m_focal * kTwoPi / 360;
    if (m_lens->GetType() == ELensType::Rectilinear) {
        const double width = m_lens->GetImageWidth();
        // Mean scale from the axis to the edge, relative to the axis: tan(a) / a for the half
        // angle a. With width 600 and focal 519.6, a is 30 degrees and the factor 1.103, which
        // lifts 9.07 pixels per degree to 10, or 600 pixels over 60 degrees.
        const double average = width / (2 * m_focal * std::atan(width / (2 * m_focal)));
        // A lens without an image width has no width to average over.
        if (std::isfinite(average) && average > 0) m_pixelsPerDegree *= average;
    }
    m_degreesPerPixel = 1 / m_pixelsPerDegree;
}

void CEquiRectProjection::OnLensChanged(ELensNotification code)
{
    CImageDistortion::OnLensChanged(code);
    switch (code) {
    case ELensNotification::LensType:
        SelectRawProjection();
        // The focal length in pixels depends on the type as much as on the field of view.
        UpdateFocal();
        break;
    case ELensNotification::FieldOfView: UpdateFocal(); break;
    case ELensNotification::Tilt: OnTiltChanged(); break;
    case ELensNotification::Roll: OnRollChanged(); break;
    case ELensNotification::Centre:
        if (m_position) m_latitudeOffset = m_position->GetCentre().y - m_position->GetTilt();
        break;
    case ELensNotification::CentreWithLinkedTilt: OnTiltLinked(); break;
    // Detaching still calls RemoveHandler on the position, so this notice has to come while the
    // position can take that call.
    case ELensNotification::PositionGone: SetImagePosition(nullptr); break;
    default: break;
    }
}

void CEquiRectProjection::OnTiltChanged()
{
    if (!m_position) return;
    m_rawProjection->SetTilt(m_position->GetTilt());
    m_latitudeOffset = m_position->GetCentre().y - m_position->GetTilt();
}

void CEquiRectProjection::OnRollChanged()
{
    if (m_position) m_rawProjection->SetRoll(m_position->GetRoll());
}

void CEquiRectProjection::OnTiltLinked()
{
    if (!m_position) return;
    m_rawProjection->SetTilt(m_position->GetTilt());
    // The tilt alone now gives the latitude, so nothing is left to add, whereas OnTiltChanged
    // keeps the difference.
    m_latitudeOffset = 0;
}

// The azimuthal class is final, so its calls are direct; the rectilinear one is named explicitly.
bool CEquiRectProjection::RawProject(CDoublePoint& point) const
{
    if (m_rawProjection == m_azimuthal.Get()) return m_azimuthal->Project(point);
    return m_rectilinear->CRawRectilinearProj::Project(point);
}

void CEquiRectProjection::RawUnproject(CDoublePoint& point) const
{
    if (m_rawProjection == m_azimuthal.Get()) {
        m_azimuthal->Unproject(point);
    } else {
        m_rectilinear->CRawRectilinearProj::Unproject(point);
    }
}

CDoublePoint CEquiRectProjection::ImageToSphere(CDoublePoint point) const
{
    m_distortionProjection.ApplyDirect(point);
    RawUnproject(point);
    // The longitude is not wrapped: centre 350 plus 20 gives 370.
    return {GetPositionCentre().x + point.x, m_latitudeOffset + point.y};
}

bool CEquiRectProjection::SphereToImage(const CDoublePoint& sphere, CDoublePoint& image) const
{
    CDoublePoint q{sphere.x - GetPositionCentre().x, sphere.y - m_latitudeOffset};
    if (!RawProject(q)) return false;
    m_distortionProjection.ApplyInverse(q);
    image = q + m_opticalCentre;
    return true;
}

CDoublePoint CEquiRectProjection::ImageToEquirectangular(const CDoublePoint& point) const
{
    const CDoublePoint sphere = ImageToSphere(point);
    const CDoublePoint centre = GetPositionCentre();
    // The centre's longitude cancels out, and so does its latitude while the offset is latitude
    // minus tilt. The result then depends on tilt and roll but not on where the image lies on the
    // sphere.
    return {(sphere.x - centre.x) * m_pixelsPerDegree, (sphere.y - centre.y) * m_pixelsPerDegree};
}

} // namespace Vantor
