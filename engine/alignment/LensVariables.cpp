/*
 * Exposes a lens's focal length and type as search variables. The lens itself holds the state:
 * reading queries it and writing changes it at once, so a search alters the lens as it goes and
 * the lens must outlive the variable.
 */
#include "engine/alignment/LensVariables.h"

#include "engine/project/lens/Lens.h"

namespace Vantor {

namespace {
constexpr double kFrameWidthMillimetres = 36.0;
}

// The value goes to the base class only; the lens keeps its own focal length until SetValue is
// called.
COptimLensFocalVariable::COptimLensFocalVariable(CLens& lens, double value, double min, double max, double step)
    : COptimVariable(EOptimVariableKind::Continuous, value, min, max, step), m_lens(&lens)
{
    SetName("f");
}

const double& COptimLensFocalVariable::GetValue()
{
    // m_value merely backs the returned reference, so a later GetValue can change what an earlier
    // caller still refers to.
    m_value = m_lens->GetFocalLengthForWidth(kFrameWidthMillimetres);
    return m_value;
}

void COptimLensFocalVariable::SetValue(double value)
{
    m_lens->SetFieldOfView(m_lens->GetFieldOfView(value, kFrameWidthMillimetres));
}

COptimLensTypeVariable::COptimLensTypeVariable(CLens& lens)
    : COptimVariable(EOptimVariableKind::Integer, 0, 0, 1, 1), m_lens(&lens)
{
    SetName("lens");
}

const double& COptimLensTypeVariable::GetValue()
{
    switch (m_lens->GetType()) {
    case ELensType::FullFrameFisheye: m_value = 1; break;
    case ELensType::CircularFisheye: m_value = 2; break;
    // Any other type reads as 0, and writing that 0 back selects Rectilinear.
    default: m_value = 0; break;
    }
    return m_value;
}

void COptimLensTypeVariable::SetValue(double value)
{
    // Exact comparisons: anything between the known values is rectilinear.
    ELensType type = ELensType::Rectilinear;
    if (value == 1)
        type = ELensType::FullFrameFisheye;
    else if (value == 2)
        type = ELensType::CircularFisheye;
    m_lens->SetType(type);
}

} // namespace Vantor
