// The variables of the numerical searches: a named, bounded, stepped value behind IOptimVariable.
//
// A search changes a variable only through SetValue and reads it through GetValue; what the value
// stands for is the variable's own business (a derived variable may write it straight into an image
// position or a lens, and compute it on demand). Value, bounds and step are handed out by reference
// so that a computed value can be kept in the variable's own field. A step of 0 means that the
// variable is not searched. Nothing is clamped or validated on the way in: the searches test the
// bounds themselves. Variables are reference counted and used by one thread at a time.
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vantor {

enum class EOptimVariableKind : int32_t {
    Continuous = 0,
    Integer = 1,
};

class IOptimVariable : public CRefCount {
public:
    ~IOptimVariable() override = default;

    virtual const double& GetValue() = 0;
    virtual void SetValue(double value) = 0;
    virtual const double& GetMin() = 0;
    virtual const double& GetMax() = 0;
    virtual const double& GetStep() = 0;
    virtual void SetMin(double min) = 0;
    virtual void SetMax(double max) = 0;
    virtual void SetStep(double step) = 0;
    virtual EOptimVariableKind GetKind() const = 0;
    virtual bool IsValid() const = 0;
    virtual const char* GetName() const = 0;
};

// The order of a list is the order in which the searches visit the variables; in a grid the last
// variable changes fastest.
using COptimVariableList = std::vector<CSmartPtr<IOptimVariable>>;

// The plain variable, and the base of every concrete one.
class COptimVariable : public IOptimVariable {
public:
    COptimVariable(EOptimVariableKind kind, double value, double min, double max, double step);

    const double& GetValue() override { return m_value; }
    void SetValue(double value) override { m_value = value; }
    const double& GetMin() override { return m_min; }
    const double& GetMax() override { return m_max; }
    const double& GetStep() override { return m_step; }
    void SetMin(double min) override { m_min = min; }
    void SetMax(double max) override { m_max = max; }
    void SetStep(double step) override { m_step = step; }
    EOptimVariableKind GetKind() const override { return m_kind; }
    bool IsValid() const override { return true; }
    const char* GetName() const override { return m_name.c_str(); }

    void SetName(std::string name) { m_name = std::move(name); }

protected:
    double m_value;
    double m_min;
    double m_max;
    double m_step;
    EOptimVariableKind m_kind;
    std::string m_name;
};

} // namespace Vantor
