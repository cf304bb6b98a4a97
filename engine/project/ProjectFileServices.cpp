#include "engine/project/ProjectFileServices.h"

#include "engine/project/Application.h"
#include "engine/project/AuxiliaryImageInformation.h"
#include "engine/project/Project.h"
#include "engine/project/lens/Lens.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace Vantor {

namespace {

std::atomic<IProjectFileServices*> g_services{nullptr};

// The installed services, or null after adding the message that the file's format is not
// available.
IProjectFileServices* ServicesFor(const std::string& path, CError& report)
{
    IProjectFileServices* services = g_services.load();
    if (!services) report.AddErrorFormatted(kMessageFormatNotAvailable, path);
    return services;
}

} // namespace

void SetProjectFileServices(IProjectFileServices* services)
{
    g_services.store(services);
}

CSmartPtr<IProject> LoadProjectFile(const std::string& path, CApplication& application, CError& report)
{
    IProjectFileServices* services = ServicesFor(path, report);
    return services ? services->LoadProjectFile(path, application, report) : nullptr;
}

void SaveProjectFile(const std::string& path, IProject& project, int32_t, CError& report)
{
    if (IProjectFileServices* services = ServicesFor(path, report)) services->SaveProjectFile(path, project, report);
}

bool LoadLensFile(const std::string& name, CLens& lens, CApplication& application, const IProject* project,
                  CError& report)
{
    std::string path;
    if (!application.GetStockLensPath(name, project, path, report)) return false;
    IProjectFileServices* services = ServicesFor(path, report);
    return services && services->ReadLensFile(path, name, lens, report);
}

std::string ReadStockLensName(const std::string& path)
{
    IProjectFileServices* services = g_services.load();
    CLens lens;
    CError ignored;
    return services && services->ReadLensFile(path, std::string(), lens, ignored) ? lens.GetName() : std::string();
}

void SaveLensFile(const CLens& lens, CApplication& application, const IProject* project, CError& report)
{
    std::string path;
    if (!application.GetStockLensPath(lens.GetName(), project, path, report)) return;
    if (IProjectFileServices* services = ServicesFor(path, report)) services->WriteLensFile(path, lens, report);
}

void DeleteLensFile(const std::string& name, CApplication& application, const IProject* project, CError& report)
{
    report.Clear();
    std::string path;
    if (!application.GetStockLensPath(name, project, path, report)) return;
    if (::unlink(path.c_str()) != 0) report.AddLibraryError(errno);
}

TemplateFormatList LoadTemplateFormatsFromFile(const std::string& path, CError& report)
{
    IProjectFileServices* services = ServicesFor(path, report);
    return services ? services->LoadTemplateFormatsFromFile(path, report) : TemplateFormatList();
}

TemplateFormatList LoadTemplateFormatsFromResource(const std::string& name)
{
    IProjectFileServices* services = g_services.load();
    return services ? services->LoadTemplateFormatsFromResource(name) : TemplateFormatList();
}

CSmartPtr<CAuxiliaryImageInformation> ReadAuxiliaryInformationOfImage(const std::string& imageFile,
                                                                      const CTagMap& metadata)
{
    IProjectFileServices* services = g_services.load();
    return services ? services->ReadImageAuxiliaryInformation(imageFile, metadata) : nullptr;
}

bool WriteAuxiliaryInformationOfImage(const std::string& imageFile, const CAuxiliaryImageInformation& information,
                                      CError& report)
{
    IProjectFileServices* services = ServicesFor(imageFile, report);
    return services && services->WriteImageAuxiliaryInformation(imageFile, information, report);
}

bool SetAuxiliaryInformationMakerNote(CTagMap& metadata, const CAuxiliaryImageInformation& information)
{
    IProjectFileServices* services = g_services.load();
    return services && services->SetAuxiliaryInformationMakerNote(metadata, information);
}

} // namespace Vantor
