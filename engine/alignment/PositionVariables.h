// The search variables that move image positions: roll, tilt, longitude, latitude, and the delta and
// common roll and tilt of a row.
//
// Roll and tilt of a row are searched as a common value (the run context's common roll R or common
// tilt T) plus one delta per image: a delta variable's value is its image's roll (tilt) minus R (T),
// and setting it writes R + x (T + x) into the position and, when one is linked, into a second
// position that follows it (the closing copy of a wrapping row). Setting a common variable moves R
// (T) and every member by the same amount, keeping the differences between members. Building any
// roll variable sets R back to 0, building any tilt variable sets T back to 0.
//
// Positions are not owned: the run keeps them alive. The longitude and latitude variables write the
// centre only when it moves by more than 1e-8 in either coordinate, through the linked setter when
// the position's tilt follows its latitude.
#pragma once

#include "engine/alignment/OptimRunContext.h"
#include "engine/alignment/OptimVariable.h"

#include <cstddef>
#include <vector>

namespace Vantor {

class CImagePosition;

// Sets the centre unless both coordinates are within 1e-8 of the current ones.
void SetPositionCentre(CImagePosition& position, double longitude, double latitude);

// A plain value in [-15, 15] named "r".
class COptimRollVariable : public COptimVariable {
public:
    COptimRollVariable(CSmartPtr<COptimRunContext> run, double step);

protected:
    CSmartPtr<COptimRunContext> m_run;
};

// A plain value in [-75, 75] named "t".
class COptimTiltVariable : public COptimVariable {
public:
    COptimTiltVariable(CSmartPtr<COptimRunContext> run, double step);

protected:
    CSmartPtr<COptimRunContext> m_run;
};

// The position's longitude, in [0, 450], named "p".
class COptimLongitudeVariable : public COptimVariable {
public:
    COptimLongitudeVariable(CImagePosition& position, double step);
    const double& GetValue() override;
    void SetValue(double value) override;

private:
    CImagePosition* m_position;
};

// The position's latitude, in [-55, 55], named "la".
class COptimLatitudeVariable : public COptimVariable {
public:
    COptimLatitudeVariable(CImagePosition& position, double step);
    const double& GetValue() override;
    void SetValue(double value) override;

private:
    CImagePosition* m_position;
};

// Tilt of one image relative to T, named "dt", step 0.1; bounds [min(-75 - T, -20), max(75 - T, 20)].
class COptimDeltaTiltVariable : public COptimTiltVariable {
public:
    COptimDeltaTiltVariable(CSmartPtr<COptimRunContext> run, size_t index, CImagePosition& position,
                            CImagePosition* linked = nullptr);
    const double& GetValue() override;
    void SetValue(double value) override;
    const double& GetMin() override;
    const double& GetMax() override;

    size_t GetIndex() const { return m_index; }
    CImagePosition& GetPosition() const { return *m_position; }
    CImagePosition* GetLinkedPosition() const { return m_linked; }

private:
    size_t m_index;
    CImagePosition* m_position;
    CImagePosition* m_linked;
};

// Roll of one image relative to R, named "dr", step 0.1; bounds [min(-15 - R, -15), max(15 - R, 15)].
class COptimDeltaRollVariable : public COptimRollVariable {
public:
    COptimDeltaRollVariable(CSmartPtr<COptimRunContext> run, size_t index, CImagePosition& position,
                            CImagePosition* linked = nullptr);
    const double& GetValue() override;
    void SetValue(double value) override;
    const double& GetMin() override;
    const double& GetMax() override;

    size_t GetIndex() const { return m_index; }
    CImagePosition& GetPosition() const { return *m_position; }
    CImagePosition* GetLinkedPosition() const { return m_linked; }

private:
    size_t m_index;
    CImagePosition* m_position;
    CImagePosition* m_linked;
};

// T itself, named "t", step 0.1. With m = min(0, smallest member value) and M = max(0, largest):
// bounds [-75 - m, 75 - M].
class COptimCommonTiltVariable : public COptimTiltVariable {
public:
    explicit COptimCommonTiltVariable(CSmartPtr<COptimRunContext> run);
    const double& GetValue() override;
    void SetValue(double value) override;
    const double& GetMin() override;
    const double& GetMax() override;

    void AddMember(CSmartPtr<COptimDeltaTiltVariable> member);
    const std::vector<CSmartPtr<COptimDeltaTiltVariable>>& GetMembers() const { return m_members; }

private:
    std::vector<CSmartPtr<COptimDeltaTiltVariable>> m_members;
    std::vector<double> m_saved;
};

// R itself, named "r", step 0.1. Bounds relative to the current R: [R - 15 - m, R + 15 - M], m and M
// as for the common tilt.
class COptimCommonRollVariable : public COptimRollVariable {
public:
    explicit COptimCommonRollVariable(CSmartPtr<COptimRunContext> run);
    const double& GetValue() override;
    void SetValue(double value) override;
    const double& GetMin() override;
    const double& GetMax() override;

    void AddMember(CSmartPtr<COptimDeltaRollVariable> member);
    const std::vector<CSmartPtr<COptimDeltaRollVariable>>& GetMembers() const { return m_members; }

private:
    std::vector<CSmartPtr<COptimDeltaRollVariable>> m_members;
    std::vector<double> m_saved;
};

} // namespace Vantor
