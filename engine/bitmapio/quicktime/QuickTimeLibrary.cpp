#include "engine/bitmapio/quicktime/QuickTimeLibrary.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/quicktime/QuickTimeExport.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <mutex>

namespace Vantor {

namespace {

constexpr uint32_t kMessageDefaultCompression = 10381;

//                                     8 bits, alpha, 16 bits, alpha
constexpr CBitmapFileCompression kCompressions[] = {
    {"default", kColourTypeGrey, 0, 0, 0, -1, -1, kMessageDefaultCompression},
};

constexpr CBitmapFileFormat kMovieFormat = {
    "mov", nullptr, 0, -1, -1, kUsageAll, kCompressions, 1, ".mov", kMessageMovieSaveFilter, 0, nullptr, 0};
constexpr const CBitmapFileFormat* kFormats[] = {&kMovieFormat};

std::mutex g_editorLock;
QuickTimeSaveParametersEditor g_editor;

} // namespace

QuickTimeSaveParametersEditor SetQuickTimeSaveParametersEditor(QuickTimeSaveParametersEditor editor)
{
    const std::lock_guard lock(g_editorLock);
    std::swap(g_editor, editor);
    return editor;
}

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

std::span<const CBitmapFileFormat* const> CBitmapIOQuickTimeLibrary::GetFormats() const
{
    return kFormats;
}

bool CBitmapIOQuickTimeLibrary::GetFileInformation(const std::string&, CBitmapFileInformation&, CError&)
{
    return false;
}

CSmartPtr<CMultiResolutionBitmap> CBitmapIOQuickTimeLibrary::Load(const std::string&, CIntPoint, IProgressNotifier2*,
                                                                  const CBitmapFileInformation&, CTileMemoryManager*,
                                                                  int32_t, CError&)
{
    return nullptr;
}

bool CBitmapIOQuickTimeLibrary::AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments)
{
    return arguments.IsFormat("mov");
}

void CBitmapIOQuickTimeLibrary::MakeSaveParameters(CBitmapFileSaveArguments& arguments)
{
    arguments.SetFormatParameters(MakeCounted<CQuickTimeFileSaveParameters>(arguments).Get());
}

bool CBitmapIOQuickTimeLibrary::CheckSaveParameters(CBitmapFileSaveArguments& arguments)
{
    QuickTimeSaveParametersEditor editor;
    {
        const std::lock_guard lock(g_editorLock);
        editor = g_editor;
    }
    return editor ? editor(arguments) : true;
}

bool CBitmapIOQuickTimeLibrary::Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin,
                                     CIntPoint size, IProgressNotifier2* progress,
                                     const CBitmapFileSaveArguments& arguments, const CImageNumber* imageNumber)
{
    return SaveQuickTimeVRMovie(view, errors, origin, size, progress, arguments, imageNumber);
}

CSmartPtr<CBitmapIOLibrary> GetQuickTimeLibrary()
{
    static const CSmartPtr<CBitmapIOLibrary> library = MakeCounted<CBitmapIOQuickTimeLibrary>();
    return library;
}

} // namespace Vantor::BitmapIOInternal
