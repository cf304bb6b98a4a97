// CBitmapIOLibrary: the interface of an image file library. Each library exists once per process
// (made on first use by its own accessor and kept until exit), announces its formats in a table of
// format records and is registered in the program's registry (LibraryRegistry.h), which picks the
// library for each read and save.
//
// Reading: GetFileInformation recognises a file by its content (never by its extension) and fills
// the information record, naming the library that will load it; Load makes the bitmap. Writing:
// AcceptsSaveArguments says whether the library writes a file with those arguments; Save writes it.
// Write-only libraries answer GetFileInformation with false and Load with null.
//
// Libraries keep no per-call state and are used from several threads at once.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// Progress text of a library's save: "%1" is the image number's text.
inline constexpr int32_t kMessageSavingImage = 10118;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CBitmapIOLibrary : public CRefCount {
public:
    virtual const char* GetName() const = 0;
    // Lower priorities come first in the registry.
    virtual int32_t GetPriority() const { return 0; }
    virtual std::span<const CBitmapFileFormat* const> GetFormats() const = 0;

    // True when the library recognised the file and described it.
    virtual bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                                    CError& errors) = 0;
    // The file the arguments will write; the base gives the arguments' file name.
    virtual bool GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments);
    // A new bitmap of the file, or null. A wanted size of (0, 0) is the file's own; the manager
    // (null: the default one) and the creation flags go unchanged to CMultiResolutionBitmap::Create.
    virtual CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize,
                                                   IProgressNotifier2* progress,
                                                   const CBitmapFileInformation& information,
                                                   CTileMemoryManager* manager, int32_t creationFlags,
                                                   CError& errors) = 0;

    virtual bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) = 0;
    // Attaches the format's own parameters to the arguments; the base attaches none.
    virtual void MakeSaveParameters(CBitmapFileSaveArguments& arguments);
    // Whether the format's own parameters can be used; the base says yes.
    virtual bool CheckSaveParameters(CBitmapFileSaveArguments& arguments);
    // Writes the area of the view that starts at origin and has the size. The image number (or
    // null) names the image in progress texts.
    virtual bool Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                      IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                      const CImageNumber* imageNumber) = 0;

    // The first of the library's own formats whose name or alias is the text; null when none.
    const CBitmapFileFormat* FindOwnFormat(std::string_view name) const;
};

} // namespace Vantor::BitmapIOInternal
