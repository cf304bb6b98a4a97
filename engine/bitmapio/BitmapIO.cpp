#include "engine/bitmapio/BitmapIO.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <algorithm>

namespace Vantor::BitmapIO {

using BitmapIOInternal::GetRegistry;

bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information, CError& errors)
{
    return GetRegistry().GetFileInformation(fileName, information, errors);
}

bool TryGetFileInformation(const std::string& fileName, CBitmapFileInformation& information)
{
    CError dropped;
    return GetRegistry().GetFileInformation(fileName, information, dropped);
}

std::string GetFileInformationFailure(const std::string& fileName)
{
    CBitmapFileInformation information;
    CError errors;
    if (GetRegistry().GetFileInformation(fileName, information, errors)) return std::string();
    std::string text = errors.GetErrorText();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

const CBitmapFileFormat* FindFormat(std::string_view name)
{
    return GetRegistry().FindFormat(name);
}

std::vector<const CBitmapFileFormat*> GetFormats()
{
    return GetRegistry().CollectFormats();
}

std::string GetOpenFilter(bool allFiles, int32_t& count)
{
    return GetRegistry().BuildOpenFilter(allFiles, count);
}

std::string GetSaveFilter(const CBitmapFileSaveArguments& arguments)
{
    return GetRegistry().BuildSaveFilter(arguments);
}

bool PrepareSaveParameters(CBitmapFileSaveArguments& arguments)
{
    return GetRegistry().PrepareSaveParameters(arguments);
}

bool SaveBitmap(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                const CImageNumber* imageNumber)
{
    return GetRegistry().SaveBitmap(view, errors, origin, size, progress, arguments, imageNumber);
}

CSmartPtr<CMultiResolutionBitmap> LoadBitmap(CTileMemoryManager* manager, int32_t creationFlags, CError& errors,
                                             IProgressNotifier2* progress, const std::string& fileName,
                                             const CImageNumber* imageNumber, CIntPoint wantedSize)
{
    return GetRegistry().LoadBitmap(manager, creationFlags, errors, progress, fileName, imageNumber, wantedSize);
}

bool GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments)
{
    return GetRegistry().GetOutputFileName(outputName, arguments);
}

bool SetExtensionForFormat(std::string& fileName, std::string_view formatName)
{
    return GetRegistry().SetExtensionForFormat(fileName, formatName);
}

} // namespace Vantor::BitmapIO
