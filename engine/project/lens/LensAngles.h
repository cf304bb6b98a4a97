// The roll and tilt of a lens (and of a project, which uses the same types): one angle in degrees,
// clamped when set to -15..15 (roll) or -75..75 (tilt). A value that is not a number is ignored.
#pragma once

#include <algorithm>
#include <cmath>

namespace Vantor {

template <int Limit>
class CClampedAngle {
public:
    static constexpr double kLimit = Limit;

    CClampedAngle() = default;
    explicit CClampedAngle(double degrees) { Set(degrees); }

    void Set(double degrees)
    {
        if (!std::isnan(degrees)) m_degrees = std::clamp(degrees, -kLimit, kLimit);
    }
    double Get() const { return m_degrees; }
    bool operator==(const CClampedAngle&) const = default;

private:
    double m_degrees = 0;
};

class CLensRoll : public CClampedAngle<15> {
public:
    using CClampedAngle::CClampedAngle;
};

class CLensTilt : public CClampedAngle<75> {
public:
    using CClampedAngle::CClampedAngle;
};

} // namespace Vantor
