/*
 * Provides the default clock as one stateless object, built on the first call and returned by
 * reference for the rest of the program.
 */
#include "engine/foundation/ProgressClock.h"

#include <chrono>

namespace Vantor {

namespace {

class CSteadyProgressClock final : public IProgressClock {
public:
    int64_t NowMilliseconds() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

const IProgressClock& SteadyProgressClock()
{
    static const CSteadyProgressClock clock;
    return clock;
}

} // namespace Vantor
