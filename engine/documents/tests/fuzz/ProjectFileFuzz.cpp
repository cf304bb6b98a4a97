// libFuzzer target: any bytes as a project file, read in the form its first word names (plain XML,
// scrambled XML or the older binary form). Input that starts with the byte 0xFE is scrambled
// first (without that byte), so documents the fuzzer grows as plain text also reach the
// unscrambler. Reading must stay within the bytes and end, loaded or refused, without a crash.
#include "FuzzFolder.h"

#include "engine/documents/FileScrambler.h"
#include "engine/documents/ProjectFileReader.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/RegistryConfiguration.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <string>

using namespace Vantor;

namespace {

CApplication& Application()
{
    static const std::filesystem::path& folder = FuzzTesting::FuzzFolder();
    static CRegistryConfiguration store("SOFTWARE\\Kelvane\\Quilvant 3 Trial\\", (folder / "language.txt").string(),
                                        true, folder / "user", folder / "machine");
    static CLanguageLibraries languages(folder / "languages");
    static const CSmartPtr<CApplication> application = [] {
        RegisterBatchCroppingProjectType();
        RegisterPanoramaStitchingProjectTypes();
        RegisterLensWizardProjectTypes();
        RegisterMosaicStitchingProjectType();
        return MakeCounted<CApplication>(SApplicationEnvironment{&store, &languages, {}});
    }();
    return *application;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CApplication& application = Application();
    std::string path;
    if (size > 0 && data[0] == 0xFE) {
        const std::string scrambled =
            MakeScrambledFile(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
        path = FuzzTesting::WriteFuzzFile("p.xqv", reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size());
    } else {
        path = FuzzTesting::WriteFuzzFile("p.xqv", data, size);
    }
    CError error;
    const CSmartPtr<IProject> project = ReadProjectFile(path, application, error);
    (void)error.GetErrorText();
    (void)error.GetWarningText();
    return 0;
}
