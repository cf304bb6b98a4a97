// The movie export, child side: what the program does when started with "-MakeQTVR" and the
// eleven movie values (MovieChildCommand.h). It loads the movie writer plug-in, calls its export
// inside the crash guard "MakeVRPano" and gives the export's result. The caller prints it as
// "result N" for the parent.
#pragma once

#include "engine/bitmapio/quicktime/MovieWriterPlugin.h"

#include <cstdint>
#include <span>
#include <string>

namespace Vantor {

// The result of a child whose plug-in, export or argument count is wrong.
inline constexpr int32_t kMovieChildUnusable = 10053;
// The result of a call that crashed.
inline constexpr int32_t kMovieChildCrashed = -1;

// args as the program received them: [0] the program, [1] "-MakeQTVR", then the eleven values.
// Sets the process-wide could-use-GUI flag from the last value. The export's result, 10053
// (without calling anything) or -1 after a crash.
int32_t MakeQuickTimeVRMovie(std::span<const std::string> args);

} // namespace Vantor
