// Reading stock lens files in their three forms.
#include "engine/bitmapio/RegularFile.h"
#include "engine/documents/FileScrambler.h"
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/LensDocumentHandler.h"
#include "engine/documents/LensFile.h"
#include "engine/foundation/ExpatParser.h"
#include "engine/project/Lens.h"

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Vantor {

namespace {

constexpr int32_t kXmlError = 10162;
constexpr uint32_t kPlainXmlMark = 0x6D783F3Cu; // "<?xm" read as a little-endian word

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
    lens.SetName(name);
    SAX::basic_InputSource<char> source(stream);
    expat parser;
    parser.setDocumentHandler(handler);
    parser.setErrorHandler(handler);
    try {
        parser.parse(source);
    } catch (const SAX::basic_SAXParseException<char>& exception) {
        error.AddErrorFormatted(kXmlError, exception.getMessage(), exception.getLineNumber(),
                                exception.getColumnNumber());
    }
}

bool ReadLensFile(const std::string& path, const std::string& name, CLens& lens, CError& error)
{
    const size_t errorsBefore = error.GetErrorCount();
    // A FIFO or a device is never opened: it could block or never end.
    std::ifstream file;
    if (BitmapIOInternal::GetFileKind(path) != BitmapIOInternal::EFileKind::Other)
        file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        lens.Reset();
        error.AddErrorFormatted(kMessageLensFileNotOpened, path);
        return false;
    }
    std::array<unsigned char, 4> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    const uint32_t mark = file.gcount() == 4 ? uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                                   uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24
                                             : 0;
    if (mark == kPlainXmlMark) {
        file.clear();
        file.seekg(0);
        ParseLensXml(file, name, lens, error);
    } else if (mark == kScrambledFileMark) {
        const std::string scrambled{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::string text;
        CFileScrambler().Transform(scrambled, text);
        ParseText(text, name, lens, error);
    } else if (mark == 2 || mark == 3) {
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
