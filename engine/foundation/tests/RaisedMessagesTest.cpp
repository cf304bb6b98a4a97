// Every message the program raises is formatted with the arguments its raising call gives, and no
// placeholder is left. The program's sources (engine/, app/, platform/, without their tests) are
// read as text: a raising call is one of the error report's, message text's or exception's entry
// points or of the few helpers that forward a number with its arguments (kRaisers). Its message
// number is a literal or a named constant defined in the sources. A number whose text holds
// placeholders may appear nowhere else, so none reaches a raising call through a variable with
// fewer arguments than it needs; the few that do are listed with the arguments they receive.
#include "engine/foundation/Messages.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

struct SRaiser {
    const char* name;
    size_t idIndex;    // the argument that holds the message number
    size_t firstArg;   // the first message argument; those before it are not formatted
    size_t givenArgs;  // arguments the raiser adds itself
};

constexpr SRaiser kRaisers[] = {
    {"AddError", 0, 1, 0},
    {"AddWarning", 0, 1, 0},
    {"AddErrorFormatted", 0, 1, 0},
    {"AddWarningFormatted", 0, 1, 0},
    {"CMessageText", 0, 1, 0},
    {"FormatMessageText", 1, 2, 0},
    {"CException", 0, 1, 0},
    {"AddMessage", 1, 3, 0},      // alignment/FindPosition.cpp: (report, id, asWarning, image number)
    {"LogMessage", 0, 1, 0},      // project/Project.h
    {"SetProgressText", 1, 2, 1}, // stitching/panorama/PanoramaExecution.cpp: adds the image number
};

// Numbers that reach a raising call through a variable, and the arguments that call gives.
struct SForwarded {
    const char* file;
    const char* constant;
    size_t args;
};
constexpr SForwarded kForwarded[] = {
    {"engine/bitmapio/ImageNumber.cpp", "kShortTextMessage", 1},
    {"engine/bitmapio/ImageNumber.cpp", "kLongTextMessage", 1},
    {"engine/stitching/panorama/PanoramaAutoStitch.cpp", "kMessageRowMatchesWeak", 1},
    {"engine/stitching/panorama/PanoramaAutoStitch.cpp", "kMessageMainRowMatchesWeak", 1},
    {"engine/stitching/panorama/PanoramaAutoStitchSearch.cpp", "kMessageWeakPlacement", 2},
    {"engine/stitching/panorama/PanoramaAutoStitchSearch.cpp", "kMessagePlacementAtRangeEdge", 2},
};

struct SSource {
    std::string path; // relative to the source folder
    std::string code; // comments blanked, line breaks kept
};

// Blanks comments; string and character literals stay.
std::string StripComments(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size();) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c; ++i)
                if (out[i] == '\\') ++i;
            ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const size_t end = std::min(out.find("*/", i + 2), out.size() - 2) + 2;
            for (; i < end; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<SSource> ReadSources()
{
    const fs::path root = Testing::SourceFolder();
    std::vector<SSource> sources;
    for (const char* top : {"engine", "app", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
            const std::string relative = fs::relative(path, root).generic_string();
            if (relative.find("/tests/") != std::string::npos || relative.find("/fuzz/") != std::string::npos) continue;
            std::stringstream text;
            text << std::ifstream(path, std::ios::binary).rdbuf();
            sources.push_back({relative, StripComments(text.str())});
        }
    }
    std::sort(sources.begin(), sources.end(), [](const SSource& a, const SSource& b) { return a.path < b.path; });
    return sources;
}

// The arguments of the call whose '(' is at open, and where each begins; false when unbalanced.
bool SplitArguments(const std::string& code, size_t open, std::vector<std::string>& args,
                    std::vector<size_t>& starts)
{
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            for (++i; i < code.size() && code[i] != c; ++i)
                if (code[i] == '\\') ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                const std::string last = code.substr(start, i - start);
                if (last.find_first_not_of(" \t\r\n") != std::string::npos || !args.empty()) {
                    args.push_back(last);
                    starts.push_back(start);
                }
                return true;
            }
        } else if (c == ',' && depth == 1) {
            args.push_back(code.substr(start, i - start));
            starts.push_back(start);
            start = i + 1;
        }
    }
    return false;
}

