// The engine services and project types the program installs first in main, installed once
// before any test.
#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <gtest/gtest.h>

namespace {

class CEngineServices : public ::testing::Environment {
public:
    void SetUp() override
    {
        Vantor::BitmapIO::InstallImageFileServices();
        Vantor::Documents::InstallDocumentFileServices();
        Vantor::RegisterPanoramaStitchingProjectTypes();
        Vantor::RegisterLensWizardProjectTypes();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new CEngineServices);

} // namespace
