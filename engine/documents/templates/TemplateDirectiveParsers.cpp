/*
 * Recognises the directives that become instructions of a template. Each parser gets the text
 * between the marks and returns a new instruction, or null when the text is not its own or is
 * malformed, so that CTemplate::ParseDirective can try the next. The parsers hold no state; what
 * is open is known only from the block stack. Only the if parser uses that stack: if pushes a
 * branch, else swaps it and endif pops it.
 */
#include "engine/documents/templates/TemplateDirectiveParsers.h"

#include "engine/documents/templates/Template.h"
#include "engine/documents/templates/TemplateLimits.h"
#include "engine/documents/templates/TemplateTokens.h"

namespace Vantor {

using namespace TemplateTokens;

class CTemplateVariableSubstitutionDirective::CTemplateVariableSubstitutionDirectiveParser final
    : public CTemplateDirectiveParser {
public:
    CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack&, CTemplate&, std::string_view text) const override
    {
        // Two spellings lead to the same instruction: "=Title" inserts the variable Title, and
        // "url Title" does so with the URL flag set. The numbers 4 and 1 below are the lengths of
        // these leads.
        const bool asUrl = StartsWithKeyword(text, "url ");
        if (!asUrl && !text.starts_with('=')) return nullptr;
        std::string name = Trim(text.substr(asUrl ? 4 : 1));
        if (name.empty()) return nullptr;
        return MakeCounted<CTemplateVariableSubstitutionDirective>(std::move(name), asUrl);
    }
};

class CTemplateIncludeFileDirective::CTemplateIncludeFileDirectiveParser final : public CTemplateDirectiveParser {
public:
    CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack&, CTemplate&, std::string_view text) const override
    {
        constexpr std::string_view kKeyword = "include ";
        if (!StartsWithKeyword(text, kKeyword)) return nullptr;
        SToken source = QuotedToken(text.substr(kKeyword.size()));
        SToken target = QuotedToken(source.rest);
        // The source is required, while the target may be empty. Anything left after the target
        // refuses the whole directive.
        if (source.token.empty() || !target.rest.empty()) return nullptr;
        return MakeCounted<CTemplateIncludeFileDirective>(std::move(source.token), std::move(target.token));
    }
};

class CTemplatePreviewDirective::CTemplatePreviewDirectiveParser final : public CTemplateDirectiveParser {
public:
    CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack&, CTemplate&, std::string_view text) const override
    {
        // The form with a space is tested first, because "preview shell" also begins with the bare
        // word and would lose its argument there.
        if (StartsWithKeyword(text, "preview ")) {
            const std::string argument = Trim(text.substr(8));
            if (EqualsKeyword(argument, "shell")) return MakeCounted<CTemplatePreviewDirective>(kShell);
            if (argument.empty()) return MakeCounted<CTemplatePreviewDirective>(kProgram);
            // An unknown argument is refused here instead of falling through to the bare form, so
            // a misspelling shows up as a syntax error.
            return nullptr;
        }
        if (StartsWithKeyword(text, "preview")) return MakeCounted<CTemplatePreviewDirective>(kProgram);
        return nullptr;
    }
};

class CTemplateDialogDirective::CTemplateDialogDirectiveParser final : public CTemplateDirectiveParser {
public:
    CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack&, CTemplate&, std::string_view text) const override
    {
        // The rest of the text is taken as one argument, inner spaces included, and no value is
        // refused. The bare word gives an empty argument.
        if (StartsWithKeyword(text, "dialog ")) return MakeCounted<CTemplateDialogDirective>(Trim(text.substr(7)));
        if (StartsWithKeyword(text, "dialog")) return MakeCounted<CTemplateDialogDirective>(std::string());
        return nullptr;
    }
};

class CTemplateIfDirective::CTemplateIfDirectiveParser final : public CTemplateDirectiveParser {
public:
    CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack& stack, CTemplate& loading,
                                          std::string_view text) const override
    {
        if (StartsWithKeyword(text, "if ")) {
            // The stack holds the root and one block for each open if.
            if (stack.size() > kMaxTemplateNesting) {
                loading.SetNestedTooDeep();
                // Counts as accepted, so no syntax error is added to the page; the flag set above
                // makes AddLine stop.
                return MakeCounted<CTemplateNullInstruction>();
            }
            return ParseIf(stack, text.substr(3));
        }
        const std::string word = Trim(text);
        const bool isElse = EqualsKeyword(word, "else");
        if (!isElse && !EqualsKeyword(word, "endif")) return nullptr;
        // Only inside an if: the block below the top ends with that if.
        if (stack.size() < 2) return nullptr;
        const auto& outer = stack[stack.size() - 2]->GetInstructions();
        // ParseDirective added the if to the outer block after ParseIf had pushed its branch.
        // Everything since went into that branch, so the if is still the last entry.
        const auto* open = outer.empty() ? nullptr : dynamic_cast<const CTemplateIfDirective*>(outer.back().Get());
        if (!open) return nullptr;
        if (isElse) {
            if (stack.back().Get() != open->GetThenBlock()) return nullptr; // a second else
            // Replaces the top instead of pushing, so the depth stays the same and endif pops one
            // block with or without an else.
            stack.back() = open->GetElseBlock();
        } else {
            stack.pop_back();
        }
        // Null would mean a refusal and bring a syntax error into the page. This placeholder goes
        // into the branch that was on top before the call.
        return MakeCounted<CTemplateNullInstruction>();
    }

