// Writing of auxiliary image information documents to a stream, a file or a byte buffer.
#include "engine/documents/AuxiliaryImageInformationFile.h"
#include "engine/documents/DefaultNumberFormat.h"
#include "engine/foundation/xml/XmlElementWriters.h"

#include <fstream>
#include <ios>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace Vantor {

namespace {

constexpr int32_t kCannotWrite = 10590;

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
constexpr std::string_view kValueIndent = "\t\t";
constexpr std::string_view kLineEnd = "\n";

using Documents::CDefaultNumberFormat;
using Documents::Put;

// Fixes the indent at two tabs, one level below the position element, so callers give only name
// and value.
void PutValue(std::ostream& stream, std::string_view name, double value)
{
    WriteXmlDoubleElementAlways(stream, name, value, kValueIndent, kLineEnd);
}

} // namespace

bool WriteAuxiliaryImageInformationXml(std::ostream& stream, const CAuxiliaryImageInformation& information,
                                       CError& error)
{
    // Must be a named object: it holds the number format until the function returns, on the
    // failure path too. Six digits mean that 123.456789 is written as 123.457.
    const CDefaultNumberFormat format(stream);
    // Chosen once, so the opening and closing tags cannot differ.
    const std::string_view position = information.GetProjectionKind() == kAuxiliaryProjectionEquirectangular
                                          ? "equirectangularPosition"
                                          : "verticalEquirectangularPosition";
    Put(stream, kDeclaration);
    Put(stream, "<auxiliaryImageInformation>\n");
    Put(stream, "\t<");
    Put(stream, position);
    Put(stream, ">\n");

    // c1..c4: top-left, top-right, bottom-left, bottom-right; the file's y grows upward, so c1 and
    // c2 are its bottom corners. Exact comparisons: only a true rectangle loses nothing in the
    // four-value form.
    const CQuadrilateral& q = information.GetQuadrilateral();
    const CDoublePoint &c1 = q.topLeft, &c2 = q.topRight, &c3 = q.bottomLeft, &c4 = q.bottomRight;
    // Corners (0, -90), (360, -90), (0, 90) and (360, 90) pass all four tests and are written as
    // left 0, bottom -90, right 360, top 90. A NaN coordinate equals nothing, so it leads to the
    // eight-value form.
    if (c3.x == c1.x && c4.x == c2.x && c1.y == c2.y && c3.y == c4.y) {
        PutValue(stream, "left", c1.x);
        PutValue(stream, "bottom", c1.y);
        PutValue(stream, "right", c4.x);
        PutValue(stream, "top", c4.y);
    } else {
        // The names must mirror the mapping in ReadDocument, which puts bottomLeft back into
        // topLeft. Changing one side alone would flip the extent on reading.
        PutValue(stream, "bottomLeftX", c1.x);
        PutValue(stream, "bottomLeftY", c1.y);
        PutValue(stream, "bottomRightX", c2.x);
        PutValue(stream, "bottomRightY", c2.y);
        PutValue(stream, "topLeftX", c3.x);
        PutValue(stream, "topLeftY", c3.y);
        PutValue(stream, "topRightX", c4.x);
        PutValue(stream, "topRightY", c4.y);
    }

    Put(stream, "\t</");
    Put(stream, position);
    Put(stream, ">\n");
    Put(stream, "</auxiliaryImageInformation>\n");
    // Flushing first brings out errors from data still buffered. A stream's failure state
    // persists, so this one test covers every write above, and a stream that had failed before the
    // call.
    stream.flush();
    if (!stream) {
        error.AddError(kCannotWrite);
        return false;
    }
    return true;
}

bool WriteAuxiliaryImageInformationFile(const std::filesystem::path& fileName,
                                        const CAuxiliaryImageInformation& information, CError& error)
{
    // Binary mode keeps the line ends as plain LF on Windows too.
    std::ofstream file(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file.is_open()) {
        error.AddError(kCannotWrite);
        return false;
    }
    // The common writer has already added the error, so adding it here would report it twice.
    if (!WriteAuxiliaryImageInformationXml(file, information, error)) return false;
    // Closed explicitly because the last data may fail to reach the file only now, and the
    // destructor could not report that.
    file.close();
    if (file.fail()) {
        error.AddError(kCannotWrite);
        return false;
    }
    return true;
}

bool WriteAuxiliaryImageInformationToBuffer(std::vector<uint8_t>& buffer,
                                            const CAuxiliaryImageInformation& information, CError& error)
{
    std::ostringstream text;
    const bool written = WriteAuxiliaryImageInformationXml(text, information, error);
    // Moving from the stream lets it give up its string instead of copying it. The stream is not
    // used afterwards.
    const std::string bytes = std::move(text).str();
    // Replaces whatever the buffer held, even when the writing failed.
    buffer.assign(bytes.begin(), bytes.end());
    return written;
}

} // namespace Vantor
