// CLens: the lens the photographs of a project were taken with: its projection type, horizontal
// field of view, the circle of a circular fisheye, radial distortion, misalignment of the optical
// centre, and a tilt and roll. CStockLens is a lens of the stock lens folder.
//
// Listeners added to the lens also hear its distortion and misalignment, so they receive
// ELensNotification LensType, FieldOfView, Distortion and Misalignment. Setters clamp instead of
// failing and ignore values that are not numbers. The field of view always lies within
// 1..GetMaxFieldOfView() of the type: changing the type narrows it when needed, announcing
// FieldOfView after LensType. The "unchanged" mark is cleared by the type, field of view, name and
// description setters (also when the value stays) and by users that derive data from the lens.
//
// The circle (centre in parts of the image width and height, radius in parts of the image width)
// and the image width in pixels are plain values without announcement. Copies carry every value but
// no listeners; assignment announces only through the distortion and misalignment it assigns.
// A lens is used by one thread at a time.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/lens/LensAngles.h"
#include "engine/project/lens/LensDistortion.h"
#include "engine/project/lens/LensMisalignment.h"
#include "engine/project/lens/LensNotification.h"

#include <cstdint>
#include <string>

namespace Vantor {

enum class ELensType : int32_t {
    Rectilinear = 0,
    FullFrameFisheye = 1, // equisolid angle over the whole frame
    CircularFisheye = 2,  // equisolid angle, the image holds a circle
};

class CLens : public CRefCount, public CLensNotificationSender {
public:
    CLens();
    CLens(const CLens& other) = default;
    CLens& operator=(const CLens& other);
    ~CLens() override = default;

    // Registers with the lens, its distortion and its misalignment, in this order.
    void AddHandler(ILensNotificationHandler* handler) override;
    void RemoveHandler(ILensNotificationHandler* handler) override;

    // The values of a new lens: rectilinear, 58 degrees, circle centred with radius 0.5, image width
    // 0, no distortion or misalignment, roll and tilt 0, marked unchanged. Nothing announced.
    void Reset();

    bool IsUnchanged() const { return m_unchanged; }
    void SetUnchanged(bool unchanged) { m_unchanged = unchanged; }

    ELensType GetType() const { return m_type; }
    // A value outside the known types is ignored.
    void SetType(ELensType type);

    // 120 degrees for a rectilinear lens, 180 for a full-frame and 220 for a circular fisheye.
    double GetMaxFieldOfView() const;
    double GetFieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(double degrees);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name);
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string description);

    const CDoublePoint& GetCircleCentre() const { return m_circleCentre; }
    void SetCircleCentre(const CDoublePoint& centre) { m_circleCentre = centre; }
    double GetCircleRadius() const { return m_circleRadius; }
    void SetCircleRadius(double radius) { m_circleRadius = radius; }
    // The setters of the lens files: the centre clamped to 0..1, the radius to 0..0.5; a value that
    // is not a number is ignored. Each clears the "unchanged" mark.
    void SetCircleXCenter(double x);
    void SetCircleYCenter(double y);
    void SetClampedCircleRadius(double radius);
    uint32_t GetImageWidth() const { return m_imageWidth; }
    void SetImageWidth(uint32_t width) { m_imageWidth = width; }

    CLensDistortion& GetDistortion() { return m_distortion; }
    const CLensDistortion& GetDistortion() const { return m_distortion; }
    CLensMisalignment& GetMisalignment() { return m_misalignment; }
    const CLensMisalignment& GetMisalignment() const { return m_misalignment; }

    const CLensRoll& GetRoll() const { return m_roll; }
    void SetRoll(double degrees) { m_roll.Set(degrees); }
    const CLensTilt& GetTilt() const { return m_tilt; }
    void SetTilt(double degrees) { m_tilt.Set(degrees); }

    // The focal length for the lens's image width, in pixels.
    double GetFocalLengthInPixels() const;
    // The focal length for an image of the given width, in its unit.
    double GetFocalLengthForWidth(double width) const;
    // The focal length in millimetres for the long side of a film type.
    double GetFocalLengthForFilm(int32_t filmType) const;
    // The field of view in degrees that this lens type gives with the focal length over the size.
    double GetFieldOfView(double focalLength, double size) const;

    // One side of a film type in millimetres: the first side, or the second when secondSide is set.
    // Unknown film types are 36 by 36.
    static double GetFilmSize(int32_t filmType, bool secondSide);

private:
    bool m_unchanged = true;
    ELensType m_type = ELensType::Rectilinear;
    std::string m_name;
    std::string m_description;
    double m_fieldOfView = 58.0;
    CDoublePoint m_circleCentre{0.5, 0.5};
    double m_circleRadius = 0.5;
    uint32_t m_imageWidth = 0;
    CLensDistortion m_distortion;
    CLensMisalignment m_misalignment;
    CLensRoll m_roll;
    CLensTilt m_tilt;
};

class CStockLens : public CLens {};

} // namespace Vantor