struct SWord {
    std::string text;
    size_t start;
    size_t end;
};

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifiers and numbers of the code, string and character literals left out.
std::vector<SWord> Words(const std::string& code)
{
    std::vector<SWord> words;
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            for (++i; i < code.size() && code[i] != c; ++i)
                if (code[i] == '\\') ++i;
            ++i;
        } else if (IsWordCharacter(c)) {
            const size_t start = i;
            while (i < code.size() && IsWordCharacter(code[i])) ++i;
            words.push_back({code.substr(start, i - start), start, i});
        } else {
            ++i;
        }
    }
    return words;
}

size_t SkipSpace(const std::string& code, size_t i)
{
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    return i;
}

bool IsMessageNumber(const std::string& word)
{
    return (word.size() == 5 || word.size() == 6) &&
           std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool IsConstantName(const std::string& word) { return word.size() > 1 && word[0] == 'k'; }

// The number of a definition "kName = NNNNN;" whose name ends at i; -1 when it is none.
int32_t DefinedNumber(const std::string& code, size_t i)
{
    i = SkipSpace(code, i);
    if (i >= code.size() || code[i] != '=' || (i + 1 < code.size() && code[i + 1] == '=')) return -1;
    const size_t start = SkipSpace(code, i + 1);
    size_t end = start;
    while (end < code.size() && IsWordCharacter(code[end])) ++end;
    const std::string number = code.substr(start, end - start);
    const size_t after = SkipSpace(code, end);
    if (!IsMessageNumber(number) || after >= code.size() || !std::strchr(";,}", code[after])) return -1;
    return std::stoi(number);
}

int LineOf(const std::string& code, size_t offset)
{
    return 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The highest placeholder number of a message text; 0 when it has none.
int HighestPlaceholder(const std::string& text)
{
    int highest = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') highest = std::max(highest, text[i + 1] - '0');
    return highest;
}

class CRaisedMessages {
public:
    explicit CRaisedMessages(std::vector<SSource> sources) : m_sources(std::move(sources))
    {
        for (const SSource& source : m_sources) {
            m_words[source.path] = Words(source.code);
            for (const SWord& word : m_words[source.path]) {
                if (!IsConstantName(word.text)) continue;
                const int32_t value = DefinedNumber(source.code, word.end);
                if (value < 0) continue;
                m_local[source.path][word.text] = value;
                m_global[word.text].insert(value);
            }
        }
    }

    // Checks every raising call; each finding is one line of the result.
    std::vector<std::string> Check()
    {
        for (const SSource& source : m_sources) CheckCalls(source);
        for (const SSource& source : m_sources) CheckOtherUses(source);
        for (const SForwarded& f : kForwarded)
            for (const int32_t id : Resolve(f.file, f.constant))
                CheckMessage(std::string(f.file) + " (forwarded " + f.constant + ")", id, f.args);
        return m_findings;
    }

    size_t CheckedCalls() const { return m_checked; }

private:
    // The values a constant name can have in a file: its own or its header's definition first.
    std::set<int32_t> Resolve(const std::string& path, const std::string& name) const
    {
        std::string header = path;
        if (header.size() > 4 && header.substr(header.size() - 4) == ".cpp") header.replace(header.size() - 4, 4, ".h");
        for (const std::string& file : {path, header}) {
            const auto local = m_local.find(file);
            if (local == m_local.end()) continue;
            const auto found = local->second.find(name);
            if (found != local->second.end()) return {found->second};
        }
        const auto global = m_global.find(name);
        return global == m_global.end() ? std::set<int32_t>() : global->second;
    }

    void CheckMessage(const std::string& where, int32_t id, size_t args)
    {
        std::string text;
        if (!LoadMessage(text, id)) {
            if (id >= 10000 && id < 200000) m_findings.push_back(where + ": message " + std::to_string(id) + " is not in the table");
            return;
        }
        ++m_checked;
        std::vector<CMessageArg> values(args, CMessageArg("x"));
        std::string formatted;
        VFormatMessageText(formatted, id, MessageArgs(values.data(), values.size()));
        if (HighestPlaceholder(text) > static_cast<int>(args) || HighestPlaceholder(formatted) > 0)
            m_findings.push_back(where + ": message " + std::to_string(id) + " is raised with " + std::to_string(args) +
                                 " argument(s): \"" + formatted + "\" from \"" + text + "\"");
    }

    void CheckCalls(const SSource& source)
    {
        const std::string& code = source.code;
        for (const SWord& word : m_words[source.path]) {
            const auto raiser = std::find_if(std::begin(kRaisers), std::end(kRaisers),
                                             [&](const SRaiser& r) { return word.text == r.name; });
            if (raiser == std::end(kRaisers)) continue;
            const size_t open = SkipSpace(code, word.end);
            if (open >= code.size() || code[open] != '(') continue;
            std::vector<std::string> args;
            std::vector<size_t> starts;
            if (!SplitArguments(code, open, args, starts) || args.size() <= raiser->idIndex) continue;
            const std::string& idText = args[raiser->idIndex];
            const size_t given = args.size() > raiser->firstArg ? args.size() - raiser->firstArg : 0;
            const size_t idStart = starts[raiser->idIndex];
            m_idSpans[source.path].emplace_back(idStart, idStart + idText.size());
            const std::string where = source.path + ":" + std::to_string(LineOf(code, idStart)) + " " + word.text;
            for (const SWord& part : Words(idText)) {
                if (IsMessageNumber(part.text))
                    CheckMessage(where, std::stoi(part.text), given + raiser->givenArgs);
                else if (IsConstantName(part.text))
                    for (const int32_t id : Resolve(source.path, part.text))
                        CheckMessage(where, id, given + raiser->givenArgs);
            }
        }
    }

    // A constant whose message needs arguments, used other than as the number of a raising call.
    void CheckOtherUses(const SSource& source)
    {
        const std::string& code = source.code;
        const auto& spans = m_idSpans[source.path];
        for (const SWord& word : m_words[source.path]) {
            if (!IsConstantName(word.text) || DefinedNumber(code, word.end) >= 0) continue;
            const std::string& name = word.text;
            const size_t at = word.start;
            if (std::any_of(spans.begin(), spans.end(), [&](const auto& s) { return at >= s.first && at < s.second; }))
                continue;
            if (std::any_of(std::begin(kForwarded), std::end(kForwarded),
                            [&](const SForwarded& f) { return source.path == f.file && name == f.constant; }))
                continue;
            for (const int32_t id : Resolve(source.path, name)) {
                std::string text;
                if (LoadMessage(text, id) && HighestPlaceholder(text) > 0)
                    m_findings.push_back(source.path + ":" + std::to_string(LineOf(code, at)) + ": " + name + " (" +
                                         std::to_string(id) + ", with arguments) is used other than by a raising call");
            }
        }
    }

    std::vector<SSource> m_sources;
    std::map<std::string, std::vector<SWord>> m_words;
    std::map<std::string, std::map<std::string, int32_t>> m_local;
    std::map<std::string, std::set<int32_t>> m_global;
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> m_idSpans;
    std::vector<std::string> m_findings;
    size_t m_checked = 0;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

} // namespace

TEST(RaisedMessages, EveryRaisedMessageGetsTheArgumentsItsTextNeeds)
{
    CRaisedMessages messages(ReadSources());
    const std::vector<std::string> findings = messages.Check();
    EXPECT_TRUE(findings.empty()) << Joined(findings);
    EXPECT_GT(messages.CheckedCalls(), 100u) << "the sources were not found under " << Testing::SourceFolder();
}

TEST(RaisedMessages, TheCheckFindsMissingArgumentsAndForwardedNumbers)
{
    const std::vector<std::string> findings =
        CRaisedMessages({{"engine/x/A.h", "inline constexpr int32_t kMessagePosition = 10132;\n"},
                         {"engine/x/A.cpp", "void F(CError& e) {\n e.AddError(kMessagePosition);\n"
                                            " e.AddErrorFormatted(kMessagePosition, image);\n"
                                            " int32_t id = kMessagePosition;\n"
                                            " e.AddWarningFormatted(10162, text, 1);\n}\n"}})
            .Check();
    ASSERT_EQ(findings.size(), 3u) << Joined(findings);
    EXPECT_EQ(findings[0].rfind("engine/x/A.cpp:2 AddError: message 10132 is raised with 0 argument(s)", 0), 0u);
    EXPECT_EQ(findings[1].rfind("engine/x/A.cpp:5 AddWarningFormatted: message 10162 is raised with 2", 0), 0u);
    EXPECT_EQ(findings[2], "engine/x/A.cpp:4: kMessagePosition (10132, with arguments) is used other than by a raising call");
}
