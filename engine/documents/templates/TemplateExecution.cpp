#include "engine/documents/templates/TemplateExecution.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/template/TemplateVariables.h"
#include "engine/documents/templates/Template.h"
#include "engine/documents/templates/TemplateExpansion.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/PosixFile.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Application.h"
#include "engine/project/AuxiliaryImageInformation.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace Vantor {

namespace {

void SetNameVariables(CTemplateVariables& variables, const CBitmapFileSaveArguments& arguments)
{
    const CPathName page(arguments.fileName);
    variables.Set("targetFilename", page.GetBaseName());
    variables.Set("targetPath", page.GetFolder());
    variables.Set("targetExtension", std::string(page.GetExtension()));
}

std::string Expanded(const CTemplateVariables& variables, const char* name)
{
    return ExpandTemplateVariables(variables, variables.Get(name).value_or(""));
}

std::string PageName(const CTemplateVariables& variables)
{
    return Expanded(variables, "targetPath") + Expanded(variables, "targetFilename") +
           Expanded(variables, "targetExtension");
}

// The pattern expanded; a name without a folder, or one that begins with '.', goes into targetPath.
std::string ImageName(const CTemplate& pageTemplate, const CTemplateVariables& variables)
{
    std::string name = ExpandTemplateVariables(variables, pageTemplate.GetImageNamePattern());
    const bool hasFolder = name.find_first_of("/\\") != std::string::npos;
    if (!hasFolder || name.starts_with('.')) name = Expanded(variables, "targetPath") + name;
    return name;
}

CTemplateSite SiteOf(const CBitmapFileSaveArguments& arguments)
{
    const std::string& templates = CApplication::GetInstance().GetConfiguration().GetTemplatesFolder();
    return CTemplateSite(CPathName(arguments.fileName).GetFolder(), templates + "Include/");
}

bool SaveImage(CMultiResolutionBitmap& bitmap, const CBitmapFileSaveArguments& arguments,
               const std::string& imageName, CError& errors, IProgressNotifier2* progress)
{
    CBitmapFileSaveArguments inner = arguments;
    inner.SetFormatName(GetImageFormatName(arguments.GetFormatName()));
    inner.fileName = imageName;
    const CSmartPtr<CMultiResolutionBitmapView> view =
        bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    if (!view) {
        AddUnexpectedErrorIfNone(errors, "ExecuteTemplate");
        return false;
    }
    return BitmapIO::SaveBitmap(*view, errors, {0, 0}, {bitmap.GetWidth(), bitmap.GetHeight()}, progress, inner,
                                nullptr);
}

bool WritePage(const std::string& pageName, const std::string& text, CError& errors)
{
    errno = 0;
    if (ReplaceFileContent(pageName, text, GetNewFileMode(pageName))) return true;
    errors.AddErrorReason(std::strerror(errno ? errno : EIO));
    errors.AddErrorFormatted(kMessageTemplatePageNotWritten, pageName);
    return false;
}

} // namespace

bool ExecuteTemplate(const CTemplate& pageTemplate, const CBitmapFileSaveArguments& arguments,
                     CMultiResolutionBitmap& bitmap, CError& errors, IProgressNotifier2* progress)
{
    CTemplateVariables variables;
    SetNameVariables(variables, arguments);
    variables.SetInteger("imageWidthInPixels", arguments.width);
    variables.SetInteger("imageHeightInPixels", arguments.height);
    if (const CAuxiliaryImageInformation* reference = arguments.imageReference) {
        const CQuadrilateral& extent = reference->GetQuadrilateral();
        variables.SetInteger("imageWidthInDegrees", static_cast<int32_t>(extent.GetMeanWidth() + 0.5));
        variables.SetInteger("imageHeightInDegrees", static_cast<int32_t>(extent.GetMeanHeight() + 0.5));
    }
    if (progress) progress->Restart(CMessageText(kMessageWritingTemplatePage));

    const CTemplateSite site = SiteOf(arguments);
    STemplatePass run{0, variables, arguments, nullptr, errors, site, {}, pageTemplate.GetPathName().GetFullPath()};
    if (!pageTemplate.GetRootBlock().Execute(run)) return false;

    const std::optional<std::string> pageName = site.ResolveTarget(PageName(variables), errors);
    if (!pageName) return false;
    const std::optional<std::string> imageName = site.ResolveTarget(ImageName(pageTemplate, variables), errors);
    if (!imageName || !SaveImage(bitmap, arguments, *imageName, errors, progress)) return false;
    if (CSpecifiCBitmapFileSaveParameters* parameters = arguments.GetFormatParameters())
        parameters->SetTemplateVariables(variables);

    std::string page;
    run.pass = 1;
    run.page = &page;
    if (!pageTemplate.GetRootBlock().Execute(run) || !WritePage(*pageName, page, errors)) return false;

    run.pass = 2;
    run.page = nullptr;
    run.pageFile = *pageName;
    return pageTemplate.GetRootBlock().Execute(run);
}

std::string ComputeTemplateOutputFileName(const CTemplate& pageTemplate, const CBitmapFileSaveArguments& arguments)
{
    CTemplateVariables variables;
    SetNameVariables(variables, arguments);
    const std::string name = ImageName(pageTemplate, variables);
    // A name the run would refuse is given as it stands; the run reports it.
    const CTemplateSite site(CPathName(arguments.fileName).GetFolder(), {});
    return site.Place(name).value_or(WithForwardSlashes(name));
}

} // namespace Vantor
