// The sample photographs some tests need. Without them such a test is skipped, unless the run
// requires them (QUILVANT_REQUIRE_SAMPLES=1, set by tools/test and so by CI): then it fails, so
// that a test run never passes with the photograph tests silently left out.
#pragma once

#include <gtest/gtest.h>

namespace Testing {

// Whether QUILVANT_REQUIRE_SAMPLES is set to something other than "" or "0".
bool SamplesRequired();
// A skip, or a fatal failure when the samples are required.
::testing::TestPartResult::Type SamplesMissingResult();
const char* SamplesMissingSummary();

} // namespace Testing

// Ends the test for want of the sample photographs, like GTEST_SKIP() (a skip with the reason) or,
// when the run requires them, like FAIL().
#define QUILVANT_SAMPLES_MISSING(reason)                                                                  \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, ::Testing::SamplesMissingSummary(),                        \
                             ::Testing::SamplesMissingResult())                                            \
           << (reason)
