// The system information report of bug reports, as text lines or as XML elements (the same fields
// in the same order; ReportFields.h): processors, the operating system, memory, the user and
// computer names, the disk space of the current folder and of each scratch disk's product folder,
// and the screen. The XML form is wrapped in "<systemInformation>".
#pragma once

#include "app/services/ScreenFacts.h"

#include <filesystem>
#include <string>
#include <string_view>

// The field name with the folder, then name + "FreeBytesToCaller", "TotalBytes" and "FreeBytes"
// in MB (0 when the disk cannot be asked).
void GetDiskSpaceInformation(const std::filesystem::path& folder, std::string_view name, std::string& report, bool xml);

void GetSystemInformation(std::string& report, bool xml, const SScreenFacts& screen);
