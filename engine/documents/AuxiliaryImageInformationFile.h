// Auxiliary image information as XML: the ".xii" file beside a saved image and the same document
// in memory (the EXIF maker note of the image).
//
// The document, in ISO-8859-1 with LF line ends and tab indents:
//   <auxiliaryImageInformation>
//     <equirectangularPosition> (kind 1) or <verticalEquirectangularPosition> (any other kind)
//       left, bottom, right, top                   when the extent is an axis-aligned rectangle
//       bottomLeftX, bottomLeftY, ... topRightY    otherwise
// The file's y grows upward: the quadrilateral's top corners are the file's bottom ones. Numbers
// are written like "%g" (six significant digits) in the "C" locale.
//
// Readers report into the caller's CError and give null when the document cannot be used:
// 10591 a file that cannot be opened, 10162 a parse stopped (a wrong root element among them),
// 10592 values missing or corners out of order; 10588 and 10589 (second position, unknown element)
// do not stop the reading. Writers add 10590 when the file cannot be made or the writing fails.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/project/AuxiliaryImageInformation.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace Vantor {

CSmartPtr<CAuxiliaryImageInformation> ReadAuxiliaryImageInformationFile(const std::filesystem::path& fileName,
                                                                        CError& error);

// The document held in memory; name stands for it in messages. Null without a message when
// there are no bytes.
CSmartPtr<CAuxiliaryImageInformation> ParseAuxiliaryImageInformation(const void* bytes, size_t length,
                                                                     std::string_view name, CError& error);

// Creates or replaces the file. False (10590) when it cannot be created or written.
bool WriteAuxiliaryImageInformationFile(const std::filesystem::path& fileName,
                                        const CAuxiliaryImageInformation& information, CError& error);

// The bytes of the document, no terminator.
bool WriteAuxiliaryImageInformationToBuffer(std::vector<uint8_t>& buffer,
                                            const CAuxiliaryImageInformation& information, CError& error);

// The common writer; the stream's own number format is left as it was. False (10590) when the
// stream has failed.
bool WriteAuxiliaryImageInformationXml(std::ostream& stream, const CAuxiliaryImageInformation& information,
                                       CError& error);

} // namespace Vantor
