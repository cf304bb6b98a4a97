// Steps of the panorama run that are built elsewhere and not joined to this library yet. Until
// then each one reports kMessagePanoramaRunNotAvailable and fails, so a run that reaches one ends
// with a clear error instead of a wrong or empty result.
#pragma once

#include "engine/foundation/RefCount.h"

namespace Vantor::Execution {

class CContext;
class CImageRow;

// Refines the positions of a secondary row against the row it was placed from.
class CSecondaryRowOptimizer {
public:
    CSecondaryRowOptimizer(CContext& context, CImageRow& row, CImageRow& reference, bool wrap);
    bool Run();

private:
    CContext& m_context;
};

} // namespace Vantor::Execution
