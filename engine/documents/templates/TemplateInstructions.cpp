#include "engine/documents/templates/TemplateInstructions.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/template/TemplateVariables.h"
#include "engine/documents/templates/TemplateExpansion.h"
#include "engine/documents/templates/TemplateLimits.h"
#include "engine/documents/templates/TemplateUserInterface.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/OpenDocument.h"
#include "engine/foundation/files/FileHelpers.h"
#include "engine/project/Application.h"

#include <algorithm>
#include <optional>

namespace Vantor {

namespace {

constexpr const char* kDialogText = "Allo";

void ReportTooLong(STemplatePass& run)
{
    run.errors.AddErrorFormatted(kMessageTemplateTextTooLong, run.templateName,
                                 static_cast<uint64_t>(kMaxTemplateTextSize));
}

// False, with the message, when the page would grow past its bound.
bool Write(STemplatePass& run, std::string_view text)
{
    if (!run.page) return true;
    if (text.size() > kMaxTemplateTextSize - std::min(run.page->size(), kMaxTemplateTextSize)) {
        ReportTooLong(run);
        return false;
    }
    *run.page += text;
    return true;
}

std::optional<std::string> Expand(STemplatePass& run, std::string_view text)
{
    std::optional<std::string> expanded = ExpandTemplateVariablesWithin(run.variables, text, kMaxTemplateTextSize);
    if (!expanded) ReportTooLong(run);
    return expanded;
}

} // namespace

bool CTemplateInstructionBlock::Execute(STemplatePass& run) const
{
    for (const CSmartPtr<CTemplateInstruction>& instruction : m_instructions)
        if (!instruction->Execute(run)) return false;
    return true;
}

void CTemplateInstructionBlock::Add(CSmartPtr<CTemplateInstruction> instruction)
{
    m_instructions.push_back(std::move(instruction));
}

void CTemplateInstructionBlock::AddStaticText(std::string_view text)
{
    if (!m_instructions.empty())
        if (auto* last = dynamic_cast<CTemplateStaticContent*>(m_instructions.back().Get())) {
            last->Append(text);
            return;
        }
    m_instructions.push_back(MakeCounted<CTemplateStaticContent>(std::string(text)));
}

bool CTemplateStaticContent::Execute(STemplatePass& run) const
{
    return run.pass != 1 || Write(run, m_text);
}

bool CTemplateDefineDirective::Execute(STemplatePass& run) const
{
    const std::optional<std::string> name = Expand(run, m_name);
    const std::optional<std::string> value = name ? Expand(run, m_value) : std::nullopt;
    if (!value) return false;
    run.variables.Set(*name, *value);
    return true;
}

bool CTemplateUndefDirective::Execute(STemplatePass& run) const
{
    const std::optional<std::string> name = Expand(run, m_name);
    if (!name) return false;
    if (!run.variables.Erase(*name) && run.pass == 1) return Write(run, MissingVariableComment(*name));
    return true;
}

bool CTemplateVariableSubstitutionDirective::Execute(STemplatePass& run) const
{
    if (run.pass != 1) return true;
    const std::optional<std::string> name = Expand(run, m_name);
    if (!name) return false;
    const std::optional<std::string> value = run.variables.Get(*name);
    if (!value) {
        run.errors.AddWarningFormatted(kMessageTemplateUnknownVariable, run.templateName, *name);
        return Write(run, MissingVariableComment(*name));
    }
    return Write(run, m_asUrl ? EscapeTemplateUrl(*value) : EscapeTemplateHtml(*value));
}

bool CTemplateIncludeFileDirective::Execute(STemplatePass& run) const
{
    if (run.pass != 0) return true;
    const std::optional<std::string> source = run.site.ResolveIncludeSource(m_source, run.errors);
    if (!source) return false;
    const std::optional<std::string> target =
        run.site.ResolveTarget(run.variables.Get("targetPath").value_or("") + m_target, run.errors);
    if (!target) return false;
    if (!CopyFile(*source, *target)) run.errors.AddWarningFormatted(kMessageTemplateIncludeNotCopied, *source, *target);
    return true;
}

bool CTemplatePreviewDirective::Execute(STemplatePass& run) const
{
    if (run.pass != 2) return true;
    if (m_kind == kProgram) run.arguments.showPage = true;
    else if (CouldUseGUI() && !run.pageFile.empty()) OpenDocument(run.pageFile);
    return true;
}

bool CTemplateDialogDirective::Execute(STemplatePass& run) const
{
    if (run.pass != 0 || !CouldUseGUI()) return true;
    if (ITemplateUserInterface* userInterface = GetTemplateUserInterface())
        userInterface->ShowTemplateDialogMessage(kDialogText, m_text);
    return true;
}

bool CTemplateIfDirective::Execute(STemplatePass& run) const
{
    const std::optional<std::string> left = Expand(run, m_left);
    const std::optional<std::string> right = left ? Expand(run, m_right) : std::nullopt;
    if (!right) return false;
    const uint32_t outcome = CompareTemplateOperands(*left, *right);
    return (outcome & m_mask) != 0 ? m_then->Execute(run) : m_else->Execute(run);
}

} // namespace Vantor
