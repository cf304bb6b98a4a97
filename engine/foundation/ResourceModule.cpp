/*
 * Loads a language bundle into a module and answers text and resource lookups from the current
 * one, falling back to the built-in tables. Strings are read into memory at load, while resource
 * files are opened on each lookup. The current module is a shared pointer behind one mutex: a
 * lookup copies the pointer and then works without the lock, so a swap on another thread cannot
 * free the module under it.
 */
#include "engine/foundation/ResourceModule.h"

#include "engine/foundation/BuiltinStrings.h"
#include "engine/foundation/files/PosixFile.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace Vantor {

namespace {

// Resources are small (texts, HTML templates, bitmaps); a larger file is not one.
constexpr size_t kMaxResourceSize = size_t(64) << 20;

std::mutex g_moduleLock;
std::shared_ptr<const CResourceModule> g_current;

bool Unescape(std::string_view in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') { out += in[i]; continue; }
        // Steps to the character after the backslash; a lone backslash at the end of the text
        // fails the line.
        if (++i == in.size()) return false;
        switch (in[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

std::string FirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

} // namespace

std::shared_ptr<const CResourceModule> CResourceModule::Load(const std::filesystem::path& folder, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::shared_ptr<const CResourceModule>();
    };
    std::ifstream in(folder / "strings.txt", std::ios::binary);
    if (!in) return fail("no strings.txt in " + folder.string());

    auto module = std::make_shared<CResourceModule>();
    module->m_folder = folder;
    module->m_version = FirstLine(folder / "version.txt");
    std::string name = folder.filename().string();
    // The code is what follows the first underscore, so "zeb3_de" gives "de"; a name without one
    // is taken whole.
    module->m_code = name.substr(name.find('_') == std::string::npos ? 0 : name.find('_') + 1);

    std::string line, text;
    for (int no = 1; std::getline(in, line); ++no) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        int32_t id = 0;
        // Without a tab the range is empty, so from_chars fails and no pointer is formed from
        // npos. With one, the number must fill everything before the tab: "12x" there is
        // malformed.
        const auto [end, ec] = std::from_chars(line.data(), line.data() + (tab == std::string::npos ? 0 : tab), id);
        if (tab == std::string::npos || ec != std::errc() || end != line.data() + tab ||
            !Unescape(std::string_view(line).substr(tab + 1), text))
            return fail(folder.string() + "/strings.txt:" + std::to_string(no) + ": malformed line");
        // A repeated number overwrites the earlier text, so its last line wins.
        module->m_strings[id] = text;
    }
    return module;
}

const std::string* CResourceModule::FindString(int32_t id) const
{
    auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}

CResourceData CResourceModule::FindResource(const CResourceId& name, const CResourceId& type) const
{
    if (!name.IsValid() || !type.IsValid()) return {};
    const std::filesystem::path file = m_folder / "resources" / type.Key() / name.Key();
    CUniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    // The check is made on the open descriptor, so it covers the very file that is read below.
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    auto bytes = std::make_shared<std::string>();
    if (!ReadAll(fd.Get(), *bytes, kMaxResourceSize)) return {};
    // Points into the shared string, which the returned object keeps alive as its owner; it must
    // be taken before bytes is moved.
    const std::string_view view = *bytes;
    return CResourceData(std::move(bytes), view);
}

std::shared_ptr<const CResourceModule> GetCurrentResourceModule()
{
    std::lock_guard<std::mutex> lock(g_moduleLock);
    return g_current;
}

std::shared_ptr<const CResourceModule> SetCurrentResourceModule(std::shared_ptr<const CResourceModule> module)
{
    std::lock_guard<std::mutex> lock(g_moduleLock);
    // The parameter now holds the previous module, which goes back to the caller.
    std::swap(g_current, module);
    return module;
}

bool FindMessageText(int32_t id, std::string& text)
{
    if (auto module = GetCurrentResourceModule()) {
        if (const std::string* s = module->FindString(id)) {
            // Copied while the local shared pointer still holds the module that s points into.
            text = *s;
            return true;
        }
    }
    const auto table = BuiltinStrings();
    // Needs the table sorted by ascending id. The search gives the first entry not below id, which
    // may be a different one, hence the equality test.
    auto it = std::lower_bound(table.begin(), table.end(), id, [](const SBuiltinString& s, int32_t v) { return s.id < v; });
    if (it != table.end() && it->id == id) {
        text = it->text;
        return true;
    }
    text.clear();
    return false;
}

CResourceData FindResourceData(const CResourceId& name, const CResourceId& type)
{
    if (!name.IsValid() || !type.IsValid()) return {};
    if (auto module = GetCurrentResourceModule()) {
        // A found file of zero bytes also ends the search, as the test is on the found flag, not
        // the size.
        if (CResourceData data = module->FindResource(name, type)) return data;
    }
    for (const SBuiltinResource& r : BuiltinResources()) {
        if (type.Key() == r.type && name.Key() == r.name) return CResourceData(nullptr, std::string_view(r.data, r.size));
    }
    return {};
}

} // namespace Vantor
