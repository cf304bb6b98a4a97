#include "app/startup/RunMode.h"

#include "app/startup/CommandLineInfo.h"
#include "engine/project/Application.h"

int32_t SelectRunMode(std::span<const std::string> args, int32_t parsedMode, const HarnessFactory& createHarness)
{
    if (args.size() >= 2 && EqualsNoCase(args[1], "-test")) {
        if (createHarness && createHarness(args)) return Vantor::kApplicationHarnessBatch;
        return parsedMode;
    }
    if (IsMovieChildCommandLine(args)) return Vantor::kApplicationMovieChild;
    return parsedMode;
}

bool CouldUseGUIInMode(int32_t mode, bool verbose)
{
    return mode == Vantor::kApplicationGUI || (mode == Vantor::kApplicationCommandLine && verbose);
}
