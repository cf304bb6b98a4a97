// Shared pieces of the application tests: a configuration store and language resources of their
// own in a temporary folder, fake projects and fake document and image file services.
#pragma once

#include "engine/bitmapio/ImageFileServices.h"
#include "engine/foundation/ModuleVersion.h"
#include "engine/foundation/RegistryConfiguration.h"
#include "engine/foundation/ResourceModule.h"
#include "engine/foundation/files/PathName.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectFileServices.h"
#include "engine/project/lens/Lens.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace AppTest {

namespace fs = std::filesystem;
using namespace Vantor;

// Missing parent folders are made first. The stream is a temporary that closes at the end of its
// statement, so the file is complete on return, and binary mode keeps line ends as given. The
// default text makes the file non-empty.
inline void WriteFile(const fs::path& file, const std::string& text = "x")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A language bundle of the program's version.
inline void MakeBundle(const fs::path& folder, const std::string& code)
{
    // Reads the version of the running test program, so that the bundle matches it whatever that
    // version is. Parts 3 and 1, for example, give "3.1.0".
    CModuleVersion program;
    EXPECT_TRUE(program.Load(GetExecutablePath()));
    const fs::path bundle = folder / (std::string(kLanguagePrefix) + code);
    // One message, as id, tab and text. The language code is part of the text, so a test can tell
    // which bundle a message came from.
    WriteFile(bundle / "strings.txt", "10109\t" + code + " text\n");
    WriteFile(bundle / "version.txt", std::to_string(program.GetVersionPart(0)) + "." +
                                          std::to_string(program.GetVersionPart(1)) + ".0\n");
}

// A store, language resources ("enu" and "fra") and the built-in tables restored at the end.
class CIsolatedSettings {
public:
    CIsolatedSettings()
        : store("SOFTWARE\\Kelvane\\Quilvant 3 Trial\\", (temp / "language.txt").string(), true, temp / "user",
                temp / "machine"),
          languages(temp / "languages")
    {
        MakeBundle(temp / "languages", "enu");
        MakeBundle(temp / "languages", "fra");
    }
    // This body runs before the members are destroyed, so the process-wide module is reset while
    // the language libraries still exist.
    ~CIsolatedSettings() { SetCurrentResourceModule(nullptr); }

    // Hands out addresses of members, so this object has to outlive each application built from
    // the result.
    SApplicationEnvironment Environment(ProjectCreator create = {})
    {
        return {&store, &languages, std::move(create)};
    }

    // Has to stay the first member: the store and the language libraries are built from paths
    // inside it, and being destroyed in reverse order they are gone before the folder is.
    Testing::CTempFolder temp;
    CRegistryConfiguration store;
    CLanguageLibraries languages;
};

// A project base whose settings operations only record that they were called.
class CFakeProject : public CProject {
public:
    explicit CFakeProject(uint32_t type, std::string lensName = {}) : CProject(type)
    {
        // The lens belongs to the project itself, so the name given here is the one the
        // application finds when it opens the project.
        lens = GetLens();
        lens->SetName(std::move(lensName));
    }
    CSmartPtr<CProject> Clone() const override { return nullptr; }
    void Execute(CProgressNotifier&, CError&, int32_t) override {}
    int32_t GetPanoramaSubtype() const override { return 0; }
    // Reports success without loading anything. The recorded name shows which spelling the
    // application passed.
    bool LoadLensByName(const std::string& name, CError&) override
    {
        calls.push_back("LoadLensByName " + name);
        return true;
    }
    void LoadAllSettings(CError& report) override
    {
        calls.push_back("LoadAllSettings");
        // Kept just to compare addresses. The report belongs to the caller and may be gone later,
        // so the pointer must not be followed.
        settingsReport = &report;
    }
    void ResetToDefaults() override { calls.push_back("ResetToDefaults"); }

    CSmartPtr<CLens> lens;
    std::vector<std::string> calls;
    CError* settingsReport = nullptr;
};

// Its own address stands for its format record.
class CFakeTemplateFormat : public ITemplateFormat {
public:
    const CBitmapFileFormat* GetFormatRecord() const override
    {
        // There is no real record behind this pointer, so it may be compared but not read. Two
        // formats alive at the same time have different addresses and so different records.
        return reinterpret_cast<const CBitmapFileFormat*>(this);
    }
};

// Records every call; installed while it lives.
class CFakeFileServices : public IProjectFileServices, public IImageFileServices {
public:
    // Takes over both kinds of service for the whole process. The destructor sets them to null and
    // does not bring back earlier ones, so two of these must not overlap.
    CFakeFileServices()
    {
        SetProjectFileServices(this);
        SetImageFileServices(this);
    }
    ~CFakeFileServices()
    {
        SetProjectFileServices(nullptr);
        SetImageFileServices(nullptr);
    }

    CSmartPtr<IProject> LoadProjectFile(const std::string& path, CApplication&, CError& report) override
    {
        calls.push_back("LoadProjectFile " + path);
        // The error and the returned project are independent of each other, so a test can imitate
        // a missing file (null project), a good one, or one read in part (both set).
        if (loadError) report.AddError(loadError);
        return projectToLoad;
    }
    void SaveProjectFile(const std::string& path, IProject&, CError&) override
    {
        calls.push_back("SaveProjectFile " + path);
    }
    bool ReadLensFile(const std::string& path, const std::string& name, CLens&, CError&) override
    {
        calls.push_back("ReadLensFile " + path + " " + name);
        return true;
    }
    void WriteLensFile(const std::string& path, const CLens&, CError& report) override
    {
        calls.push_back("WriteLensFile " + path);
        // The method returns nothing, so an added error is its one sign of failure. The call is
        // recorded in either case.
        if (failWrite) report.AddError(10088);
    }
    TemplateFormatList LoadTemplateFormatsFromFile(const std::string& path, CError&) override
    {
        // Records the file name without its folder, because the folder differs between machines.
        calls.push_back("LoadTemplateFormatsFromFile " + fs::path(path).filename().string());
        // Two formats here against one per resource, so the total tells how many files and
        // resources were loaded.
        return {MakeCounted<CFakeTemplateFormat>(), MakeCounted<CFakeTemplateFormat>()};
    }
    TemplateFormatList LoadTemplateFormatsFromResource(const std::string& name) override
    {
        calls.push_back("LoadTemplateFormatsFromResource " + name);
        return {MakeCounted<CFakeTemplateFormat>()};
    }
    // Images have no auxiliary information here.
    CSmartPtr<CAuxiliaryImageInformation> ReadImageAuxiliaryInformation(const std::string&, const CTagMap&) override
    {
        return nullptr;
    }
    bool WriteImageAuxiliaryInformation(const std::string&, const CAuxiliaryImageInformation&, CError&) override
    {
        return true;
    }
    bool SetAuxiliaryInformationMakerNote(CTagMap&, const CAuxiliaryImageInformation&) override { return false; }
    void SetTemplateFormats(const std::vector<const CBitmapFileFormat*>& formats) override
    {
        // Replaces the previous list as a whole, so an empty one withdraws all formats.
        published = formats;
        calls.push_back("SetTemplateFormats " + std::to_string(formats.size()));
    }

    std::vector<std::string> calls;
    // Plain pointers, valid as long as the application keeps the templates they came from.
    std::vector<const CBitmapFileFormat*> published;
    // Holds a reference, so a project stays alive here even when the test keeps none.
    CSmartPtr<IProject> projectToLoad;
    int32_t loadError = 0; // added by LoadProjectFile when not 0
    bool failWrite = false;
};

} // namespace AppTest
