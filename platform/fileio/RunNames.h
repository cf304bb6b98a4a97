// Names of temporary files that tell which run of the program made them, so that the clean-up of
// one run never removes the files another run of the program still uses.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// prefix + this process's id + '-': the start of the name of a file this run makes.
std::string MakeRunPrefix(std::string_view prefix);

// True when the name begins with the prefix and was made by another run of the program that is
// still running. Names of this run, of runs that have ended, and names without a run are not.
bool IsNameOfOtherLiveRun(std::string_view name, std::string_view prefix);

} // namespace Platform
