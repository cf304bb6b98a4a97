#include "engine/documents/DocumentFileServices.h"

#include "engine/documents/AuxiliaryImageInformationFile.h"
#include "engine/documents/ImageAuxiliaryInformation.h"
#include "engine/documents/LensFile.h"
#include "engine/documents/ProjectFile.h"
#include "engine/documents/ProjectFileReader.h"
#include "engine/documents/templates/TemplateFormats.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectFileServices.h"
#include "engine/project/lens/Lens.h"

namespace Vantor {

namespace {

class CDocumentFileServices final : public IProjectFileServices {
public:
    CSmartPtr<IProject> LoadProjectFile(const std::string& path, CApplication& application, CError& report) override
    {
        return ReadProjectFile(path, application, report);
    }

    void SaveProjectFile(const std::string& path, IProject& project, CError& report) override
    {
        // Every project type derives from the project base, which holds what the file needs.
        if (const auto* base = dynamic_cast<const CProject*>(&project)) Vantor::SaveProjectFile(path, *base, report);
        else report.AddErrorFormatted(kMessageProjectNotWritten, path);
    }

    bool ReadLensFile(const std::string& path, const std::string& name, CLens& lens, CError& report) override
    {
        return Vantor::ReadLensFile(path, name, lens, report);
    }

    void WriteLensFile(const std::string& path, const CLens& lens, CError& report) override
    {
        // Stock lenses are always written plain.
        Vantor::WriteLensFile(path, true, lens.GetName(), lens, report);
    }

    TemplateFormatList LoadTemplateFormatsFromFile(const std::string& path, CError& report) override
    {
        return Documents::LoadTemplateFormatsFromFile(path, report);
    }

    TemplateFormatList LoadTemplateFormatsFromResource(const std::string& name) override
    {
        return Documents::LoadTemplateFormatsFromResource(name);
    }

    CSmartPtr<CAuxiliaryImageInformation> ReadImageAuxiliaryInformation(const std::string& imageFile,
                                                                         const CTagMap& metadata) override
    {
        return Vantor::ReadImageAuxiliaryInformation(imageFile, metadata);
    }

    bool WriteImageAuxiliaryInformation(const std::string& imageFile, const CAuxiliaryImageInformation& information,
                                        CError& report) override
    {
        return WriteAuxiliaryImageInformationFile(GetAuxiliaryImageInformationFileName(imageFile), information,
                                                  report);
    }

    bool SetAuxiliaryInformationMakerNote(CTagMap& metadata, const CAuxiliaryImageInformation& information) override
    {
        return SetAuxiliaryImageInformationMakerNote(metadata, information);
    }
};

} // namespace

void Documents::InstallDocumentFileServices()
{
    static CDocumentFileServices services; // lives until the end of the process
    SetProjectFileServices(&services);
}

} // namespace Vantor
