// An integer variable that lives in another object: its value is read through a getter of that
// object and written through a setter, so a search changes the object directly (a lens's distortion
// coefficient or misalignment, for instance).
//
// SetValue hands the setter the nearest integer, halves upward (2.5 gives 3, -2.5 gives -2), kept
// within the 32-bit range; a value that is not a number is ignored. GetValue asks the getter again
// each time, so it reports what the object holds, not what was last passed. The object is not
// owned: whoever builds the variable keeps the object alive for the variable's whole life.
#pragma once

#include "engine/alignment/OptimVariable.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace Vantor {

namespace AlignmentInternal {

// The nearest integer, halves upward, kept within the 32-bit range; false for a value that is not a
// number.
inline bool RoundToInt32(double value, int32_t& result)
{
    if (std::isnan(value)) return false;
    const double rounded = std::floor(value + 0.5);
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        result = std::numeric_limits<int32_t>::min();
    } else if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        result = std::numeric_limits<int32_t>::max();
    } else {
        result = static_cast<int32_t>(rounded);
    }
    return true;
}

} // namespace AlignmentInternal

template <class T>
class COptimIntVariableWithGetAndSet : public COptimVariable {
public:
    using Getter = int32_t (T::*)() const;
    using Setter = void (T::*)(int32_t);

    COptimIntVariableWithGetAndSet(std::string name, T* object, Getter getter, Setter setter, double value,
                                   double min, double max)
        : COptimVariable(EOptimVariableKind::Integer, value, min, max, 1.0),
          m_object(object), m_getter(getter), m_setter(setter)
    {
        SetName(std::move(name));
    }

    const double& GetValue() override
    {
        m_value = static_cast<double>((m_object->*m_getter)());
        return m_value;
    }

    void SetValue(double value) override
    {
        int32_t integer = 0;
        if (AlignmentInternal::RoundToInt32(value, integer)) (m_object->*m_setter)(integer);
    }

private:
    T* m_object;
    Getter m_getter;
    Setter m_setter;
};

} // namespace Vantor
