// The FFT library loads once per process, on the first Transform of any test: every test of this
// program gets the one from the build tree, whichever runs first.
#include "engine/render/FFT.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CFFTLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Vantor::SetFFTLibraryPath(QUILVANT_FFT2D_LIBRARY); }
};

[[maybe_unused]] ::testing::Environment* const kFFTLibrary =
    ::testing::AddGlobalTestEnvironment(std::make_unique<CFFTLibraryEnvironment>().release()); // gtest owns it

} // namespace