private:
    // Expects a left value, an operator and a right value with nothing after them. For "if count
    // >= 2" the mask is kGreater | kEqual.
    static CSmartPtr<CTemplateInstruction> ParseIf(TemplateBlockStack& stack, std::string_view arguments)
    {
        // The mask names the outcomes of a comparison that count as true, so six operators need
        // only three bits: "<>" is less or greater.
        struct SComparison {
            const char* text;
            uint32_t mask;
        };
        static constexpr SComparison kComparisons[] = {
            {"<", kLess}, {"<=", kLess | kEqual}, {">", kGreater}, {">=", kGreater | kEqual},
            {"=", kEqual}, {"<>", kLess | kGreater},
        };
        SToken left = ValueToken(arguments);
        const SToken comparison = WordToken(left.rest);
        SToken right = ValueToken(comparison.rest);
        if (!right.rest.empty() || right.token.empty()) return nullptr;
        for (const SComparison& c : kComparisons) {
            if (comparison.token != c.text) continue;
            CSmartPtr<CTemplateIfDirective> directive =
                MakeCounted<CTemplateIfDirective>(std::move(left.token), std::move(right.token), c.mask);
            // Pushed only when the directive is certain to be returned, so a refused if leaves the
            // stack as it was.
            stack.push_back(directive->GetThenBlock());
            return directive;
        }
        return nullptr;
    }
};

class CTemplateDefineDirective::CTemplateDefineDirectiveParser final : public CTemplateDirectiveParser {
public:
    CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack&, CTemplate&, std::string_view text) const override
    {
        if (!StartsWithKeyword(text, "define ")) return nullptr;
        SToken name = WordToken(text.substr(7));
        SToken value = ValueToken(name.rest);
        // A name is required, but the value may be empty. Text after the value refuses the
        // directive.
        if (name.token.empty() || !value.rest.empty()) return nullptr;
        return MakeCounted<CTemplateDefineDirective>(std::move(name.token), std::move(value.token));
    }
};

class CTemplateUndefDirective::CTemplateUnDefDirectiveParser final : public CTemplateDirectiveParser {
public:
    CSmartPtr<CTemplateInstruction> Parse(TemplateBlockStack&, CTemplate&, std::string_view text) const override
    {
        if (!StartsWithKeyword(text, "undef ")) return nullptr;
        SToken name = WordToken(text.substr(6));
        // Exactly one name is accepted.
        if (name.token.empty() || !name.rest.empty()) return nullptr;
        return MakeCounted<CTemplateUndefDirective>(std::move(name.token));
    }
};

// The parsers are created on the first call and live until the program ends, so the returned span
// stays valid. They are tried in the order of kParsers, and the first to accept wins; a new parser
// takes part only once it is listed there.
std::span<const CTemplateDirectiveParser* const> GetTemplateDirectiveParsers()
{
    static const CTemplateVariableSubstitutionDirective::CTemplateVariableSubstitutionDirectiveParser substitution;
    static const CTemplateIncludeFileDirective::CTemplateIncludeFileDirectiveParser include;
    static const CTemplatePreviewDirective::CTemplatePreviewDirectiveParser preview;
    static const CTemplateDialogDirective::CTemplateDialogDirectiveParser dialog;
    static const CTemplateIfDirective::CTemplateIfDirectiveParser condition;
    static const CTemplateDefineDirective::CTemplateDefineDirectiveParser define;
    static const CTemplateUndefDirective::CTemplateUnDefDirectiveParser undefine;
    // "execute" has no parser: running outside code from a template is not offered, so it stays
    // in the page as a syntax error.
    static const CTemplateDirectiveParser* const kParsers[] = {&substitution, &include, &preview, &dialog,
                                                               &condition,    &define,  &undefine};
    return kParsers;
}

} // namespace Vantor
