// langgen: builds a language's string table from its source files.
//
//   langgen <code> <version> <out.cpp> <bundle-folder> [-r <resources-folder>] <strings-*.txt>...
//
// Source lines are "NUMBER<TAB or space>text"; blank lines and lines starting with '#' are skipped.
// In the text, \n \r \t and \\ are escapes. The resources folder holds <type>/<name> files,
// type and name each a number or an upper-case name of letters, digits and "_.-".
// The outputs are a C++ source holding both tables (the program's built-in resources) and the data
// bundle folder with version.txt, strings.txt (one "NUMBER<TAB>escaped text" line per message,
// sorted by number) and a copy of the resources under resources/.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

namespace {

std::string Unescape(const std::string& s, bool& ok)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') { out += s[i]; continue; }
        if (++i == s.size()) { ok = false; return out; }
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: ok = false; return out;
        }
    }
    return out;
}

std::string CppLiteral(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') { out += '\\'; out += char(c); }
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c >= 0x7f) { char b[8]; std::snprintf(b, sizeof b, "\\%03o", c); out += b; }
        else out += char(c);
    }
    return out + "\"";
}

void WriteIfChanged(const std::filesystem::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return;
    in.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) { std::cerr << "langgen: cannot write " << path << "\n"; std::exit(1); }
}

// The form of a resource id key: digits, or an upper-case name not starting with a dot.
bool IsResourceKey(const std::string& s)
{
    if (s.empty() || s[0] == '.') return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-')) return false;
    return true;
}

std::string ReadFile(const std::filesystem::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: langgen CODE VERSION OUT.cpp BUNDLE-FOLDER [-r RESOURCES-FOLDER] SOURCES...\n";
        return 2;
    }
    const std::string code = argv[1], version = argv[2];
    int firstSource = 5;
    std::filesystem::path resourceFolder;
    if (argc > 6 && std::string(argv[5]) == "-r") {
        resourceFolder = argv[6];
        firstSource = 7;
    }
    std::map<long, std::pair<std::string, std::string>> table; // number -> (text, escaped source)
    bool failed = false;
    for (int a = firstSource; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        if (!in) { std::cerr << argv[a] << ": cannot read\n"; return 1; }
        std::string line;
        for (int no = 1; std::getline(in, line); ++no) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            size_t sep = line.find_first_of(" \t");
            char* end = nullptr;
            long id = std::strtol(line.c_str(), &end, 10);
            bool ok = sep != std::string::npos && end == line.c_str() + sep;
            std::string escaped = ok ? line.substr(sep + 1) : std::string();
            std::string text = ok ? Unescape(escaped, ok) : std::string();
            if (!ok) { std::cerr << argv[a] << ":" << no << ": malformed line\n"; failed = true; continue; }
            if (table.count(id)) { std::cerr << argv[a] << ":" << no << ": message " << id << " defined twice\n"; failed = true; }
            table[id] = {text, escaped};
        }
    }

    // (type, name) -> bytes
    std::map<std::pair<std::string, std::string>, std::string> resources;
    if (!resourceFolder.empty() && std::filesystem::is_directory(resourceFolder)) {
        for (const auto& typeEntry : std::filesystem::directory_iterator(resourceFolder)) {
            const std::string type = typeEntry.path().filename().string();
            if (!typeEntry.is_directory() || !IsResourceKey(type)) {
                std::cerr << typeEntry.path().string() << ": not a resource type folder\n";
                failed = true;
                continue;
            }
            for (const auto& entry : std::filesystem::directory_iterator(typeEntry.path())) {
                const std::string name = entry.path().filename().string();
                bool ok = entry.is_regular_file() && IsResourceKey(name);
                std::string bytes = ok ? ReadFile(entry.path(), ok) : std::string();
                if (!ok) { std::cerr << entry.path().string() << ": not a readable resource file\n"; failed = true; continue; }
                resources[{type, name}] = std::move(bytes);
            }
        }
    }
    if (failed) return 1;

    std::ostringstream cpp;
    cpp << "// Generated by langgen from lang/" << code << "; do not edit.\n"
        << "#include \"engine/foundation/BuiltinStrings.h\"\n\n"
        << "namespace Vantor {\nnamespace {\nconstexpr SBuiltinString kStrings[] = {\n";
    for (const auto& [id, t] : table) cpp << "    {" << id << ", " << CppLiteral(t.first) << "},\n";
    cpp << "};\n";
    if (!resources.empty()) {
        cpp << "constexpr SBuiltinResource kResources[] = {\n";
        for (const auto& [id, bytes] : resources)
            cpp << "    {" << CppLiteral(id.first) << ", " << CppLiteral(id.second) << ", " << CppLiteral(bytes) << ", "
                << bytes.size() << "},\n";
        cpp << "};\n";
    }
    cpp << "} // namespace\n\n"
        << "std::span<const SBuiltinString> BuiltinStrings() { return kStrings; }\n"
        << "std::span<const SBuiltinResource> BuiltinResources() { return "
        << (resources.empty() ? "{}" : "kResources") << "; }\n"
        << "const char* BuiltinLanguageCode() { return \"" << code << "\"; }\n"
        << "} // namespace Vantor\n";
    WriteIfChanged(argv[3], cpp.str());

    std::filesystem::path bundle = argv[4];
    std::filesystem::create_directories(bundle);
    std::ostringstream strings;
    for (const auto& [id, t] : table) strings << id << '\t' << t.second << '\n';
    WriteIfChanged(bundle / "strings.txt", strings.str());
    WriteIfChanged(bundle / "version.txt", version + "\n");

    // The bundle's resources are exactly the sources': stale copies go.
    const std::filesystem::path bundleResources = bundle / "resources";
    std::error_code ec;
    if (std::filesystem::is_directory(bundleResources)) {
        std::set<std::filesystem::path> stale;
        for (const auto& e : std::filesystem::recursive_directory_iterator(bundleResources))
            if (!e.is_directory()) stale.insert(e.path());
        for (const auto& [id, bytes] : resources) stale.erase(bundleResources / id.first / id.second);
        for (const auto& p : stale) std::filesystem::remove(p, ec);
    }
    for (const auto& [id, bytes] : resources) {
        std::filesystem::create_directories(bundleResources / id.first);
        WriteIfChanged(bundleResources / id.first / id.second, bytes);
    }
    return 0;
}
