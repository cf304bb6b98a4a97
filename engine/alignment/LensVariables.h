// Search variables that change a lens: its focal length and its projection type.
//
// The focal variable ("f") reads the focal length in millimetres for a 36 mm wide frame and writes
// it back as the field of view that focal length gives (the lens clamps it to its type's limits).
// The type variable ("lens", integer, [0, 1], step 1) stands for 0 rectilinear, 1 full-frame and
// 2 circular fisheye; any other value sets rectilinear. Its range lets a grid visit only the first
// two. The lens is not owned.
#pragma once

#include "engine/alignment/OptimVariable.h"

namespace Vantor {

class CLens;

class COptimLensFocalVariable : public COptimVariable {
public:
    COptimLensFocalVariable(CLens& lens, double value, double min, double max, double step);
    const double& GetValue() override;
    void SetValue(double value) override;

private:
    CLens* m_lens;
};

class COptimLensTypeVariable : public COptimVariable {
public:
    explicit COptimLensTypeVariable(CLens& lens);
    const double& GetValue() override;
    void SetValue(double value) override;

private:
    CLens* m_lens;
};

} // namespace Vantor
