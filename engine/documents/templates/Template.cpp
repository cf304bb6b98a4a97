/*
 * Builds a template from its text, line by line. Both Load functions put the root block on the
 * stack and pass the lines to AddLine, which cuts them into literal text and directives.
 * ParseDirective offers a directive to the instruction parsers first and to the three header
 * parsers after them. The top of the stack decides where text and instructions land, and the
 * parsers for if, else and endif move it. Once the nesting flag is set, the remaining lines are
 * ignored.
 */
#include "engine/documents/templates/Template.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/documents/templates/TemplateDirectiveParsers.h"
#include "engine/documents/templates/TemplateTokens.h"

namespace Vantor {

namespace {

using namespace TemplateTokens;

constexpr std::string_view kDirectiveOpen = "<!--%";
constexpr std::string_view kDirectiveClose = "-->";

struct SProjectionName {
    const char* name;
    uint32_t bits;
};
constexpr SProjectionName kProjectionNames[] = {
    {"All", kUsageAll},
    {"Rectilinear", kUsageRectilinear},
    {"Equirectangular", kUsageEquirectangular},
    {"Equirectangular360", kUsageEquirectangular360},
    {"VerticalEquirectangular", kUsageVerticalEquirectangular},
    {"VerticalEquirectangular360", kUsageVerticalEquirectangular360},
};

// Restores the directive's form with a message in front: "foo" becomes "<!--%Syntax error in:
// foo-->". The text cannot hold a closing mark, since AddLine cut it at the first one.
std::string Comment(std::string_view what, std::string_view text)
{
    return std::string(kDirectiveOpen) + std::string(what) + std::string(text) + std::string(kDirectiveClose);
}

} // namespace

// The stack should be empty on entry, because ParseDirective takes more than one block as a sign
// of an open if. Blocks of unclosed ifs remain on it afterwards.
CSmartPtr<CTemplate> CTemplate::Load(TemplateBlockStack& stack, const std::string& name, std::istream& input)
{
    CSmartPtr<CTemplate> loaded = MakeCounted<CTemplate>();
    loaded->m_pathName.Set(name);
    stack.push_back(loaded->m_root);
    for (std::string line; std::getline(input, line);) loaded->AddLine(stack, line);
    return loaded;
}

CSmartPtr<CTemplate> CTemplate::Load(TemplateBlockStack& stack, const std::string& name, std::string_view text)
{
    CSmartPtr<CTemplate> loaded = MakeCounted<CTemplate>();
    loaded->m_pathName.Set(name);
    stack.push_back(loaded->m_root);
    // Matches std::getline: "a\nb\n" gives two lines, with no empty third, and a last line without
    // a line feed still counts.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        loaded->AddLine(stack, text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return loaded;
}

void CTemplate::AddLine(TemplateBlockStack& stack, std::string_view line)
{
    if (m_nestedTooDeep) return;
    // The carriage return goes because the line end is added again below; keeping it would double
    // it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    size_t scan = 0;
    for (;;) {
        const size_t open = line.find(kDirectiveOpen, scan);
        if (open == std::string_view::npos) break;
        const size_t close = line.find(kDirectiveClose, open + kDirectiveOpen.size());
        // A directive that does not close on its line stays in the page as literal text.
        if (close == std::string_view::npos) break;
        // The top of the stack is read afresh each time, as the directive before may have opened
        // or closed a branch.
        if (open > scan) stack.back()->AddStaticText(line.substr(scan, open - scan));
        ParseDirective(stack, line.substr(open + kDirectiveOpen.size(), close - open - kDirectiveOpen.size()));
        if (m_nestedTooDeep) return;
        scan = close + kDirectiveClose.size();
    }
    stack.back()->AddStaticText(std::string(line.substr(scan)) + "\r\n");
}

void CTemplate::ParseDirective(TemplateBlockStack& stack, std::string_view text)
{
    // Taken before parsing, since an if pushes its own branch yet must itself go into the
    // enclosing block. A counted copy stays valid when the stack grows or its top is replaced.
    const CSmartPtr<CTemplateInstructionBlock> current = stack.back();
    for (const CTemplateDirectiveParser* parser : GetTemplateDirectiveParsers()) {
        if (CSmartPtr<CTemplateInstruction> instruction = parser->Parse(stack, *this, text)) {
            current->Add(std::move(instruction));
            return;
        }
    }
    const bool header = ParseImageFormatHeader(text) || ParseTypeHeader(text) || ParseSaveImageHeader(text);
    if (!header) current->AddStaticText(Comment("Syntax error in: ", text));
    else if (stack.size() > 1) current->AddStaticText(Comment("Directive should not be in an if block: ", text));
}

bool CTemplate::ParseImageFormatHeader(std::string_view text)
{
    constexpr std::string_view kKeyword = "imageFormat";
    if (!StartsWithKeyword(text, kKeyword)) return false;
    m_imageFormatNames.clear();
    // An unknown format does not stop the loop, so the known ones are kept even when the header is
    // then reported as an error.
    bool accepted = true;
    for (SToken word = WordToken(text.substr(kKeyword.size())); !word.token.empty(); word = WordToken(word.rest)) {
        const CBitmapFileFormat* format = BitmapIO::FindFormat(word.token);
        if (format && !format->formatTemplate && format->name && *format->name)
            m_imageFormatNames.emplace_back(format->name);
        else
            accepted = false;
    }
    return accepted && !m_imageFormatNames.empty();
}

bool CTemplate::ParseTypeHeader(std::string_view text)
{
    constexpr std::string_view kKeyword = "type";
    if (!StartsWithKeyword(text, kKeyword)) return false;
    m_acceptedProjections = 0;
    for (SToken word = WordToken(text.substr(kKeyword.size())); !word.token.empty(); word = WordToken(word.rest)) {
        const SProjectionName* known = nullptr;
        for (const SProjectionName& projection : kProjectionNames)
            if (EqualsKeyword(word.token, projection.name)) known = &projection;
        // Stops at the first unknown word, keeping the bits gathered so far.
        if (!known) return false;
        m_acceptedProjections |= known->bits;
    }
    return true;
}

bool CTemplate::ParseSaveImageHeader(std::string_view text)
{
    constexpr std::string_view kKeyword = "saveImage ";
    if (!StartsWithKeyword(text, kKeyword)) return false;
    const SToken name = QuotedToken(text.substr(kKeyword.size()));
    // Checked before the assignment, so a refused saveImage leaves the earlier pattern in place.
    if (name.token.empty() || !name.rest.empty()) return false;
    m_imageNamePattern = name.token;
    return true;
}

} // namespace Vantor
