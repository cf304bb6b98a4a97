// The one save of a run's result image that the batch run and the automation service share: the
// same checks before anything is written, the same messages, the same safe replacement of the
// target (the image file libraries write a new file beside it and rename it over the target).
//
// CheckResultOutput refuses, with one message in the report:
//   - a format that no library writes, never written as another format under that name (10890);
//   - a depth asked for (-b:) that the format's libraries do not write (10899);
//   - a target whose folder does not exist or takes no new files (10894);
//   - a target that is a folder, FIFO, device or read-only file, also when the format's extension
//     is added to the name given (10913);
//   - a target that is the project file or one of its pictures (10895).
//   - movie options out of range, or a movie with no usable movie writer (10789 and the writer's).
// A page template's page and the image it saves beside the page are both targets.
#pragma once

#include "engine/bitmapio/StandardBitmapFileSaveArguments.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/Task.h"
#include "engine/project/Image.h"

#include <string>

namespace Vantor {
class CProject;
}

inline constexpr int32_t kMessageFormatNotWritable = 10890;     // "%1" the output file, "%2" the format
inline constexpr int32_t kMessageDepthNotWritable = 10899;      // the same, "%3" the depth as -b: gives it
inline constexpr int32_t kMessageOutputFolderUnusable = 10894;  // "%1" the output file
inline constexpr int32_t kMessageOutputIsInput = 10895;         // "%1" the output file
inline constexpr int32_t kMessageOutputNotReplaceable = 10913;  // "%1" the output file

// The output file as it will be saved: the name given, with the format's extension when it has none.
std::string GetResultOutputName(const Vantor::CStandardBitmapFileSaveArguments& save);

// True when the result may be saved with these options; completes the compression for the format
// (NormalizeCompression). projectFile is the project's file (may be empty); project may be null.
bool CheckResultOutput(Vantor::CStandardBitmapFileSaveArguments& save, const std::string& projectFile,
                       const Vantor::CProject* project, Vantor::CError& report);

// Saves the image with its own save arguments and the save options applied on top; progress goes to
// the handler, and the termination can stop the save. True when the file was saved; otherwise the
// report may hold nothing, and the caller says why.
bool SaveResultImage(Vantor::CImage& result, const Vantor::CStandardBitmapFileSaveArguments& save,
                     Vantor::ITaskTermination* termination, Vantor::IProgressHandler* handler, Vantor::CError& report);
