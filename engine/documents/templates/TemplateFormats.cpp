#include "engine/documents/templates/TemplateFormats.h"

#include "engine/bitmapio/BitmapIO.h"
#include "engine/documents/templates/TemplateExecution.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ResourceModule.h"

#include "engine/documents/templates/TemplateLimits.h"
#include "engine/foundation/files/PosixFile.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor {

namespace {

std::string Upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// "Gallery - JPG (*.html)|*.html|"; without the inner extension "Gallery (*.html)|*.html|".
std::string MakeDescription(const std::string& fileName, const CBitmapFileFormat& inner, std::string_view extension)
{
    std::string description = fileName;
    if (inner.defaultExtension && inner.defaultExtension[0] != '\0')
        description += " - " + Upper(std::string_view(inner.defaultExtension).substr(1));
    const std::string pattern = "*" + std::string(extension);
    return description + " (" + pattern + ")|" + pattern + "|";
}

// Appends the formats of a loaded template; its problems go to the report when there is one.
void AddFormats(TemplateFormatList& formats, const CTemplate& loaded, CError* report)
{
    if (loaded.IsNestedTooDeep()) {
        if (report)
            report->AddWarningFormatted(kMessageTemplateNestedTooDeep, loaded.GetPathName().GetFullPath(),
                                        static_cast<uint32_t>(kMaxTemplateNesting));
        return;
    }
    const std::string fileName = GetTemplateFileName(loaded);
    bool offered = false;
    for (const std::string& imageFormat : loaded.GetImageFormatNames()) {
        const CBitmapFileFormat* inner = BitmapIO::FindFormat(imageFormat);
        if (!inner) continue;
        const std::string formatName = fileName + ":" + inner->name;
        offered = true; // a name too long is named on its own
        if (formatName.size() > kMaxTemplateFormatNameLength) {
            if (report)
                report->AddWarningFormatted(kMessageTemplateFormatNameTooLong, loaded.GetPathName().GetFullPath(),
                                            formatName);
            continue;
        }
        formats.push_back(MakeCounted<CTemplateOutputFormat>(loaded, *inner));
    }
    if (!offered && report)
        report->AddWarningFormatted(kMessageTemplateOffersNoFormat, loaded.GetPathName().GetFullPath());
}

} // namespace

CTemplateOutputFormat::CTemplateOutputFormat(const CTemplate& source, const CBitmapFileFormat& inner)
    : m_template(MakeCounted<CTemplate>(source)), m_extension(source.GetPathName().GetExtension()), m_record(inner)
{
    const std::string fileName = GetTemplateFileName(source);
    m_template->SetFormatName(fileName + ":" + inner.name);
    m_template->SetDescription(MakeDescription(fileName, inner, m_extension));
    if (m_template->GetImageNamePattern().empty())
        m_template->SetImageNamePattern(std::string("%targetFilename%") +
                                        (inner.defaultExtension ? inner.defaultExtension : ""));
    m_record.name = m_template->GetFormatName().c_str();
    m_record.alias = nullptr;
    m_record.flags = static_cast<uint8_t>(inner.flags | kFormatWritesHtml | kFormatNotInOpenFilter);
    m_record.openFilterId = 0;
    m_record.formatTemplate = this;
    m_record.usageMask = inner.usageMask & source.GetAcceptedProjections();
    m_record.defaultExtension = m_extension.c_str();
}

bool CTemplateOutputFormat::Run(const CBitmapFileSaveArguments& arguments, CMultiResolutionBitmap& bitmap,
                                CError& errors, IProgressNotifier2* progress) const
{
    return ExecuteTemplate(*m_template, arguments, bitmap, errors, progress);
}

bool CTemplateOutputFormat::GetImageFileName(std::string& imageName, const CBitmapFileSaveArguments& arguments) const
{
    imageName = ComputeTemplateOutputFileName(*m_template, arguments);
    return true;
}

std::string GetTemplateFileName(const CTemplate& loaded)
{
    return loaded.GetPathName().GetBaseName();
}

void MakeTemplateFormats(TemplateFormatList& formats, const std::string& name, std::istream& input, CError* report)
{
    TemplateBlockStack stack;
    AddFormats(formats, *CTemplate::Load(stack, name, input), report);
}

void MakeTemplateFormats(TemplateFormatList& formats, const std::string& name, std::string_view text, CError* report)
{
    TemplateBlockStack stack;
    AddFormats(formats, *CTemplate::Load(stack, name, text), report);
}

TemplateFormatList Documents::LoadTemplateFormatsFromFile(const std::string& path, CError& report)
{
    TemplateFormatList formats;
    // Only a regular file is read, and the open does not wait: a FIFO dropped into the folder must
    // not block the start. The size is known before a byte is read.
    const CUniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        report.AddErrorFormatted(kMessageTemplateNotOpened, path);
        return formats;
    }
    if (uint64_t(st.st_size) > kMaxTemplateFileSize) {
        report.AddWarningFormatted(kMessageTemplateTooLarge, path, kMaxTemplateFileSize);
        return formats;
    }
    std::string text;
    if (!ReadAll(file.Get(), text, kMaxTemplateFileSize)) {
        report.AddErrorFormatted(kMessageTemplateNotOpened, path);
        return formats;
    }
    MakeTemplateFormats(formats, path, std::string_view(text), &report);
    return formats;
}

TemplateFormatList Documents::LoadTemplateFormatsFromResource(const std::string& name)
{
    TemplateFormatList formats;
    const CResourceData resource = FindResourceData(name.c_str(), kResourceTypeHtml);
    if (!resource) return formats;
    std::string_view text = resource.Text();
    text = text.substr(0, text.find('\0'));
    std::string templateName = name;
    std::replace(templateName.begin(), templateName.end(), '_', ' ');
    MakeTemplateFormats(formats, templateName, text);
    return formats;
}

} // namespace Vantor
