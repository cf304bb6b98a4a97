/*
 * Models a lens by its projection type, field of view and image circle, and converts between field
 * of view and focal length. Numeric setters ignore NaN, clamp the rest and clear the unchanged
 * mark; of the setters here, those for type and field of view notify handlers, and only on a real
 * change. Distortion and misalignment are senders of their own, so a handler is added to and
 * removed from all three together.
 */
#include "engine/project/lens/Lens.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

constexpr double kDegreesToRadians = 0.01745329252;
// Two divided by the rounded kDegreesToRadians, not by the exact factor, so the rounding cancels
// when a field of view is turned into a focal length and back.
constexpr double kTwoOverDegreesToRadians = 114.59155902579234;
constexpr double kFourOverDegreesToRadians = 229.18311805158467;
constexpr double kMinimumFieldOfView = 1.0;

bool IsKnownType(ELensType type)
{
    return type == ELensType::Rectilinear || type == ELensType::FullFrameFisheye ||
           type == ELensType::CircularFisheye;
}

struct CFilmSize {
    int32_t filmType;
    double first;
    double second;
};

// Rows are found by film number, not by position: there is no 8, so film 8 gets kUnknownFilmSide
// for both sides.
constexpr CFilmSize kFilmSizes[] = {
    {0, 24, 36},     {1, 16.2, 28.8}, {2, 19.2, 28.8}, {3, 19.2, 57.6}, {4, 42, 56},
    {5, 56, 56},     {6, 56, 65.33},  {7, 56, 84},     {9, 25.8, 34.4},
};
constexpr double kUnknownFilmSide = 36;

} // namespace

CLens::CLens()
{
    Reset();
}

CLens& CLens::operator=(const CLens& other)
{
    // The sender base is not assigned, so this lens keeps its own handler list; a new field has to
    // be added here by hand.
    if (this == &other) return *this;
    m_unchanged = other.m_unchanged;
    m_type = other.m_type;
    m_name = other.m_name;
    m_description = other.m_description;
    m_fieldOfView = other.m_fieldOfView;
    m_circleCentre = other.m_circleCentre;
    m_circleRadius = other.m_circleRadius;
    m_imageWidth = other.m_imageWidth;
    m_distortion = other.m_distortion;
    m_misalignment = other.m_misalignment;
    m_roll = other.m_roll;
    m_tilt = other.m_tilt;
    return *this;
}

void CLens::AddHandler(ILensNotificationHandler* handler)
{
    CLensNotificationSender::AddHandler(handler);
    m_distortion.AddHandler(handler);
    m_misalignment.AddHandler(handler);
}

void CLens::RemoveHandler(ILensNotificationHandler* handler)
{
    CLensNotificationSender::RemoveHandler(handler);
    m_distortion.RemoveHandler(handler);
    m_misalignment.RemoveHandler(handler);
}

void CLens::Reset()
{
    m_unchanged = true;
    m_type = ELensType::Rectilinear;
    m_name.clear();
    m_description.clear();
    m_fieldOfView = 58.0;
    m_circleCentre = {0.5, 0.5};
    m_circleRadius = 0.5;
    m_imageWidth = 0;
    m_distortion.Reset();
    m_misalignment.Reset();
    m_roll = CLensRoll();
    m_tilt = CLensTilt();
}

void CLens::SetType(ELensType type)
{
    if (!IsKnownType(type)) return;
    m_unchanged = false;
    if (type == m_type) return;
    m_type = type;
    // Sent before the field of view is narrowed; going from a circular fisheye at 200 degrees to
    // rectilinear sends a second notification once it is 120.
    Notify(ELensNotification::LensType);
    // A field of view beyond what the new type can show would give a meaningless focal length.
    const double narrowed = std::min(m_fieldOfView, GetMaxFieldOfView());
    if (narrowed != m_fieldOfView) {
        m_fieldOfView = narrowed;
        Notify(ELensNotification::FieldOfView);
    }
}

double CLens::GetMaxFieldOfView() const
{
    switch (m_type) {
    case ELensType::FullFrameFisheye: return 180.0;
    case ELensType::CircularFisheye: return 220.0;
    default: return 120.0;
    }
}

void CLens::SetFieldOfView(double degrees)
{
    // NaN would pass through std::clamp and then spread into the focal lengths.
    if (std::isnan(degrees)) return;
    const double clamped = std::clamp(degrees, kMinimumFieldOfView, GetMaxFieldOfView());
    m_unchanged = false;
    if (clamped == m_fieldOfView) return;
    m_fieldOfView = clamped;
    Notify(ELensNotification::FieldOfView);
}

void CLens::SetCircleXCenter(double x)
{
    if (std::isnan(x)) return;
    m_circleCentre.x = std::clamp(x, 0.0, 1.0);
    m_unchanged = false;
}

void CLens::SetCircleYCenter(double y)
{
    if (std::isnan(y)) return;
    m_circleCentre.y = std::clamp(y, 0.0, 1.0);
    m_unchanged = false;
}

void CLens::SetClampedCircleRadius(double radius)
{
    if (std::isnan(radius)) return;
    m_circleRadius = std::clamp(radius, 0.0, 0.5);
    m_unchanged = false;
}

void CLens::SetName(std::string name)
{
    m_name = std::move(name);
    m_unchanged = false;
}

void CLens::SetDescription(std::string description)
{
    m_description = std::move(description);
    m_unchanged = false;
}

double CLens::GetFocalLengthInPixels() const
{
    return GetFocalLengthForWidth(static_cast<double>(m_imageWidth));
}

double CLens::GetFocalLengthForWidth(double width) const
{
    const double angle = m_fieldOfView * kDegreesToRadians;
    // Both fisheye cases solve radius = 2 f sin(angle / 4) for f, the radius being half the width
    // or the image circle's; with a circle radius of 0.5 they agree. A rectilinear lens at 58
    // degrees and width 36 gives 18 / tan(29°), about 32.5.
    switch (m_type) {
    case ELensType::FullFrameFisheye: return width / (4 * std::sin(angle / 4));
    case ELensType::CircularFisheye: return m_circleRadius * width / (2 * std::sin(angle / 4));
    default: return width / 2 / std::tan(angle / 2);
    }
}

double CLens::GetFocalLengthForFilm(int32_t filmType) const
{
    return GetFocalLengthForWidth(std::max(GetFilmSize(filmType, false), GetFilmSize(filmType, true)));
}

double CLens::GetFieldOfView(double focalLength, double size) const
{
    switch (m_type) {
    case ELensType::FullFrameFisheye:
        // The clamp keeps asin in its domain: size 36 at focal length 5 gives 1.8, taken as 1,
        // hence 360 degrees; the result is not held to GetMaxFieldOfView.
        return std::asin(std::clamp(size / (4 * focalLength), -1.0, 1.0)) * kFourOverDegreesToRadians;
    case ELensType::CircularFisheye:
        return std::asin(std::clamp(size * m_circleRadius / (2 * focalLength), -1.0, 1.0)) *
               kFourOverDegreesToRadians;
    default: return std::atan2(size, 2 * focalLength) * kTwoOverDegreesToRadians;
    }
}

double CLens::GetFilmSize(int32_t filmType, bool secondSide)
{
    for (const CFilmSize& film : kFilmSizes) {
        if (film.filmType == filmType) return secondSide ? film.second : film.first;
    }
    return kUnknownFilmSide;
}

} // namespace Vantor
