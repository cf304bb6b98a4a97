// The output formats made from HTML templates: one per image format a template names
// ("Gallery:jpg", "Gallery:png"). Each is a copy of its template with the format fields filled
// and a format record for the image file libraries, whose template library saves through it
// (IBitmapFileTemplate). The application loads them at start-up from every file of its Templates
// folder and from the two built-in templates of the language resources, and keeps them as long as
// their records are offered.
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/documents/templates/Template.h"
#include "engine/project/ProjectFileServices.h"

#include <istream>
#include <string>
#include <string_view>

namespace Vantor {

class CError;

// The template file "%1" could not be opened (the file names no picture it reads).
inline constexpr int32_t kMessageTemplateNotOpened = 10164;
// The template "%1" offers no output format.
inline constexpr int32_t kMessageTemplateOffersNoFormat = 10970;
// The template "%1" would offer the output format "%2", whose name is too long for the save
// arguments; it is left out.
inline constexpr int32_t kMessageTemplateFormatNameTooLong = 10971;

// The longest format name the save arguments hold.
inline constexpr size_t kMaxTemplateFormatNameLength = 31;

class CTemplateOutputFormat final : public ITemplateFormat, public IBitmapFileTemplate {
public:
    // The template, copied, offering its page with the inner image format.
    CTemplateOutputFormat(const CTemplate& source, const CBitmapFileFormat& inner);
    CTemplateOutputFormat(const CTemplateOutputFormat&) = delete;
    CTemplateOutputFormat& operator=(const CTemplateOutputFormat&) = delete;

    const CBitmapFileFormat* GetFormatRecord() const override { return &m_record; }
    const CTemplate& GetTemplate() const { return *m_template; }

    std::string GetDescription() const override { return m_template->GetDescription(); }
    bool Run(const CBitmapFileSaveArguments& arguments, CMultiResolutionBitmap& bitmap, CError& errors,
             IProgressNotifier2* progress) const override;
    bool GetImageFileName(std::string& imageName, const CBitmapFileSaveArguments& arguments) const override;

private:
    CSmartPtr<CTemplate> m_template;
    std::string m_extension;
    CBitmapFileFormat m_record;
};

// The file name of a template without its extension; for a built-in one the resource name with
// every '_' turned into ' ' ("HTML PTViewer" for "HTML_PTViewer.htm").
std::string GetTemplateFileName(const CTemplate& loaded);

// Loads the template from the input under the name and appends its formats. With a report, a
// template that offers no format and a format whose name is too long are named there.
void MakeTemplateFormats(TemplateFormatList& formats, const std::string& name, std::istream& input,
                         CError* report = nullptr);
void MakeTemplateFormats(TemplateFormatList& formats, const std::string& name, std::string_view text,
                         CError* report = nullptr);

namespace Documents {

// The document services' readers behind Vantor::LoadTemplateFormatsFromFile and
// Vantor::LoadTemplateFormatsFromResource (ProjectFileServices.h).
// The formats of a template file; none, with kMessageTemplateNotOpened, when it is not a regular
// file that can be read.
TemplateFormatList LoadTemplateFormatsFromFile(const std::string& path, CError& report);
// The formats of a built-in template (HTML resource of the current language resources, read up to
// its first NUL byte); none when there is no such resource.
TemplateFormatList LoadTemplateFormatsFromResource(const std::string& name);

} // namespace Documents

} // namespace Vantor
