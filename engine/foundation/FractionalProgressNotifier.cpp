#include "engine/foundation/FractionalProgressNotifier.h"

#include <cmath>

namespace Vantor {

CFractionalProgressNotifier::CFractionalProgressNotifier(IProgressNotifier* parent, double start,
                                                         double end) noexcept
    : m_parent(parent)
{
    SetRange(start, end);
}

void CFractionalProgressNotifier::SetRange(double start, double end) noexcept
{
    m_start = start;
    m_end = end;
}

bool CFractionalProgressNotifier::SetProgress(double fraction)
{
    if (!(fraction >= 0.0 && fraction <= 1.0) || !m_parent) return true;
    // lerp is exact at both ends, unlike start + fraction * (end - start).
    return m_parent->SetProgress(std::lerp(m_start, m_end, fraction));
}

} // namespace Vantor
