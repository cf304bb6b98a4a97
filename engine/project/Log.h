// ILog: the log a batch run driven by an outside harness attaches to the project it runs. Level 0
// lines are the run's messages (written only while the log reports itself enabled), level 1 lines
// its report (checksums).
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>

namespace Vantor {

class ILog : public CRefCount {
public:
    virtual bool IsEnabled() = 0;
    virtual void Write(int32_t level, const char* text) = 0;
};

} // namespace Vantor
