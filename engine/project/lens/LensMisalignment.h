// The misalignment of a lens's optical centre: horizontal and vertical offsets in percent of the
// image width and height, each kept within -10..10.
//
// The setters store the clamped value and announce ELensNotification::Misalignment on every call,
// changed or not. Copies start without listeners. Used by one thread at a time.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/lens/LensNotification.h"

#include <cstdint>

namespace Vantor {

inline constexpr int32_t kMisalignmentLimit = 10;

class ILensMisalignment {
public:
    virtual ~ILensMisalignment() = default;

    virtual void Reset() = 0;
    virtual bool IsNull() const = 0;
    virtual int32_t GetHorizontal() const = 0;
    virtual int32_t GetVertical() const = 0;
    virtual bool IsEqual(const ILensMisalignment& other) const = 0;
    virtual void SetHorizontal(int32_t horizontal) = 0;
    virtual void SetVertical(int32_t vertical) = 0;
    // The optical centre in pixels of an image of the given size: the image centre moved by the
    // misalignment.
    virtual CDoublePoint GetOpticalCentre(int32_t width, int32_t height) const = 0;
};

class CLensMisalignment : public ILensMisalignment, public CLensNotificationSender {
public:
    CLensMisalignment() = default;
    CLensMisalignment(const CLensMisalignment& other) = default;
    // Sets both values through the setters, announcing twice.
    CLensMisalignment& operator=(const CLensMisalignment& other);

    // Both 0; nothing announced.
    void Reset() override { m_horizontal = m_vertical = 0; }
    bool IsNull() const override { return m_horizontal == 0 && m_vertical == 0; }
    int32_t GetHorizontal() const override { return m_horizontal; }
    int32_t GetVertical() const override { return m_vertical; }
    bool IsEqual(const ILensMisalignment& other) const override;
    void SetHorizontal(int32_t horizontal) override;
    void SetVertical(int32_t vertical) override;
    CDoublePoint GetOpticalCentre(int32_t width, int32_t height) const override;

    // Takes the other's values (clamped) without announcing.
    void Assign(const ILensMisalignment& other);

private:
    int32_t m_horizontal = 0;
    int32_t m_vertical = 0;
};

} // namespace Vantor
