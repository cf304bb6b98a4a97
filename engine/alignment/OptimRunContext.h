// The state that all variables of one optimisation run share: the common roll and the common tilt
// (degrees) that the roll and tilt variables of a row are measured from.
//
// Each optimiser makes its own context and hands it to every variable it builds, so two runs never
// see each other's values. Both values start at 0; a roll variable sets the common roll back to 0
// when it is built, a tilt variable the common tilt, and the values stay as they were left until
// then. Variables hold the context by CSmartPtr, so it lives as long as any of them. A context is
// used by the one thread that runs the optimisation.
#pragma once

#include "engine/foundation/RefCount.h"

namespace Vantor {

class COptimRunContext : public CRefCount {
public:
    double GetCommonRoll() const { return m_commonRoll; }
    void SetCommonRoll(double roll) { m_commonRoll = roll; }
    double GetCommonTilt() const { return m_commonTilt; }
    void SetCommonTilt(double tilt) { m_commonTilt = tilt; }

private:
    double m_commonRoll = 0;
    double m_commonTilt = 0;
};

} // namespace Vantor
