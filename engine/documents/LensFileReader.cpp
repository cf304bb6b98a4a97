// Reading stock lens files in their three forms.
#include "engine/documents/DocumentFileForm.h"
#include "engine/documents/FileScrambler.h"
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/LensDocumentHandler.h"
#include "engine/documents/LensFile.h"
#include "engine/foundation/xml/XmlDocumentHandler.h"
#include "engine/project/lens/Lens.h"

#include <fstream>
#include <sstream>

namespace Vantor {

namespace {


// Wraps converted text in a stream, so the older binary form goes through the same parser as the
// other two.
void ParseText(const std::string& text, const std::string& name, CLens& lens, CError& error)
{
    std::istringstream stream(text);
    ParseLensXml(stream, name, lens, error);
}

} // namespace

void ParseLensXml(std::istream& stream, const std::string& name, CLens& lens, CError& error)
{
    lens.Reset();
    LensDocumentHandler handler(lens, name, error);
    // The name is set before parsing. A name element in the document replaces it only when the
    // given name is empty.
    lens.SetName(name);
    ParseXmlDocument(stream, handler);
}

bool ReadLensFile(const std::string& path, const std::string& name, CLens& lens, CError& error)
{
    // The caller's report may already hold errors, so success is judged by the errors added here.
    // Warnings do not count.
    const size_t errorsBefore = error.GetErrorCount();
    std::ifstream file;
    if (!Documents::OpenDocumentFile(path, file)) {
        lens.Reset();
        error.AddErrorFormatted(kMessageLensFileNotOpened, path);
        return false;
    }
    const uint32_t mark = Documents::ReadFormMark(file);
    if (mark == Documents::kPlainXmlMark) {
        // Reading the mark used up the start of the document, so the parser needs the file from
        // byte 0 again. A stream in a failed state would ignore the seek, hence the clear first.
        file.clear();
        file.seekg(0);
        ParseLensXml(file, name, lens, error);
    } else if (mark == kScrambledFileMark) {
        Documents::CUnscrambledStream stream(file);
        ParseLensXml(stream, name, lens, error);
    } else if (mark == 2 || mark == 3) {
        // The converter gets the path rather than this stream, so the file is no longer needed
        // here.
        file.close();
        std::ostringstream text;
        // What was converted is parsed even after a failure; its parse error follows 10166.
        ConvertLegacyLensToXml(path, text, error);
        ParseText(text.str(), name, lens, error);
    } else {
        error.AddErrorFormatted(kMessageLensFileNotRecognised, path);
    }
    return error.GetErrorCount() == errorsBefore;
}

} // namespace Vantor
