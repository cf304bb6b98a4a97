// Writing stock lens files.
#include "engine/documents/FileScrambler.h"
#include "engine/documents/LensFile.h"
#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/PosixFile.h"
#include "engine/foundation/xml/XmlElementWriters.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/StockLensName.h"

#include <cerrno>
#include <ios>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

namespace Vantor {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kIndent = "\t";
// The explaining XML comment is part of the type element's prefix and ends with the tab that
// indents the element itself.
constexpr std::string_view kTypePrefix = "\t<!-- 0: rectilinear lens type, 1: full-frame fisheye lens type-->\n\t";
constexpr std::string_view kUserCustomTags = "\t<userCustomTags>\n\t</userCustomTags>\n";

void Put(std::ostream& stream, std::string_view text)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The folder part of the path, "" when it has none.
std::string GetFolder(const std::string& path)
{
    // A file directly under the root, such as "/a.xml", also gives "", since there is no folder to
    // make. "lenses/a.xml" gives "lenses".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

} // namespace

bool WriteLensXml(std::ostream& stream, const CLens& lens, CError& error)
{
    // The caller's number format is put aside and restored at the end. Setting the flags to dec
    // alone also drops fixed or scientific, so six digits of precision mean six significant ones:
    // 12.345678 is written as 12.3457.
    const std::ios_base::fmtflags flags = stream.flags();
    const std::streamsize precision = stream.precision();
    stream.flags(std::ios_base::dec);
    stream.precision(6);

    const CLensDistortion& distortion = lens.GetDistortion();
    const CLensMisalignment& misalignment = lens.GetMisalignment();
    Put(stream, kDeclaration);
    Put(stream, "<vantorLens>\n");
    // A name its file name could not keep as it stands is kept here.
    if (GetStockLensFileName(lens.GetName()) != lens.GetName())
        WriteXmlElement(stream, "name", lens.GetName().c_str(), kIndent, kLineEnd);
    WriteXmlElement(stream, "description", lens.GetDescription().c_str(), kIndent, kLineEnd);
    // The type is written ahead of mfov because LensDocumentHandler limits mfov by the type read
    // so far.
    WriteXmlIntElement(stream, "type", static_cast<int32_t>(lens.GetType()), kTypePrefix, kLineEnd);
    WriteXmlDoubleElement(stream, "tilt", lens.GetTilt().Get(), kIndent, kLineEnd);
    WriteXmlDoubleElement(stream, "roll", lens.GetRoll().Get(), kIndent, kLineEnd);
    WriteXmlDoubleElement(stream, "mfov", lens.GetFieldOfView(), kIndent, kLineEnd);
    WriteXmlIntElement(stream, "K1", distortion.GetK1(), kIndent, kLineEnd);
    WriteXmlIntElement(stream, "K2", distortion.GetK2(), kIndent, kLineEnd);
    WriteXmlIntElement(stream, "K3", distortion.GetK3(), kIndent, kLineEnd);
    WriteXmlIntElement(stream, "horizontalMisalignment", misalignment.GetHorizontal(), kIndent, kLineEnd);
    WriteXmlIntElement(stream, "verticalMisalignment", misalignment.GetVertical(), kIndent, kLineEnd);
    // The circle describes the picture area of this one lens type, so other lenses are written
    // without it.
    if (lens.GetType() == ELensType::CircularFisheye) {
        WriteXmlDoubleElement(stream, "circleXCenter", lens.GetCircleCentre().x, kIndent, kLineEnd);
        WriteXmlDoubleElement(stream, "circleYCenter", lens.GetCircleCentre().y, kIndent, kLineEnd);
        WriteXmlDoubleElement(stream, "circleRadius", lens.GetCircleRadius(), kIndent, kLineEnd);
    }
    Put(stream, kUserCustomTags);
    Put(stream, "</vantorLens>\n");
    stream.flush();

    // The format goes back before the failure test, so the caller gets it back on both ways out.
    stream.flags(flags);
    stream.precision(precision);
    // The test comes after the flush, so an error that shows only when buffered text is pushed out
    // is noticed too.
    if (!stream) {
        error.AddError(kMessageLensXmlNotWritten);
        return false;
    }
    return true;
}

bool WriteLensFile(const std::string& path, bool plain, const std::string& name, const CLens& lens, CError& error)
{
    // The document is made whole first and replaces the file only when written completely, so a
    // failed save keeps the old lens.
    std::ostringstream text;
    if (!WriteLensXml(text, lens, error)) return false;
    // Both forms start from the same XML text; only the bytes that go to disk differ.
    const std::string bytes = plain ? std::move(text).str() : MakeScrambledFile(text.view());

    // Clearing errno first keeps a code left by some earlier call from being reported as the
    // reason for this failure.
    errno = 0;
    if (ReplaceFileContent(path, bytes, GetNewFileMode(path))) return true;
    // The code is saved at once, because the calls that follow may change errno.
    int code = errno;
    // A missing lens folder is made, one level only.
    const std::string folder = GetFolder(path);
    // Only a missing path is worth a second try; for other failures, such as a denied permission,
    // a new folder would not help. When the parent of the folder is missing too, mkdir fails and
    // the error below is reported.
    if (!folder.empty() && code == ENOENT) {
        errno = 0;
        // The process's umask still takes its bits away from 0777.
        if (::mkdir(folder.c_str(), 0777) == 0) {
            if (ReplaceFileContent(path, bytes, GetNewFileMode(path))) return true;
        }
        // From here the code is that of the second attempt: of mkdir, or of the write that
        // followed it.
        code = errno;
    }
    // The report gets the message with path and lens name first, then the system's reason when
    // there is one.
    error.AddErrorFormatted(kMessageLensFileNotCreated, path, name);
    if (code != 0) AddSystemError(error, code);
    return false;
}

} // namespace Vantor
