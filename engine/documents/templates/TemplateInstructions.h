// The instructions of a loaded HTML template (Template.h): literal text, the directives written as
// "<!--%...-->" comments, and blocks (the template's root and the two branches of each if).
//
// A template runs in three passes over its instruction tree: 0 prepares (include files, dialog),
// 1 writes the page, 2 acts on the written page (preview). Every Execute gets the run's state
// (STemplatePass) and returns whether the run may go on; only a refused include stops it.
// Instructions are immutable once loaded and shared by every format made from their template.
#pragma once

#include "engine/documents/templates/TemplateSite.h"
#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

class CBitmapFileSaveArguments;
class CError;
class CTemplateVariables;

// A file a template includes could not be copied: "%1" the source, "%2" the target.
inline constexpr int32_t kMessageTemplateIncludeNotCopied = 10974;

// The state of one pass of a run.
struct STemplatePass {
    int32_t pass = 0;
    CTemplateVariables& variables;
    const CBitmapFileSaveArguments& arguments;
    std::string* page = nullptr; // pass 1: the page's text so far
    CError& errors;
    const CTemplateSite& site;
    std::string pageFile; // pass 2: the page written
    std::string templateName = {}; // for the messages of a run that passes a bound
};

class CTemplateInstruction : public CRefCount {
public:
    virtual bool Execute(STemplatePass& run) const = 0;
};

class CTemplateInstructionBlock final : public CTemplateInstruction {
public:
    // Runs the instructions in order and stops at the first that returns false.
    bool Execute(STemplatePass& run) const override;
    void Add(CSmartPtr<CTemplateInstruction> instruction);
    // Appends the text to the last instruction when it is static content, else adds static content.
    void AddStaticText(std::string_view text);
    const std::vector<CSmartPtr<CTemplateInstruction>>& GetInstructions() const { return m_instructions; }

private:
    std::vector<CSmartPtr<CTemplateInstruction>> m_instructions;
};

// Literal page text (and the comments that report syntax errors): written in pass 1.
class CTemplateStaticContent final : public CTemplateInstruction {
public:
    explicit CTemplateStaticContent(std::string text) : m_text(std::move(text)) {}
    bool Execute(STemplatePass& run) const override;
    const std::string& GetText() const { return m_text; }
    void Append(std::string_view text) { m_text += text; }

private:
    std::string m_text;
};

// "else" and "endif": nothing.
class CTemplateNullInstruction final : public CTemplateInstruction {
public:
    bool Execute(STemplatePass&) const override { return true; }
};

// "define name value": sets the expanded name to the expanded value in every pass (a variable that
// exists keeps its value).
class CTemplateDefineDirective final : public CTemplateInstruction {
public:
    class CTemplateDefineDirectiveParser;
    CTemplateDefineDirective(std::string name, std::string value)
        : m_name(std::move(name)), m_value(std::move(value))
    {
    }
    bool Execute(STemplatePass& run) const override;
    const std::string& GetName() const { return m_name; }
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_name;
    std::string m_value;
};

// "undef name": erases the variable of the expanded name; in pass 1 a missing one leaves the
// warning comment in the page.
class CTemplateUndefDirective final : public CTemplateInstruction {
public:
    class CTemplateUnDefDirectiveParser;
    explicit CTemplateUndefDirective(std::string name) : m_name(std::move(name)) {}
    bool Execute(STemplatePass& run) const override;
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

// "=name": in pass 1 writes the variable's value as page text (HTML-escaped); "url name" writes it
// as a link (percent-encoded). A variable that does not exist leaves the warning comment and a
// warning that names it.
class CTemplateVariableSubstitutionDirective final : public CTemplateInstruction {
public:
    class CTemplateVariableSubstitutionDirectiveParser;
    explicit CTemplateVariableSubstitutionDirective(std::string name, bool asUrl = false)
        : m_name(std::move(name)), m_asUrl(asUrl)
    {
    }
    bool Execute(STemplatePass& run) const override;
    const std::string& GetName() const { return m_name; }
    bool IsUrl() const { return m_asUrl; }

private:
    std::string m_name;
    bool m_asUrl;
};

// "include 'source' 'target'": in pass 0 copies the Include folder's source over the target beside
// the page. A name that leaves its folder stops the run; a failed copy warns.
class CTemplateIncludeFileDirective final : public CTemplateInstruction {
public:
    class CTemplateIncludeFileDirectiveParser;
    CTemplateIncludeFileDirective(std::string source, std::string target)
        : m_source(std::move(source)), m_target(target.empty() ? m_source : std::move(target))
    {
    }
    bool Execute(STemplatePass& run) const override;
    const std::string& GetSource() const { return m_source; }
    const std::string& GetTarget() const { return m_target; }

private:
    std::string m_source;
    std::string m_target;
};

// "preview" (kind 2) asks the desktop to show the page after the save; "preview shell" (kind 0)
// opens it with the desktop's opener. Pass 2; only while the program has a user interface.
class CTemplatePreviewDirective final : public CTemplateInstruction {
public:
    class CTemplatePreviewDirectiveParser;
    static constexpr int32_t kShell = 0;
    static constexpr int32_t kProgram = 2;
    explicit CTemplatePreviewDirective(int32_t kind) : m_kind(kind) {}
    bool Execute(STemplatePass& run) const override;
    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_kind;
};

// "dialog text": in pass 0 shows a message box captioned with the text, as written, through the
// template user interface (TemplateUserInterface.h); nothing without one.
class CTemplateDialogDirective final : public CTemplateInstruction {
public:
    class CTemplateDialogDirectiveParser;
    explicit CTemplateDialogDirective(std::string text) : m_text(std::move(text)) {}
    bool Execute(STemplatePass& run) const override;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// "if left comparison right": runs the then block when the comparison holds, else the else block.
class CTemplateIfDirective final : public CTemplateInstruction {
public:
    class CTemplateIfDirectiveParser;
    // Comparison bits: left less than, equal to, greater than right.
    static constexpr uint32_t kLess = 1;
    static constexpr uint32_t kEqual = 2;
    static constexpr uint32_t kGreater = 4;

    CTemplateIfDirective(std::string left, std::string right, uint32_t mask)
        : m_left(std::move(left)), m_right(std::move(right)), m_mask(mask)
    {
    }
    bool Execute(STemplatePass& run) const override;
    const std::string& GetLeft() const { return m_left; }
    const std::string& GetRight() const { return m_right; }
    uint32_t GetMask() const { return m_mask; }
    CTemplateInstructionBlock* GetThenBlock() const { return m_then.Get(); }
    CTemplateInstructionBlock* GetElseBlock() const { return m_else.Get(); }

private:
    std::string m_left;
    std::string m_right;
    uint32_t m_mask;
    CSmartPtr<CTemplateInstructionBlock> m_then = MakeCounted<CTemplateInstructionBlock>();
    CSmartPtr<CTemplateInstructionBlock> m_else = MakeCounted<CTemplateInstructionBlock>();
};

} // namespace Vantor
