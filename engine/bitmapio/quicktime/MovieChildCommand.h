// The command between the movie export and its child process (the program itself, started with
// "-MakeQTVR"): the argument vector of 13 entries, and the child's answer, one line "result N" on
// its standard output.
//
// Arguments: 0 the program, 1 "-MakeQTVR", 2 the source image (BMP), 3 the writer's work file, 4
// the movie file, 5 quality, 6 codec, 7 the constant 1, 8 pan angle and 9 start angle ("%f"), 10
// view width, 11 view height, 12 "1" when the program may show user interface, else "0". Numbers
// are written and read in the "C" locale whatever the user's locale.
#pragma once

#include "engine/bitmapio/QuickTimeVROptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

inline constexpr char kMovieChildSwitch[] = "-MakeQTVR";
inline constexpr size_t kMovieChildArgumentCount = 13;

struct SMovieChildFiles {
    std::string sourceImage;
    std::string workFile;
    std::string movieFile;
};

std::vector<std::string> BuildMovieChildArguments(const std::string& program, const SMovieChildFiles& files,
                                                  const CQuickTimeVROptions& options, bool userInterface);

// The values of a child's arguments, read as the C library's atoi and strtod read them (a text
// that is no number gives 0).
struct SMovieChildValues {
    std::string sourceImage;
    std::string workFile;
    std::string movieFile;
    int quality = 0;
    int codec = 0;
    long constant = 0;
    double panAngle = 0;
    double startAngle = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    bool userInterface = false;
};

// Nothing unless there are exactly kMovieChildArgumentCount arguments.
std::optional<SMovieChildValues> ReadMovieChildArguments(std::span<const std::string> args);

// "result N" on a line of its own.
std::string FormatMovieChildResult(int32_t result);
// N of the last line of the output that reads "result N"; nothing when there is none.
std::optional<int32_t> FindMovieChildResult(std::string_view output);

} // namespace Vantor
