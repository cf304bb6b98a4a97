// Reading file information, loading, saving and the output name through the registry's libraries.
#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOText.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/RegularFile.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

namespace Vantor::BitmapIOInternal {

// Asks the libraries in list order until one recognises the file. The information is reset before
// each try and on every failure, so nothing a declining library wrote into it survives. Messages
// are treated differently: those a declining library added to errors are not removed here, even
// when a later library succeeds.
bool CBitmapIOLibraryRegistry::GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                                                  CError& errors) const
{
    // A FIFO or a device must not reach a library: its reads could wait for ever.
    int systemError = 0;
    const EFileKind kind = GetFileKind(fileName, &systemError);
    if (kind == EFileKind::Missing) {
        information.Reset();
        AddSystemError(errors, systemError);
        errors.AddErrorFormatted(kMessagePictureNotOpened, fileName);
        return false;
    }
    // No return here: the library loop is skipped and the not-recognised message follows this one,
    // so such a file gets both.
    if (kind == EFileKind::Other) errors.AddErrorFormatted(kMessageNotRegularFile, fileName);
    if (kind == EFileKind::Regular) {
        for (const auto& library : m_libraries) {
            information.Reset();
            if (library->GetFileInformation(fileName, information, errors)) return true;
        }
    }
    information.Reset();
    errors.AddErrorFormatted(kMessageFileNotRecognised, fileName);
    return false;
}

CSmartPtr<CMultiResolutionBitmap> CBitmapIOLibraryRegistry::LoadBitmap(CTileMemoryManager* manager,
                                                                      int32_t creationFlags, CError& errors,
                                                                      IProgressNotifier2* progress,
                                                                      const std::string& fileName,
                                                                      const CImageNumber* imageNumber,
                                                                      CIntPoint wantedSize) const
{
    CBitmapFileInformation information;
    if (!GetFileInformation(fileName, information, errors)) return nullptr;
    // The loader is looked up by the name written into the information, so a library that
    // recognises a file must put a registered library's name there, or the load ends with the
    // unknown-format message.
    const CSmartPtr<CBitmapIOLibrary> library = FindLibraryByName(information.GetLibraryName());
    if (!library) {
        errors.AddError(kMessageUnknownFileFormat);
        return nullptr;
    }
    if (progress) {
        if (imageNumber) progress->SetText(CMessageText(kMessageLoadingImage, imageNumber->GetText()));
        else progress->SetProgress(0);
    }
    return library->Load(fileName, wantedSize, progress, information, manager, creationFlags, errors);
}

bool CBitmapIOLibraryRegistry::SaveBitmap(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin,
                                          CIntPoint size, IProgressNotifier2* progress,
                                          const CBitmapFileSaveArguments& arguments,
                                          const CImageNumber* imageNumber) const
{
    const CSmartPtr<CBitmapIOLibrary> library = FindLibraryForSave(arguments);
    if (!library) {
        errors.AddError(kMessageUnknownFileFormat);
        return false;
    }
    return library->Save(view, errors, origin, size, progress, arguments, imageNumber);
}

bool CBitmapIOLibraryRegistry::PrepareSaveParameters(CBitmapFileSaveArguments& arguments) const
{
    const CSmartPtr<CBitmapIOLibrary> library = FindLibraryForSave(arguments);
    if (!library) return false;
    // Parameters already attached are kept. Absent ones are made before the check, which would
    // otherwise judge arguments without them. A library that keeps the base versions attaches none
    // and passes.
    if (!arguments.GetFormatParameters()) library->MakeSaveParameters(arguments);
    return library->CheckSaveParameters(arguments);
}

bool CBitmapIOLibraryRegistry::GetOutputFileName(std::string& outputName,
                                                 const CBitmapFileSaveArguments& arguments) const
{
    // Set before the lookup, so the caller has the arguments' name even when no library takes the
    // save and the answer is false.
    outputName = arguments.fileName;
    const CSmartPtr<CBitmapIOLibrary> library = FindLibraryForSave(arguments);
    return library && library->GetOutputFileName(outputName, arguments);
}

// True means the name was changed. False covers an unknown format, a format without a default
// extension, and a name that already ends in the right one.
bool CBitmapIOLibraryRegistry::SetExtensionForFormat(std::string& fileName, std::string_view formatName) const
{
    const CBitmapFileFormat* format = FindFormat(formatName);
    if (!format || !format->defaultExtension) return false;
    const std::string_view extension = format->defaultExtension;
    // Only a dot of the last path component followed by exactly three characters starts an
    // extension that is replaced; "a.jpeg" gets ".jpg" appended.
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    // The difference counts the dot itself: for "scan.tif" it is 8 - 4 = 4 and the ending is
    // replaced, for "a.jpeg" it is 6 - 1 = 5. A dot before the last slash belongs to a directory,
    // so "v1.2/scan" gets the extension appended.
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot) || fileName.size() - dot != 4) {
        fileName += extension;
        return true;
    }
    // The default extension carries its own dot, so the comparison starts at the dot; "A.JPG" is
    // left as it is for ".jpg".
    if (EqualsNoCase(std::string_view(fileName).substr(dot), extension)) return false;
    fileName.replace(dot, std::string::npos, extension);
    return true;
}

} // namespace Vantor::BitmapIOInternal
