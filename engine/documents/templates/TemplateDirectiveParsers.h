// The parsers of the template directives, tried in this order: "=" (and "url"), "include", "execute",
// "preview", "dialog", "if" (with "else" and "endif"), "define", "undef". One instance of each
// for the whole process. A parser that recognises its keyword but not the rest yields nothing, and
// the next one is tried.
#pragma once

#include "engine/documents/templates/Template.h"

#include <span>
#include <string_view>

namespace Vantor {

class CTemplateDirectiveParser {
public:
    // A new instruction for the block that was on top of the stack before the call, or null. "if"
    // pushes its then block; "else" and "endif" change the top.
    virtual CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack& stack, CTemplate& owner,
                                                  std::string_view text) const = 0;

protected:
    ~CTemplateDirectiveParser() = default;
};

std::span<const CTemplateDirectiveParser* const> GetTemplateDirectiveParsers();

} // namespace Vantor
