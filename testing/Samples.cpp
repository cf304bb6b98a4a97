#include "testing/Samples.h"

#include <cstdlib>
#include <cstring>

namespace Testing {

bool SamplesRequired()
{
    const char* value = std::getenv("QUILVANT_REQUIRE_SAMPLES");
    return value && *value && std::strcmp(value, "0") != 0;
}

::testing::TestPartResult::Type SamplesMissingResult()
{
    return SamplesRequired() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

const char* SamplesMissingSummary()
{
    return SamplesRequired() ? "The sample photographs are missing, and QUILVANT_REQUIRE_SAMPLES requires them" : "";
}

} // namespace Testing
