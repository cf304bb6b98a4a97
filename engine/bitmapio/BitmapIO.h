// The public entry points of the image file libraries: every image file is read and every result
// written through these. Each works on the program's registry (LibraryRegistry.h), registering its
// libraries on first use; see CBitmapIOLibraryRegistry for what each does and reports.
//
// Used from the main thread (dialogs, desktop, automation, command line) and the engine worker
// thread (loading source images, saving results) alike.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

class CBitmapFileFormat;
class CBitmapFileInformation;
class CBitmapFileSaveArguments;
class CError;
class CImageNumber;
class CMultiResolutionBitmap;
class CMultiResolutionBitmapView;
class CTileMemoryManager;
class IProgressNotifier2;

} // namespace Vantor

namespace Vantor::BitmapIO {

bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information, CError& errors);
// The same, its messages dropped.
bool TryGetFileInformation(const std::string& fileName, CBitmapFileInformation& information);
// Why a file gives no file information: the messages of GetFileInformation on one line; "" when
// it gives some.
std::string GetFileInformationFailure(const std::string& fileName);

const CBitmapFileFormat* FindFormat(std::string_view name);
std::vector<const CBitmapFileFormat*> GetFormats();
std::string GetOpenFilter(bool allFiles, int32_t& count);
std::string GetSaveFilter(const CBitmapFileSaveArguments& arguments);

bool PrepareSaveParameters(CBitmapFileSaveArguments& arguments);
bool SaveBitmap(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                const CImageNumber* imageNumber);
// A new bitmap of the file, or null. A wanted size of (0, 0) is the file's own.
CSmartPtr<CMultiResolutionBitmap> LoadBitmap(CTileMemoryManager* manager, int32_t creationFlags, CError& errors,
                                             IProgressNotifier2* progress, const std::string& fileName,
                                             const CImageNumber* imageNumber, CIntPoint wantedSize = {});
bool GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments);
bool SetExtensionForFormat(std::string& fileName, std::string_view formatName);

} // namespace Vantor::BitmapIO
