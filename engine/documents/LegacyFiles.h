// The older binary project and stock lens files, converted into the XML that the project and lens
// readers parse. Nothing is written in the older form.
//
// Projects of versions 14 and 16 to 19 are read (first word 14, 16..19; 3000 and anything else
// fails), lenses of versions 2 and 3. A failure adds the converter's message (10165 projects,
// 10166 lenses; 10164 first when the file cannot be opened) and leaves in the output only what
// was written before it: the caller hands that text to the XML reader all the same, which then
// reports its parse error. Version-14 projects add warning 10020, a panorama whose mode is not 3
// warning 10227.
//
// Damaged files are expected: every count, length and point index read from a file is checked
// (LegacyArchive.h). Image records hold 24 points; a lens-wizard image whose point count would
// reach past them, a point count beyond 24 for two images or beyond 40 for three, fails the file.
#pragma once

#include "engine/foundation/Error.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Vantor {

inline constexpr int32_t kMessageVersion14Project = 10020;
inline constexpr int32_t kMessageOlderFileNotOpened = 10164;
inline constexpr int32_t kMessageLegacyProjectNotConverted = 10165;
inline constexpr int32_t kMessageLegacyLensNotConverted = 10166;
inline constexpr int32_t kMessageLegacyPanoramaMode = 10227;

// False when an error was added.
bool ConvertLegacyProjectToXml(const std::string& path, std::ostream& output, CError& error);
bool ConvertLegacyLensToXml(const std::string& path, std::ostream& output, CError& error);

// Project kind of the older files (0 mosaic, 1 panorama, 2 and 3 lens wizard with two and three
// images, 4 batch cropping, 5 panorama in one row) and its vertical flag → project type.
uint32_t ConvertLegacyProjectType(int32_t kind, int32_t vertical);
// Flag setting (1 or 2) and kind → numberOfFlagsToUse.
int32_t ConvertLegacyNumberOfFlags(int32_t setting, int32_t kind);
// Focal length in mm on the film type's long side → field of view in degrees, rectilinear or
// (full-frame) fisheye.
double ConvertLegacyFieldOfView(double focalLength, int32_t filmType, bool fisheye);

} // namespace Vantor
