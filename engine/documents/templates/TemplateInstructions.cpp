#include "engine/documents/templates/TemplateInstructions.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/template/TemplateVariables.h"
#include "engine/documents/templates/TemplateExpansion.h"
#include "engine/documents/templates/TemplateUserInterface.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/OpenDocument.h"
#include "engine/foundation/files/FileHelpers.h"
#include "engine/project/Application.h"

namespace Vantor {

namespace {

constexpr const char* kDialogText = "Allo";

void Write(STemplatePass& run, std::string_view text)
{
    if (run.page) *run.page += text;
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
    if (run.pass == 1) Write(run, m_text);
    return true;
}

bool CTemplateDefineDirective::Execute(STemplatePass& run) const
{
    run.variables.Set(ExpandTemplateVariables(run.variables, m_name), ExpandTemplateVariables(run.variables, m_value));
    return true;
}

bool CTemplateUndefDirective::Execute(STemplatePass& run) const
{
    const std::string name = ExpandTemplateVariables(run.variables, m_name);
    if (!run.variables.Erase(name) && run.pass == 1) Write(run, MissingVariableComment(name));
    return true;
}

bool CTemplateVariableSubstitutionDirective::Execute(STemplatePass& run) const
{
    if (run.pass != 1) return true;
    const std::string name = ExpandTemplateVariables(run.variables, m_name);
    const std::optional<std::string> value = run.variables.Get(name);
    Write(run, value ? *value : MissingVariableComment(name));
    return true;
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
    const uint32_t outcome = CompareTemplateOperands(ExpandTemplateVariables(run.variables, m_left),
                                                     ExpandTemplateVariables(run.variables, m_right));
    return (outcome & m_mask) != 0 ? m_then->Execute(run) : m_else->Execute(run);
}

} // namespace Vantor
