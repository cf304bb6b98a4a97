// The stock lens operations of the application object and the opening of project files, which
// turns the lens that came with a project into a stock lens or takes the stock lens of its name.
#include "engine/project/Application.h"

#include "engine/foundation/files/FileHelpers.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/StockLensName.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/xdg/XdgFolders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Vantor {

namespace {

constexpr char kLensExtension[] = ".lens";
constexpr unsigned kLensExtensionLength = sizeof(kLensExtension) - 1;

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const std::string& CApplication::GetStockLensFolder(const IProject* project) const
{
    return project && project->GetProjectType() == PT_MOSAIC_STITCHING ? m_configuration.GetMosaicLensFolder()
                                                                        : m_configuration.GetPanoramaLensFolder();
}

std::vector<std::string> CApplication::GetStockLensFileNames(const IProject* project) const
{
    std::vector<std::string> names;
    Platform::FindFiles(names, GetStockLensFolder(project) + "*" + kLensExtension, kLensExtensionLength);
    std::erase_if(names, [](const std::string& name) { return !IsPlainStockLensName(name); });
    return names;
}

bool CApplication::GetStockLensPath(const std::string& name, const IProject* project, std::string& path,
                                    CError& report) const
{
    path.clear();
    if (!CheckStockLensName(name, report)) return false;
    path = GetStockLensFolder(project) + GetStockLensFileName(name) + kLensExtension;
    return true;
}

std::vector<std::string> CApplication::GetStockLensNames(const IProject* project) const
{
    std::vector<std::string> names = GetStockLensFileNames(project);
    // A file name made from a name that could not be one holds the name itself.
    for (std::string& name : names) {
        if (!IsMadeStockLensFileName(name)) continue;
        std::string held = ReadStockLensName(GetStockLensFolder(project) + name + kLensExtension);
        if (!held.empty()) name = std::move(held);
    }
    return names;
}

bool CApplication::IsStockLensFolderEmpty(const IProject* project) const
{
    return GetStockLensFileNames(project).empty();
}

bool CApplication::LoadStockLens(const std::string& name, CLens& lens, const IProject* project, CError& report)
{
    return LoadLensFile(name, lens, *this, project, report);
}

bool CApplication::SaveStockLens(const CLens& lens, const IProject* project, CError& report)
{
    if (lens.GetName().empty()) return false;
    // A new user has no data folder yet: the lens folder is made with every missing parent (a
    // failure shows when the file is written).
    Platform::EnsurePrivateFolder(std::filesystem::path(GetStockLensFolder(project)).parent_path());
    SaveLensFile(lens, *this, project, report);
    return !report.HasErrors();
}

void CApplication::DeleteStockLens(const std::string& name, const IProject* project, CError& report)
{
    DeleteLensFile(name, *this, project, report);
}

CSmartPtr<IProject> CApplication::OpenProject(const std::string& path, CError& report)
{
    const size_t errors = report.GetErrorCount();
    CSmartPtr<IProject> project = LoadProjectFile(path, *this, report);
    if (!project || report.GetErrorCount() > errors) return nullptr;
    CLens* lens = project->GetLens();
    if (!lens) return project;
    const std::vector<std::string> stock = GetStockLensNames(project);
    const auto match = std::find_if(stock.begin(), stock.end(),
                                    [&](const std::string& name) { return EqualIgnoringCase(name, lens->GetName()); });
    // File names differ by case on this system: the stock lens is loaded by its own name.
    if (match != stock.end()) {
        project->LoadLensByName(*match, report);
        return project;
    }
    // The project opens with its lens whether or not it could be kept as a stock lens too.
    CError stored;
    SaveStockLens(*lens, project, stored);
    report.AppendAsWarnings(stored);
    return project;
}

} // namespace Vantor
