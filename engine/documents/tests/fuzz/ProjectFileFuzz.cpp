// libFuzzer target: any bytes as a project file, read in the form its first word names (plain XML,
// scrambled XML or the older binary form). Input that starts with the byte 0xFE is scrambled
// first (without that byte), so documents the fuzzer grows as plain text also reach the
// unscrambler. Reading must stay within the bytes and end, loaded or refused, without a crash.
#include "FuzzFolder.h"

#include "engine/documents/ProjectFileReader.h"
#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/RegistryConfiguration.h"
#include "engine/project/Application.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <string>

using namespace Vantor;

namespace {

// A project of any type that holds what a document gives it and runs nothing.
class CReadProject : public CProject {
public:
    explicit CReadProject(uint32_t type) : CProject(type) { m_options.SetDefaults(static_cast<int32_t>(type)); }

    bool IsTerminationRequested() override { return false; }
    void Execute(CProgressNotifier&, CError&, int32_t) override {}
    CSmartPtr<CProject> Clone() const override { return nullptr; }
    int32_t GetPanoramaSubtype() const override
    {
        switch (GetProjectType()) {
        case PT_MOSAIC_STITCHING:
        case PT_PANORAMA_STITCHING_N_ROWS: return kSubtypeSeveralRows;
        case PT_PANORAMA_STITCHING_1_COL: return kSubtypeOneColumn;
        default: return kSubtypeOneRow;
        }
    }
    CAutoStitchOptions* GetAutoStitchingOptions() override { return &m_options; }
    std::string GetFileSuffix() const override { return m_suffix; }
    void SetFileSuffix(const std::string& text) override { m_suffix = text; }

private:
    CAutoStitchOptions m_options;
    std::string m_suffix;
};

CApplication& Application()
{
    static const std::filesystem::path& folder = FuzzTesting::FuzzFolder();
    static CRegistryConfiguration store("SOFTWARE\\Kelvane\\Quilvant 3 Trial\\", (folder / "language.txt").string(),
                                        true, folder / "user", folder / "machine");
    static CLanguageLibraries languages(folder / "languages");
    static const CSmartPtr<CApplication> application = MakeCounted<CApplication>(SApplicationEnvironment{
        &store, &languages, [](uint32_t type) -> CSmartPtr<IProject> { return MakeCounted<CReadProject>(type); }});
    return *application;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CApplication& application = Application();
    const std::string path = FuzzTesting::WriteFuzzDocument("p.xqv", data, size);
    CError error;
    const CSmartPtr<IProject> project = ReadProjectFile(path, application, error);
    (void)error.GetErrorText();
    (void)error.GetWarningText();
    return 0;
}
