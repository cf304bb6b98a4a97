// Test doubles for the searches: a counting cost over the plain values of a list, a notifier that
// refuses from a given call on, and a short way to make a variable.
#pragma once

#include "engine/alignment/Minimizers.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vantor::Testing {

using CPoint = std::vector<double>;

inline CPoint ValuesOf(const COptimVariableList& variables)
{
    CPoint values;
    for (const CSmartPtr<IOptimVariable>& variable : variables) values.push_back(variable->GetValue());
    return values;
}

class CCountingCost : public IOptimCostFunctor {
public:
    explicit CCountingCost(std::function<double(const CPoint&)> cost) : m_cost(std::move(cost)) {}

    double Call(const COptimVariableList& variables) override
    {
        points.push_back(ValuesOf(variables));
        return m_cost(points.back());
    }

    size_t Evaluations() const { return points.size(); }
    double At(const CPoint& point) const { return m_cost(point); }

    std::vector<CPoint> points; // every evaluated point, in order

private:
    std::function<double(const CPoint&)> m_cost;
};

// Answers true to the first `allowed` calls and false from then on; records every fraction.
class CRefusingNotifier : public IProgressNotifier {
public:
    explicit CRefusingNotifier(size_t allowed) : m_allowed(allowed) {}

    bool SetProgress(double fraction) override
    {
        fractions.push_back(fraction);
        return fractions.size() <= m_allowed;
    }

    std::vector<double> fractions;

private:
    size_t m_allowed;
};

inline CSmartPtr<IOptimVariable> Variable(double value, double min, double max, double step,
                                          EOptimVariableKind kind = EOptimVariableKind::Continuous)
{
    return MakeCounted<COptimVariable>(kind, value, min, max, step);
}

} // namespace Vantor::Testing
