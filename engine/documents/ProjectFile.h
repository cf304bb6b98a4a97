// Writing project files: one project as XML, plain or scrambled (FileScrambler.h).
//
// The document, in ISO-8859-1 with LF line ends, one element per line, TAB indents, no attributes:
//   <vantorProject>
//     projectType, timer, startTime
//     the options of the project's family (lens wizard, mosaic, panorama, batch cropping), the
//       final-image record, the automatic stitching options and the lens where the family has them
//     an empty userCustomTags element, under a comment that invites custom tags inside it
//     one image element per source image: imageNumber, filename, originalWidth, originalHeight
//       and one line per flag location, "<flag><flagID>key</flagID><location>x,y'</location></flag>",
//       with y' = H - y for the image height H after the project's rotation
// Integers, unsigned and true booleans ("1") are left out when 0 or false, texts when empty, except
// where an element is always written (projectType, imageBlending, the perpendicular overlaps and the
// rotational search); reals have six significant digits ("%g"), in the "C" locale whatever the
// stream's locale. Some elements carry a fixed comment before them. A mosaic writes autoCrop like a
// panorama (the reader accepts it there), so the setting survives a save.
//
// Texts go through WriteXmlText (XmlText.h): CDATA when they hold a tab, line end, "&" or "<", never
// ended early by "]]>", characters beyond Latin-1 as character references.
//
// Saving writes the whole document under a temporary name beside the file and renames it over the
// file only when complete: a failed save leaves the file as it was and reports 10229. A link at the
// path is followed, so the file it names is replaced.
#pragma once

#include "engine/foundation/Error.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Vantor {

class CImage;
class CProject;

// "%1" the file (or the stream's name) that could not be written.
inline constexpr int32_t kMessageProjectNotWritten = 10229;

// True when the part of the file name from its last dot is ".xqv", compared without regard to case.
bool IsPlainProjectFileName(std::string_view path);

// Plain XML for a ".xqv" name (IsPlainProjectFileName), the scrambled form otherwise. Reports
// through the error object only.
void SaveProjectFile(const std::string& path, const CProject& project, CError& error);

// Replaces the file by the project's document, plain or scrambled. False, with 10229 and the
// system's reason when there is one, when it could not be written; the file is then unchanged.
bool WriteProjectFile(const std::string& path, bool plain, const CProject& project, CError& error);

// Writes the document and flushes the stream; false with 10229 (name as argument) when the stream
// has failed. The stream's own number format is left as it was.
bool WriteProjectXml(std::ostream& stream, const CProject& project, std::string_view name, CError& error);

// The image element of a source image, its flag lines included.
void WriteImageXml(const CImage& image, std::ostream& stream);

// The final-image elements (originalWidth, originalHeight, fullPathOfFinalImage) when the project
// has a final-image record (CProject::CreatePreviewImage); nothing otherwise.
void WriteFinalImageXml(std::ostream& stream, const CProject& project);

// The time (seconds since 1970) as local time "%Y-%m-%d %H:%M:%S"; empty when it cannot be
// converted.
std::string FormatProjectTime(int64_t time);

} // namespace Vantor
