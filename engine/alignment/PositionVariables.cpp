/*
 * Exposes longitude, latitude, tilt and roll of image positions as search variables that read and
 * write the positions directly. A position stores its absolute tilt and roll while the run context
 * stores the common part, so a delta is a difference worked out on each read and shifts if the
 * common part changes alone. The common variables therefore save and rewrite their members' deltas
 * around a change. Build the roll and tilt variables of a run before setting common values, since
 * each construction zeroes the shared one.
 */
#include "engine/alignment/PositionVariables.h"

#include "engine/project/ImagePosition.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vantor {

namespace {

// (min(0, smallest), max(0, largest)) of the members' values.
template <class Member>
std::pair<double, double> MemberRange(const std::vector<CSmartPtr<Member>>& members)
{
    // Starting at 0 counts the common value itself as a delta of 0: deltas 2 and 5 give (0, 5),
    // and no members give (0, 0).
    double low = 0;
    double high = 0;
    for (const auto& member : members) {
        const double value = member->GetValue();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return {low, high};
}

} // namespace

void SetPositionCentre(CImagePosition& position, double longitude, double latitude)
{
    const CDoublePoint& centre = position.GetCentre();
    // The comparison is with the stored centre, so a smaller move is dropped and GetValue still
    // returns the old coordinate.
    if (std::fabs(longitude - centre.x) <= 1e-8 && std::fabs(latitude - centre.y) <= 1e-8) return;
    if (position.IsTiltLinkedToLatitude())
        position.SetCentreLinked({longitude, latitude});
    else
        position.SetCentre({longitude, latitude});
}

COptimRollVariable::COptimRollVariable(CSmartPtr<COptimRunContext> run, double step)
    : COptimVariable(EOptimVariableKind::Continuous, 0, -15, 15, step), m_run(std::move(run))
{
    SetName("r");
    // Goes through m_run because run has been moved from. Positions keep their roll: one at 5 with
    // R = 2 had delta 3 and now reads 5.
    m_run->SetCommonRoll(0);
}

COptimTiltVariable::COptimTiltVariable(CSmartPtr<COptimRunContext> run, double step)
    : COptimVariable(EOptimVariableKind::Continuous, 0, -75, 75, step), m_run(std::move(run))
{
    SetName("t");
    m_run->SetCommonTilt(0);
}

COptimLongitudeVariable::COptimLongitudeVariable(CImagePosition& position, double step)
    : COptimVariable(EOptimVariableKind::Continuous, 0, 0, 450, step), m_position(&position)
{
    SetName("p");
}

const double& COptimLongitudeVariable::GetValue()
{
    // The returned reference is to m_value, which the next call overwrites; copy the number to
    // keep it.
    m_value = m_position->GetCentre().x;
    return m_value;
}

void COptimLongitudeVariable::SetValue(double value)
{
    SetPositionCentre(*m_position, value, m_position->GetCentre().y);
}

COptimLatitudeVariable::COptimLatitudeVariable(CImagePosition& position, double step)
    : COptimVariable(EOptimVariableKind::Continuous, 0, -55, 55, step), m_position(&position)
{
    SetName("la");
}

const double& COptimLatitudeVariable::GetValue()
{
    m_value = m_position->GetCentre().y;
    return m_value;
}

void COptimLatitudeVariable::SetValue(double value)
{
    SetPositionCentre(*m_position, m_position->GetCentre().x, value);
}

COptimDeltaTiltVariable::COptimDeltaTiltVariable(CSmartPtr<COptimRunContext> run, size_t index,
                                                 CImagePosition& position, CImagePosition* linked)
    : COptimTiltVariable(std::move(run), 0.1), m_index(index), m_position(&position), m_linked(linked)
{
    SetName("dt");
}

const double& COptimDeltaTiltVariable::GetValue()
{
    m_value = m_position->GetTilt() - m_run->GetCommonTilt();
    return m_value;
}

void COptimDeltaTiltVariable::SetValue(double value)
{
    // The sum uses T as it is now, and the linked position receives the same absolute tilt,
    // whatever it held before.
    const double tilt = m_run->GetCommonTilt() + value;
    m_position->SetTilt(tilt);
    if (m_linked) m_linked->SetTilt(tilt);
}

const double& COptimDeltaTiltVariable::GetMin()
{
    m_min = std::min(-75 - m_run->GetCommonTilt(), -20.0);
    return m_min;
}

const double& COptimDeltaTiltVariable::GetMax()
{
    // With T = 60 the limit 75 - 60 = 15 is widened to 20, so the image's tilt may reach 80.
    m_max = std::max(75 - m_run->GetCommonTilt(), 20.0);
    return m_max;
}

COptimDeltaRollVariable::COptimDeltaRollVariable(CSmartPtr<COptimRunContext> run, size_t index,
                                                 CImagePosition& position, CImagePosition* linked)
    : COptimRollVariable(std::move(run), 0.1), m_index(index), m_position(&position), m_linked(linked)
{
    SetName("dr");
}

const double& COptimDeltaRollVariable::GetValue()
{
    m_value = m_position->GetRoll() - m_run->GetCommonRoll();
    return m_value;
}

void COptimDeltaRollVariable::SetValue(double value)
{
    // SetRoll announces only a real change.
    const double roll = m_run->GetCommonRoll() + value;
    m_position->SetRoll(roll);
    if (m_linked) m_linked->SetRoll(roll);
}

const double& COptimDeltaRollVariable::GetMin()
{
    m_min = std::min(-15 - m_run->GetCommonRoll(), -15.0);
    return m_min;
}

const double& COptimDeltaRollVariable::GetMax()
{
    // With R = 4 this gives max(11, 15) = 15, and GetMin gives min(-19, -15) = -19.
    m_max = std::max(15 - m_run->GetCommonRoll(), 15.0);
    return m_max;
}

COptimCommonTiltVariable::COptimCommonTiltVariable(CSmartPtr<COptimRunContext> run)
    : COptimTiltVariable(std::move(run), 0.1)
{
}

const double& COptimCommonTiltVariable::GetValue()
{
    m_value = m_run->GetCommonTilt();
    return m_value;
}

void COptimCommonTiltVariable::SetValue(double value)
{
    // The deltas must be saved before T moves, because members compute them from T; read
    // afterwards, they would write back the old tilts. With T = 2 and tilts 5 and 1, the deltas
    // are 3 and -1, and setting T = 4 gives tilts 7 and 3.
    m_saved.clear();
    for (const auto& member : m_members) m_saved.push_back(member->GetValue());
    m_run->SetCommonTilt(value);
    for (size_t i = 0; i < m_members.size(); ++i) m_members[i]->SetValue(m_saved[i]);
}

const double& COptimCommonTiltVariable::GetMin()
{
    // Deltas -3 and 5 give the range [-72, 70], at whose ends the outermost image sits at -75 or
    // 75.
    m_min = -75 - MemberRange(m_members).first;
    return m_min;
}

const double& COptimCommonTiltVariable::GetMax()
{
    m_max = 75 - MemberRange(m_members).second;
    return m_max;
}

void COptimCommonTiltVariable::AddMember(CSmartPtr<COptimDeltaTiltVariable> member)
{
    // The member must share this variable's run context, or its SetValue would add its delta to a
    // different T.
    m_members.push_back(std::move(member));
}

COptimCommonRollVariable::COptimCommonRollVariable(CSmartPtr<COptimRunContext> run)
    : COptimRollVariable(std::move(run), 0.1)
{
}

const double& COptimCommonRollVariable::GetValue()
{
    m_value = m_run->GetCommonRoll();
    return m_value;
}

void COptimCommonRollVariable::SetValue(double value)
{
    // Same order as for tilt: save the deltas, move R, then write them back.
    m_saved.clear();
    for (const auto& member : m_members) m_saved.push_back(member->GetValue());
    m_run->SetCommonRoll(value);
    for (size_t i = 0; i < m_members.size(); ++i) m_members[i]->SetValue(m_saved[i]);
}

const double& COptimCommonRollVariable::GetMin()
{
    // The window moves with R, so read it again after SetValue. With R = 2 and deltas -3 and 5 it
    // is [-10, 12].
    m_min = m_run->GetCommonRoll() - 15 - MemberRange(m_members).first;
    return m_min;
}

const double& COptimCommonRollVariable::GetMax()
{
    m_max = m_run->GetCommonRoll() + 15 - MemberRange(m_members).second;
    return m_max;
}

void COptimCommonRollVariable::AddMember(CSmartPtr<COptimDeltaRollVariable> member)
{
    m_members.push_back(std::move(member));
}

} // namespace Vantor
