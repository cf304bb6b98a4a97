#include "engine/bitmapio/template/TemplateLibrary.h"

#include "engine/bitmapio/ApplicationServices.h"
#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"


namespace Vantor::BitmapIOInternal {

namespace {

const IBitmapFileTemplate* FindTemplate(const CBitmapIOLibrary& library, const CBitmapFileSaveArguments& arguments)
{
    const CBitmapFileFormat* format = library.FindOwnFormat(arguments.GetFormatName());
    return format ? format->formatTemplate : nullptr;
}

// A copy of the arguments naming the inner format, and the library that writes it; null when the
// format name holds no ':' or no library takes the inner format.
CSmartPtr<CBitmapIOLibrary> FindInnerLibrary(const CBitmapFileSaveArguments& arguments,
                                             CBitmapFileSaveArguments& inner)
{
    const char* imageFormat = GetImageFormatName(arguments.GetFormatName());
    if (imageFormat == arguments.GetFormatName()) return nullptr;
    inner = arguments;
    inner.SetFormatName(imageFormat);
    return FindLibraryForSave(inner);
}

} // namespace

std::span<const CBitmapFileFormat* const> CBitmapIOTemplateLibrary::GetFormats() const
{
    return GetTemplateFormatList();
}

bool CBitmapIOTemplateLibrary::GetFileInformation(const std::string&, CBitmapFileInformation&, CError&)
{
    return false;
}

bool CBitmapIOTemplateLibrary::GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments)
{
    const IBitmapFileTemplate* formatTemplate = FindTemplate(*this, arguments);
    return formatTemplate && formatTemplate->GetImageFileName(outputName, arguments);
}

CSmartPtr<CMultiResolutionBitmap> CBitmapIOTemplateLibrary::Load(const std::string&, CIntPoint, IProgressNotifier2*,
                                                                 const CBitmapFileInformation&, CTileMemoryManager*,
                                                                 int32_t, CError&)
{
    return nullptr;
}

bool CBitmapIOTemplateLibrary::AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments)
{
    return FindTemplate(*this, arguments) != nullptr;
}

void CBitmapIOTemplateLibrary::MakeSaveParameters(CBitmapFileSaveArguments& arguments)
{
    CBitmapFileSaveArguments inner;
    const CSmartPtr<CBitmapIOLibrary> library = FindInnerLibrary(arguments, inner);
    if (!library) return;
    library->MakeSaveParameters(inner);
    arguments.SetFormatParameters(inner.GetFormatParameters());
}

bool CBitmapIOTemplateLibrary::CheckSaveParameters(CBitmapFileSaveArguments& arguments)
{
    CBitmapFileSaveArguments inner;
    const CSmartPtr<CBitmapIOLibrary> library = FindInnerLibrary(arguments, inner);
    return library && library->CheckSaveParameters(inner);
}

bool CBitmapIOTemplateLibrary::Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint, CIntPoint,
                                    IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                                    const CImageNumber*)
{
    const IBitmapFileTemplate* formatTemplate = FindTemplate(*this, arguments);
    CMultiResolutionBitmap* bitmap = view.GetBitmap();
    return formatTemplate && bitmap && formatTemplate->Run(arguments, *bitmap, errors, progress);
}

CSmartPtr<CBitmapIOLibrary> GetTemplateLibrary()
{
    static const CSmartPtr<CBitmapIOLibrary> library = MakeCounted<CBitmapIOTemplateLibrary>();
    return library;
}

} // namespace Vantor::BitmapIOInternal
