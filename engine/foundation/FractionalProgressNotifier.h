// Maps the progress of one step, 0 to 1, onto the sub-range [start, end] of a parent notifier.
//
// Fractions outside [0, 1] (NaN too) are ignored and never stop the work; others are passed to the
// parent, whose answer is returned. The ends map exactly: 0 gives start and 1 gives end, so nested
// steps meet without gaps or overshoot. A null parent never stops the work. The parent is not owned
// and must outlive this notifier.
#pragma once

#include "engine/foundation/ProgressInterfaces.h"

namespace Vantor {

class CFractionalProgressNotifier final : public IProgressNotifier {
public:
    CFractionalProgressNotifier(IProgressNotifier* parent, double start, double end) noexcept;

    void SetRange(double start, double end) noexcept;
    bool SetProgress(double fraction) override;

private:
    IProgressNotifier* m_parent;
    double m_start = 0.0;
    double m_end = 0.0;
};

} // namespace Vantor
