// The version information report of bug reports: one record per module, as text (records follow
// each other without names) or as XML ("<versionInformation>": the program as "executable", the
// language bundle in use as "languageDLL", every other loaded module as "DLL001", "DLL002", ...).
// A record holds Filename, Version, Language, CodePage, LoadAddress and the version block's
// strings; a module without a version block keeps its path and address, its other fields empty.
#pragma once

#include "platform/sysinfo/LoadedModules.h"

#include <cstdint>
#include <string>
#include <vector>

// One record; the XML form when elementName is not null.
void GetModuleVersionInformation(const std::string& path, const void* loadAddress, std::string& report,
                                 const char* elementName);

// The report of the loaded modules (the first is the program) and, when asked, the language bundle.
void GetVersionInformation(const std::vector<Platform::SLoadedModule>& modules, std::string& report, bool xml,
                           bool withLanguageModule);
// The report of this process's modules and language bundle.
void GetVersionInformation(std::string& report, bool xml);
