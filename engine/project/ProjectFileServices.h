// Project, stock lens, template and auxiliary image information files as the application object,
// the projects and their images use them.
//
// The free functions are the entry points. Those that take a lens name resolve it through
// CApplication::GetStockLensPath, which refuses a name that is not a plain file name, before any
// file is touched. Reading and writing the file formats is done by the document services that the
// document subsystem installs at start-up; until they are installed, every entry point that needs a
// format fails with kMessageFormatNotAvailable naming the file. Deleting a stock lens needs no
// format and is done here.
//
// Install the services before the application object is made (its constructor loads the
// templates), from the main thread.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

class CApplication;
class CAuxiliaryImageInformation;
class CBitmapFileFormat;
class CLens;
class CTagMap;
class IProject;

inline constexpr int32_t kMessageFormatNotAvailable = 10742;

// One output format made from an HTML template; it owns the format record it hands out.
class ITemplateFormat : public CRefCount {
public:
    virtual const CBitmapFileFormat* GetFormatRecord() const = 0;
};
using TemplateFormatList = std::vector<CSmartPtr<ITemplateFormat>>;

// The readers and writers of the file formats. Lens paths come resolved and checked.
class IProjectFileServices {
public:
    // A new project (made through CApplication::CreateProject without the user's settings), or
    // null with the reader's messages.
    virtual CSmartPtr<IProject> LoadProjectFile(const std::string& path, CApplication& application,
                                                CError& report) = 0;
    // Plain XML for the extension ".xqv" (any case), the scrambled form otherwise.
    virtual void SaveProjectFile(const std::string& path, IProject& project, CError& report) = 0;
    virtual bool ReadLensFile(const std::string& path, const std::string& name, CLens& lens, CError& report) = 0;
    // Plain XML.
    virtual void WriteLensFile(const std::string& path, const CLens& lens, CError& report) = 0;
    // One format per image format the template names; none, with a message, when the file cannot
    // be opened.
    virtual TemplateFormatList LoadTemplateFormatsFromFile(const std::string& path, CError& report) = 0;
    // The built-in template of that name in the current language resources; none without a message
    // when there is no such resource.
    virtual TemplateFormatList LoadTemplateFormatsFromResource(const std::string& name) = 0;
    // The auxiliary information of an image file: from the file beside it, else from the maker
    // note of its metadata; null when it has none or it cannot be read.
    virtual CSmartPtr<CAuxiliaryImageInformation> ReadImageAuxiliaryInformation(const std::string& imageFile,
                                                                                 const CTagMap& metadata) = 0;
    // Writes the information into the file beside the image file.
    virtual bool WriteImageAuxiliaryInformation(const std::string& imageFile,
                                                const CAuxiliaryImageInformation& information, CError& report) = 0;
    // Puts the information into the metadata's maker note; false, the metadata unchanged, when the
    // document cannot be written.
    virtual bool SetAuxiliaryInformationMakerNote(CTagMap& metadata, const CAuxiliaryImageInformation& information) = 0;

protected:
    ~IProjectFileServices() = default;
};

// Null uninstalls. The object must live until it is uninstalled or the program ends.
void SetProjectFileServices(IProjectFileServices* services);

CSmartPtr<IProject> LoadProjectFile(const std::string& path, CApplication& application, CError& report);
// The 32-bit argument is not used by the writer.
void SaveProjectFile(const std::string& path, IProject& project, int32_t unused, CError& report);

// The lens name held in the stock lens file at path; empty when it holds none or cannot be read.
std::string ReadStockLensName(const std::string& path);

// The stock lens of the name, in the lens folder of the project's kind (project may be null).
bool LoadLensFile(const std::string& name, CLens& lens, CApplication& application, const IProject* project,
                  CError& report);
// Writes the lens under its own name.
void SaveLensFile(const CLens& lens, CApplication& application, const IProject* project, CError& report);
// Clears the report first; a failed deletion adds the system's error.
void DeleteLensFile(const std::string& name, CApplication& application, const IProject* project, CError& report);

TemplateFormatList LoadTemplateFormatsFromFile(const std::string& path, CError& report);
TemplateFormatList LoadTemplateFormatsFromResource(const std::string& name);

// Without services an image has no auxiliary information and its metadata gets no maker note.
CSmartPtr<CAuxiliaryImageInformation> ReadAuxiliaryInformationOfImage(const std::string& imageFile,
                                                                      const CTagMap& metadata);
bool WriteAuxiliaryInformationOfImage(const std::string& imageFile, const CAuxiliaryImageInformation& information,
                                      CError& report);
bool SetAuxiliaryInformationMakerNote(CTagMap& metadata, const CAuxiliaryImageInformation& information);

} // namespace Vantor
