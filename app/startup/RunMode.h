// The run mode after the command line was parsed: an outside test harness ("-test" first, mode 6
// when the harness takes the arguments), the movie child ("-MakeQTVR" first, mode 5), else the
// parsed mode. Also which modes may use the user interface.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Creates the test harness for the arguments; true when it exists and accepts them.
using HarnessFactory = std::function<bool(std::span<const std::string> args)>;

int32_t SelectRunMode(std::span<const std::string> args, int32_t parsedMode, const HarnessFactory& createHarness);

// Whether the run may show windows: the desktop (2) always, the batch run (3) when verbose.
bool CouldUseGUIInMode(int32_t mode, bool verbose);
