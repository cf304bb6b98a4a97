/*
 * Reads a crash record line by line into an SCrashRecord. Head lines are matched by prefix until a
 * line that is exactly "modules:"; after it each line goes to AddMapping and no head line is
 * recognised any more. Fields without a line keep what the caller's record held.
 */
#include "app/services/CrashRecordReader.h"

#include "app/services/VersionInformation.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// On a mismatch rest keeps its old value, so one variable can serve a whole chain of tests.
bool StartsWith(const std::string& text, const char* prefix, std::string& rest)
{
    const std::string p = prefix;
    if (text.compare(0, p.size(), p) != 0) return false;
    rest = text.substr(p.size());
    return true;
}

// "start-end perms offset dev inode path" of /proc/self/maps.
void AddMapping(const std::string& line, std::vector<Platform::SLoadedModule>& modules)
{
    std::istringstream in(line);
    std::string range, perms, offset, device, inode;
    if (!(in >> range >> perms >> offset >> device >> inode)) return;
    std::string path;
    // Reading the remainder of the line keeps a path with spaces whole. Mappings without a file
    // have no path or a name such as [heap], and are dropped.
    std::getline(in >> std::ws, path);
    if (path.empty() || path[0] != '/') return;
    for (const Platform::SLoadedModule& module : modules)
        if (module.path == path) return;
    // The conversion stops at the '-', so it yields the start of the range: start 7f0000002000
    // with offset 2000 gives the base 7f0000000000.
    const uintptr_t start = std::strtoull(range.c_str(), nullptr, 16);
    const uintptr_t fileOffset = std::strtoull(offset.c_str(), nullptr, 16);
    modules.push_back({path, start - fileOffset});
}

} // namespace

bool ReadCrashRecord(const std::filesystem::path& path, SCrashRecord& record)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bool haveActivity = false;
    bool inModules = false;
    std::string line, value;
    while (std::getline(in, line)) {
        if (inModules) {
            AddMapping(line, record.modules);
        } else if (line == "modules:") {
            inModules = true;
        } else if (StartsWith(line, "activity: ", value)) {
            if (haveActivity) continue; // only the head's
            record.activity = value;
            haveActivity = true;
        } else if (StartsWith(line, "exceptionCode: ", value)) {
            record.exceptionCode = value;
        } else if (StartsWith(line, "ip: ", value)) {
            record.ip = std::strtoull(value.c_str(), nullptr, 16);
        } else if (StartsWith(line, "gui: ", value)) {
            record.userInterface = value == "1";
        }
    }
    return haveActivity;
}
