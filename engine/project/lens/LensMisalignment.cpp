/*
 * Keeps the two offsets clamped on each way in, the setters announcing and Assign staying silent,
 * and turns them into the pixel position of the optical centre.
 */
#include "engine/project/lens/LensMisalignment.h"

#include <algorithm>

namespace Vantor {

namespace {

int32_t ClampMisalignment(int32_t value)
{
    return std::clamp(value, -kMisalignmentLimit, kMisalignmentLimit);
}

} // namespace

CLensMisalignment& CLensMisalignment::operator=(const CLensMisalignment& other)
{
    if (this == &other) return *this;
    // Listeners called here see the new horizontal value together with the old vertical one.
    SetHorizontal(other.m_horizontal);
    SetVertical(other.m_vertical);
    return *this;
}

bool CLensMisalignment::IsEqual(const ILensMisalignment& other) const
{
    return m_horizontal == other.GetHorizontal() && m_vertical == other.GetVertical();
}

void CLensMisalignment::SetHorizontal(int32_t horizontal)
{
    m_horizontal = ClampMisalignment(horizontal);
    Notify(ELensNotification::Misalignment);
}

void CLensMisalignment::SetVertical(int32_t vertical)
{
    m_vertical = ClampMisalignment(vertical);
    Notify(ELensNotification::Misalignment);
}

CDoublePoint CLensMisalignment::GetOpticalCentre(int32_t width, int32_t height) const
{
    // Offset 10 at width 4000 gives 60 * 4000 / 100 = 2400, the centre 2000 moved by 400; the
    // double factor keeps fractions of a pixel.
    return {(m_horizontal + 50) * double(width) / 100, (m_vertical + 50) * double(height) / 100};
}

void CLensMisalignment::Assign(const ILensMisalignment& other)
{
    m_horizontal = ClampMisalignment(other.GetHorizontal());
    m_vertical = ClampMisalignment(other.GetVertical());
}

} // namespace Vantor
