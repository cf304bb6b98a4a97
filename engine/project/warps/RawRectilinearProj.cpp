#include "engine/project/warps/RawRectilinearProj.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

constexpr double kPlaneCosineLimit = 1e-9;          // rectilinear: on or behind the image plane
constexpr double kBehindCosineLimit = -0.999999999; // fisheye: straight behind the camera
constexpr double kPoleCosineLimit = 1e-9;
constexpr double kSquareRootOfTwo = 1.4142135624;

double ClampUnit(double value)
{
    return std::clamp(value, -1.0, 1.0);
}

// The camera frame sees the roll undone: (u, v) are the plane coordinates before the roll.
struct CUnrolled {
    double u;
    double v;
    double r2;
};

CUnrolled Unroll(const CDoublePoint& p, double sinRoll, double cosRoll)
{
    const double v = p.y * cosRoll + sinRoll * p.x;
    const double u = cosRoll * p.x - p.y * sinRoll;
    return {u, v, v * v + u * u};
}

} // namespace

CRawRectilinearProj::CRawRectilinearProj(double focal, double tiltRadians, double rollRadians)
    : m_focal(focal), m_focalSquared(focal * focal), m_tilt(tiltRadians), m_roll(rollRadians),
      m_sinTilt(std::sin(tiltRadians)), m_cosTilt(std::cos(tiltRadians)), m_sinRoll(std::sin(rollRadians)),
      m_cosRoll(std::cos(rollRadians))
{
}

void CRawRectilinearProj::SetFocal(double focal)
{
    m_focal = focal;
    m_focalSquared = focal * focal;
}

void CRawRectilinearProj::SetTilt(double degrees)
{
    const double radians = degrees * kRawRadiansPerDegree;
    if (radians == m_tilt) return;
    m_tilt = radians;
    m_sinTilt = std::sin(radians);
    m_cosTilt = std::cos(radians);
}

void CRawRectilinearProj::SetRoll(double degrees)
{
    const double radians = degrees * kRawRadiansPerDegree;
    if (radians == m_roll) return;
    m_roll = radians;
    m_sinRoll = std::sin(radians);
    m_cosRoll = std::cos(radians);
}

// The latitude comes from the direction's upward component in the tilted frame. The longitude is
// taken with atan2 of its rightward and forward-horizontal components rather than as the arc cosine
// of their ratio: the same angle, but without losing digits next to the camera's meridian or when
// the tilt is +-90 degrees, where the ratio is two tiny numbers divided.
CDoublePoint CRawRectilinearProj::ToSphere(const CCameraDirection& d) const
{
    const double latitude = std::asin(ClampUnit(d.up * m_cosTilt + d.forward * m_sinTilt));
    double longitude = 0;
    if (std::fabs(std::cos(latitude)) >= kPoleCosineLimit) {
        const double right = d.right == 0 ? 0.0 : d.right; // no -0: the meridian behind is +180
        longitude = std::atan2(right, d.forward * m_cosTilt - d.up * m_sinTilt);
    }
    return {longitude * kRawDegreesPerRadian, latitude * kRawDegreesPerRadian};
}

bool CRawRectilinearProj::Project(CDoublePoint& point) const
{
    const CSphereAngles a = Angles(point);
    const double c = a.axisCosine;
    if (!(c >= kPlaneCosineLimit)) { // a NaN fails too
        point = {a.longitude, a.latitude};
        return false;
    }
    const double y = (m_cosTilt * a.sinLatitude - a.cosLongitude * (a.cosLatitude * m_sinTilt)) * m_focal / c;
    const double x = a.cosLatitude * (std::sin(a.longitude) * m_focal) / c;
    point = ApplyRoll(x, y);
    return true;
}

void CRawRectilinearProj::Unproject(CDoublePoint& point) const
{
    const CUnrolled p = Unroll(point, m_sinRoll, m_cosRoll);
    const double distance = std::sqrt(p.r2 + m_focalSquared); // from the centre of projection
    point = ToSphere({p.u / distance, p.v / distance, m_focal / distance});
}

bool CRawAzimuthalProj::Project(CDoublePoint& point) const
{
    const CSphereAngles a = Angles(point);
    if (!(a.axisCosine >= kBehindCosineLimit)) {
        point = {a.longitude, a.latitude};
        return false;
    }
    const double k = m_focal * kSquareRootOfTwo / std::sqrt(a.axisCosine + 1);
    const double y = (a.sinLatitude * m_cosTilt - a.cosLongitude * (a.cosLatitude * m_sinTilt)) * k;
    const double x = a.cosLatitude * (std::sin(a.longitude) * k);
    point = ApplyRoll(x, y);
    return true;
}

// A plane point at radius r lies at angle theta from the axis with cos theta = 1 - r^2 / (2 f^2)
// and sin theta = r sqrt(4 f^2 - r^2) / (2 f^2); beyond r = 2 f, straight behind.
void CRawAzimuthalProj::Unproject(CDoublePoint& point) const
{
    const CUnrolled p = Unroll(point, m_sinRoll, m_cosRoll);
    const double q = 2 * m_focalSquared;
    const double room = 4 * m_focalSquared - p.r2;
    const double w = room < 0 ? 0.0 : std::sqrt(room);
    point = ToSphere({w * p.u / q, w * p.v / q, std::max(1 - p.r2 / q, -1.0)});
}

} // namespace Vantor
