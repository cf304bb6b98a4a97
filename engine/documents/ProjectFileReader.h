// Reading project files in their three forms into a new project.
//
// The first 32-bit little-endian word tells the form: "<?xm" plain XML, kScrambledFileMark
// scrambled, 14, 16..19 or 3000 the older binary form (LegacyFiles.h); anything else gives 10168.
// The document is read by ProjectDocumentHandler (its rules there). Any error added means the load
// failed; the project read so far may still be returned.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Vantor {

class CApplication;
class IProject;

inline constexpr int32_t kMessageProjectFileNotOpened = 10179;
inline constexpr int32_t kMessageProjectFileNotRecognised = 10168;

CSmartPtr<IProject> ReadProjectFile(const std::string& path, CApplication& application, CError& error);

// Parses a project document; path is the project file's (messages, images beside it).
CSmartPtr<IProject> ParseProjectXml(std::istream& stream, const std::string& path, CApplication& application,
                                    CError& error);

// "%d-%d-%d %d:%d:%d" as local time (fields that do not scan are 0; a year below 1900 counts from
// 1900); -1 when it cannot be represented.
int64_t ParseProjectTime(std::string_view text);

} // namespace Vantor
