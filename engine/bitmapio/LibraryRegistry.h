// The registry of image file libraries: an ordered list in which a library goes before every
// library of a strictly greater priority and after those of its own priority registered earlier.
// Reading asks the libraries in this order which one recognises a file; saving takes the first
// that accepts the save arguments; format look-ups, the format list and the filter texts of the
// file dialogs follow the same order.
//
// CBitmapIOLibraryRegistry is the list with every operation on it. The program has one, filled
// with its libraries on the first call of GetRegistry (once, whichever threads call first) and
// only read afterwards, so it needs no lock. The free functions work on that one.
#pragma once

#include "engine/bitmapio/BitmapIOLibrary.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

// No library recognises the file: "%1" is its name.
inline constexpr int32_t kMessageFileNotRecognised = 10164;
// The file is not there or cannot be reached (the system's reason follows): "%1" is its name.
inline constexpr int32_t kMessagePictureNotOpened = 10952;
// The library to load a file or to write the save arguments is missing.
inline constexpr int32_t kMessageUnknownFileFormat = 10092;
// Progress text of a load: "%1" is the image number's text.
inline constexpr int32_t kMessageLoadingImage = 10116;
// The all-files entry of the open filter.
inline constexpr int32_t kMessageAllFilesFilter = 10263;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

using LibraryList = std::vector<CSmartPtr<CBitmapIOLibrary>>;

class CBitmapIOLibraryRegistry {
public:
    // Inserts the library before the first one of a strictly greater priority.
    void AddLibrary(CSmartPtr<CBitmapIOLibrary> library);
    void RemoveLibrary(const CBitmapIOLibrary* library);
    const LibraryList& GetLibraries() const { return m_libraries; }

    // The first library whose name is the text (any case); null when none.
    CSmartPtr<CBitmapIOLibrary> FindLibraryByName(std::string_view name) const;
    // The first library that accepts the arguments; null when none.
    CSmartPtr<CBitmapIOLibrary> FindLibraryForSave(const CBitmapFileSaveArguments& arguments) const;
    // The first format, libraries in order and each library's formats in table order, whose name
    // or alias is the text; null when none.
    const CBitmapFileFormat* FindFormat(std::string_view name) const;
    std::vector<const CBitmapFileFormat*> CollectFormats() const;

    // The sorted descriptions of the formats that can save the arguments, ended by "|".
    std::string BuildSaveFilter(const CBitmapFileSaveArguments& arguments) const;
    // The sorted open-filter entries of the formats that can be read, then with allFiles the
    // all-files entry, ended by "|"; count receives the number of format entries.
    std::string BuildOpenFilter(bool allFiles, int32_t& count) const;

    // Asks each library in turn, resetting the record before each; the first that recognises the
    // file ends the search. Only a regular file is offered to the libraries. Failure: the record
    // reset, 10164 with the file name after the messages of the libraries, or after the system's
    // message for a name that cannot be seen or kMessageNotRegularFile for one that is no regular
    // file.
    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information, CError& errors) const;
    // Reads the file information, then has the library it names load the file (10092 when that
    // library is not registered). The progress text names the image number when one is given.
    CSmartPtr<CMultiResolutionBitmap> LoadBitmap(CTileMemoryManager* manager, int32_t creationFlags, CError& errors,
                                                 IProgressNotifier2* progress, const std::string& fileName,
                                                 const CImageNumber* imageNumber, CIntPoint wantedSize) const;
    // The library that accepts the arguments writes; 10092 when none does.
    bool SaveBitmap(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                    IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                    const CImageNumber* imageNumber) const;
    // Has the accepting library attach its parameters when none are attached and check them;
    // false without a message when no library accepts the arguments.
    bool PrepareSaveParameters(CBitmapFileSaveArguments& arguments) const;
    // The arguments' file name, then the accepting library's answer; false when none accepts.
    bool GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments) const;
    // Gives the file name the format's default extension: appended when the name has no
    // three-letter extension, replaced when it has another one. True when the name changed; false
    // for a format that no library knows.
    bool SetExtensionForFormat(std::string& fileName, std::string_view formatName) const;

private:
    LibraryList m_libraries;
};

// Whether a format whose colour types are the mask can take the colour type: true colour needs any
// of the five types, every other type one of grey and the palettes.
bool IsColourTypeSupported(uint32_t supportedTypes, int32_t colourType);

// The program's registry, its libraries registered.
const CBitmapIOLibraryRegistry& GetRegistry();
// Registers the program's libraries once per process; every call after the first does nothing.
void RegisterLibraries();
// Adds a library to the program's registry after the program's own. Call it from the main thread
// before any other thread uses the image file libraries (the registry has no lock).
void RegisterLibrary(CSmartPtr<CBitmapIOLibrary> library);
// Takes a library added with RegisterLibrary out again (same thread rule).
void UnregisterLibrary(const CBitmapIOLibrary* library);

CSmartPtr<CBitmapIOLibrary> FindLibraryByName(std::string_view name);
CSmartPtr<CBitmapIOLibrary> FindLibraryForSave(const CBitmapFileSaveArguments& arguments);
const CBitmapFileFormat* FindFormat(std::string_view name);
std::vector<const CBitmapFileFormat*> CollectFormats();
std::string BuildSaveFilter(const CBitmapFileSaveArguments& arguments);
std::string BuildOpenFilter(bool allFiles, int32_t& count);

} // namespace Vantor::BitmapIOInternal
