// The command-line usage that -h and --help print (and -help where no browser shows the help
// pages): the usage message, then where the language's help pages lie.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr int32_t kMessageUsage = 10998;
inline constexpr int32_t kMessageHelpPagesFolder = 10999;

// The usage text, ending with a line end, naming the help folder.
std::string GetUsageText(const std::filesystem::path& helpFolder);
