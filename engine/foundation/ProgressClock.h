// The clock that progress throttling reads: milliseconds on a monotonic clock.
//
// Only differences between readings matter. The steady clock is the default; tests pass a clock of
// their own. A clock must outlive every notifier that reads it.
#pragma once

#include <cstdint>

namespace Vantor {

class IProgressClock {
public:
    virtual int64_t NowMilliseconds() const = 0;

protected:
    ~IProgressClock() = default;
};

// The process-wide clock over std::chrono::steady_clock.
const IProgressClock& SteadyProgressClock();

} // namespace Vantor
