// Opening image files for reading: only regular files. A FIFO, a device or a socket named as an
// image (in a project, on the command line) would block a read or never end; it is refused before
// any library reads from it.
#pragma once

#include "engine/foundation/files/PosixFile.h"

#include <string>

namespace Vantor {

class CError;

// "%1" is not a regular file.
inline constexpr int32_t kMessageNotRegularFile = 10761;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

enum class EFileKind { Missing, Regular, Other };

// What the name is (after symbolic links); never opens it. Missing also when it cannot be seen,
// with the system's error number in systemError.
EFileKind GetFileKind(const std::string& fileName, int* systemError = nullptr);

// A blocking read descriptor of the file, or an empty one with the reason in the report (the
// system's message, or kMessageNotRegularFile). The open itself never waits for a writer: a FIFO
// is opened without blocking, seen for what it is and closed again.
CUniqueFd OpenRegularFileForReading(const std::string& fileName, CError& errors);

} // namespace Vantor::BitmapIOInternal
