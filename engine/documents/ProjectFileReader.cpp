// Reading project files: the form by the first word, the document, and the checks afterwards.
#include "engine/documents/ProjectFileReader.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/documents/DocumentFileForm.h"
#include "engine/documents/FileScrambler.h"
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/ProjectDocumentHandler.h"
#include "engine/foundation/xml/XmlDocumentHandler.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/SerialNumber.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace Vantor {

namespace {

// Flag check: re-key, and remove the locations in images that left the project.
constexpr int32_t kCheckFlagsAndRemove = 3;

// The range 16 to 19 is inclusive and 15 lies outside it, so a file whose first word is 15 is
// refused with 10168 like any unknown form.
bool IsLegacyProjectMark(uint32_t mark) { return mark == 14 || (mark >= 16 && mark <= 19) || mark == 3000; }

// Brings the final-image record into line with the disk. A record without a path is removed; one
// whose file cannot be read keeps its stored size, so a project opened without its final image
// loses nothing.
void CheckFinalImage(CProject& project)
{
    CImage* finalImage = project.GetExistingPreviewImage();
    if (!finalImage) return;
    if (finalImage->GetFilePath().empty()) {
        project.RemoveImage(kPreviewImageSerial);
        return;
    }
    CBitmapFileInformation information;
    if (!BitmapIO::TryGetFileInformation(finalImage->GetFilePath(), information)) return;
    // A file may hold several resolutions, so a stored size equal to one of them stays. A file
    // reporting 1000 x 0 is ignored. Otherwise the file's main size replaces the stored one and
    // the project counts as modified.
    if (information.width != 0 && information.height != 0 && !information.HasResolution(finalImage->GetOriginalSize())) {
        finalImage->SetOriginalSize(information.width, information.height);
        project.SetModifiedWhileLoading(true);
    }
}

} // namespace

CSmartPtr<IProject> ParseProjectXml(std::istream& stream, const std::string& path, CApplication& application,
                                    CError& error)
{
    ProjectDocumentHandler handler(application, path, error);
    // A failed parse skips the checks below and hands back what the handler had built, which may
    // be null.
    if (!ParseXmlDocument(stream, handler)) return handler.GetResult();
    CSmartPtr<IProject> result = handler.GetResult();
    // The cast of a null result is null too, so a document that gave no project passes through
    // unchecked.
    if (auto* project = dynamic_cast<CProject*>(result.Get())) {
        project->GetFlags().ResolveAllImageSerials();
        project->CheckFlags(kCheckFlagsAndRemove, error);
        CheckFinalImage(*project);
    }
    return result;
}

CSmartPtr<IProject> ReadProjectFile(const std::string& path, CApplication& application, CError& error)
{
    std::ifstream file;
    if (!Documents::OpenDocumentFile(path, file)) {
        error.AddErrorFormatted(kMessageProjectFileNotOpened, path);
        return nullptr;
    }
    // This consumes the start of the file. The plain branch rewinds because its parser needs the
    // "<?xm" again; the scrambled branch passes the stream on from where this leaves it.
    const uint32_t mark = Documents::ReadFormMark(file);
    if (mark == Documents::kPlainXmlMark) {
        // Needed before the seek: seekg does nothing on a stream whose fail bit is set, as a very
        // short file may leave it.
        file.clear();
        file.seekg(0);
        return ParseProjectXml(file, path, application, error);
    }
    if (mark == kScrambledFileMark) {
        Documents::CUnscrambledStream stream(file);
        return ParseProjectXml(stream, path, application, error);
    }
    if (IsLegacyProjectMark(mark)) {
        // The converter takes the path rather than this stream, and its whole output is held in
        // memory before parsing.
        file.close();
        std::ostringstream text;
        // What was converted is parsed even after a failure; its parse error follows 10165.
        ConvertLegacyProjectToXml(path, text, error);
        std::istringstream stream(text.str());
        return ParseProjectXml(stream, path, application, error);
    }
    error.AddErrorFormatted(kMessageProjectFileNotRecognised, path);
    return nullptr;
}

int64_t ParseProjectTime(std::string_view text)
{
    // sscanf needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    std::tm calendar{};
    // tm_year counts from 1900 and tm_mon from 0, so "2004-03-05" gives 104 and 2, and a year
    // written as 104 means the same.
    calendar.tm_year = year >= 1900 ? year - 1900 : year;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // Lets mktime decide whether daylight saving applies. It also normalises fields out of range:
    // "2004-03" leaves the day 0, which becomes 29 February 2004, midnight.
    calendar.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&calendar));
}

} // namespace Vantor
