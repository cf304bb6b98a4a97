// CBitmapIOTemplateLibrary: HTML templates as output formats. Each format the application made from
// a template (engine/documents) names the template and an inner image format ("HTML PTViewer:jpg");
// saving in it saves the image in the inner format and writes a page from the template, through
// the format's IBitmapFileTemplate. The library reads nothing.
//
// Registered as "Template" with priority 0. Its formats are the list the application last
// published (SetTemplateFormats, ApplicationServices.h); none before that. One object per process
// (GetTemplateLibrary); it keeps no state of its own.
#pragma once

#include "engine/bitmapio/BitmapIOLibrary.h"

namespace Vantor::BitmapIOInternal {

class CBitmapIOTemplateLibrary final : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "Template"; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override;
    // False: no file is a template format's.
    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                            CError& errors) override;
    // The image file the template would save; false for a format that is not the library's.
    bool GetOutputFileName(std::string& outputName, const CBitmapFileSaveArguments& arguments) override;
    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize,
                                           IProgressNotifier2* progress, const CBitmapFileInformation& information,
                                           CTileMemoryManager* manager, int32_t creationFlags,
                                           CError& errors) override;
    // True for one of its formats that carries a template.
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override;
    // The inner format's library makes and checks the parameters, on a copy of the arguments that
    // names the inner format (the part of the format name after its first ':').
    void MakeSaveParameters(CBitmapFileSaveArguments& arguments) override;
    bool CheckSaveParameters(CBitmapFileSaveArguments& arguments) override;
    // Runs the template over the whole bitmap of the view (origin, size and image number are not
    // used); false for a format that is not the library's.
    bool Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
              IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
              const CImageNumber* imageNumber) override;
};

CSmartPtr<CBitmapIOLibrary> GetTemplateLibrary();

} // namespace Vantor::BitmapIOInternal
