// Stock lens files: one lens as XML, read in the plain, scrambled and older binary forms, written
// plain.
//
// The document (ISO-8859-1, LF line ends, one TAB indent, no attributes):
//   <vantorLens>
//     description, type (under a comment), tilt, roll, mfov, K1, K2, K3, horizontalMisalignment,
//     verticalMisalignment, and for a circular fisheye circleXCenter, circleYCenter, circleRadius
//     an empty userCustomTags element
// Each element only when non-zero (texts non-empty). The lens name is written (as name, first) only
// when the stock lens file name made from it differs from it (StockLensName.h): a lens takes the
// name it was looked up by, and a file read without a name gives the name it holds. The reader
// also accepts distortionK1..K3 (-25..25, doubled). Values outside their ranges are clamped with
// the XML layer's warnings.
//
// The first 32-bit little-endian word tells the form: "<?xm" plain, kScrambledFileMark scrambled,
// 2 or 3 the older binary form (LegacyFiles.h); anything else is refused with 10167.
#pragma once

#include "engine/foundation/Error.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Vantor {

class CLens;

inline constexpr int32_t kMessageUnknownLensElement = 10154;
inline constexpr int32_t kMessageLensFileNotOpened = 10163;
inline constexpr int32_t kMessageLensFileNotRecognised = 10167;
inline constexpr int32_t kMessageLensFileNotCreated = 10177;
inline constexpr int32_t kMessageLensXmlNotWritten = 10228;

// Reads the lens file into the lens, which takes the given name (when empty, the name in the file). A file that cannot be opened
// resets the lens and adds 10163; an unknown form adds 10167 and leaves the lens as it was. False
// when an error was added.
bool ReadLensFile(const std::string& path, const std::string& name, CLens& lens, CError& error);

// Resets the lens, names it and fills it from the lens document; XML errors add 10162.
void ParseLensXml(std::istream& stream, const std::string& name, CLens& lens, CError& error);

// Creates or truncates the file (creating its folder, one level, when missing; 10177 when that
// does not help) and writes the lens, plain or scrambled. False when an error was added.
bool WriteLensFile(const std::string& path, bool plain, const std::string& name, const CLens& lens,
                   CError& error);

// Writes the lens document and flushes; 10228 when the stream has failed.
bool WriteLensXml(std::ostream& stream, const CLens& lens, CError& error);

} // namespace Vantor
