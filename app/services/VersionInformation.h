// The version information report of bug reports: one record per module, as text (records follow
// each other without names) or as XML ("<versionInformation>": the program as "executable", the
// language bundle in use as "languageDLL", every other loaded module as "DLL001", "DLL002", ...).
// A record holds Filename, Version, Language, CodePage, LoadAddress and the version block's
// strings; a module without a version block keeps its path and address, its other fields empty.
#pragma once

#include <cstdint>
#include <string>

// One record; the XML form when elementName is not null.
void GetModuleVersionInformation(const std::string& path, const void* loadAddress, std::string& report,
                                 const char* elementName);

void GetVersionInformation(std::string& report, bool xml);
