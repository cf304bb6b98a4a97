// Test support of the template engine: a fake image library for the format "fakeimg" that writes
// "WIDTHxHEIGHT" into each file it saves and records the names, a small bitmap, and a template
// loaded from a text with its instruction tree described on one line.
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOLibrary.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/documents/templates/Template.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace TemplateTesting {

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

inline constexpr CBitmapFileCompression kAnyColour[] = {{"default", 0x1F, 0x1F, 0x1F, 0x1F, -1, -1, 0}};
inline constexpr CBitmapFileFormat kFakeFormat = {"fakeimg", nullptr, 0, -1, -1, kUsageAll,
                                                  kAnyColour, 1, ".fki", 0, 0, nullptr, 0};

class CFakeImageLibrary final : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "FakeImages"; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override { return m_formats; }
    bool GetFileInformation(const std::string&, CBitmapFileInformation&, CError&) override { return false; }
    CSmartPtr<CMultiResolutionBitmap> Load(const std::string&, CIntPoint, IProgressNotifier2*,
                                           const CBitmapFileInformation&, CTileMemoryManager*, int32_t,
                                           CError&) override
    {
        return nullptr;
    }
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override
    {
        return arguments.IsFormat("fakeimg");
    }
    bool Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint, CIntPoint, IProgressNotifier2*,
              const CBitmapFileSaveArguments& arguments, const CImageNumber*) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_saved.push_back(arguments.fileName);
        }
        std::ofstream file(arguments.fileName, std::ios::binary);
        file << view.GetWidth() << "x" << view.GetHeight();
        if (!file) errors.AddError(kMessageUnknownFileFormat);
        return bool(file);
    }

    std::vector<std::string> TakeSaved()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_saved, {});
    }

private:
    std::vector<const CBitmapFileFormat*> m_formats{&kFakeFormat};
    std::mutex m_mutex;
    std::vector<std::string> m_saved;
};

// Registered in the program's registry once per test process.
inline CFakeImageLibrary& FakeImages()
{
    static CFakeImageLibrary* library = [] {
        CSmartPtr<CFakeImageLibrary> made = MakeCounted<CFakeImageLibrary>();
        RegisterLibrary(made);
        return made.Get(); // the registry keeps it
    }();
    return *library;
}

inline CSmartPtr<CMultiResolutionBitmap> MakeBitmap(int32_t width, int32_t height)
{
    static const CSmartPtr<CTileMemoryManager> manager = MakeCounted<CTileMemoryManager>(16);
    CError errors;
    return CMultiResolutionBitmap::Create({width, height}, kPixelRGBA8, 0, manager.Get(), errors);
}

inline CSmartPtr<CTemplate> LoadText(const std::string& text, const std::string& name = "/templates/page.htm")
{
    TemplateBlockStack stack;
    return CTemplate::Load(stack, name, std::string_view(text));
}

inline std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

inline std::string Describe(const CTemplateInstructionBlock& block);

inline std::string Describe(const CTemplateInstruction& instruction)
{
    if (auto* text = dynamic_cast<const CTemplateStaticContent*>(&instruction)) return "\"" + Escaped(text->GetText()) + "\"";
    if (dynamic_cast<const CTemplateNullInstruction*>(&instruction)) return "null";
    if (auto* d = dynamic_cast<const CTemplateDefineDirective*>(&instruction))
        return "define(" + d->GetName() + "," + d->GetValue() + ")";
    if (auto* u = dynamic_cast<const CTemplateUndefDirective*>(&instruction)) return "undef(" + u->GetName() + ")";
    if (auto* s = dynamic_cast<const CTemplateVariableSubstitutionDirective*>(&instruction)) return "=" + s->GetName();
    if (auto* i = dynamic_cast<const CTemplateIncludeFileDirective*>(&instruction))
        return "include(" + i->GetSource() + "," + i->GetTarget() + ")";
    if (auto* p = dynamic_cast<const CTemplatePreviewDirective*>(&instruction))
        return "preview(" + std::to_string(p->GetKind()) + ")";
    if (auto* d = dynamic_cast<const CTemplateDialogDirective*>(&instruction)) return "dialog(" + d->GetText() + ")";
    if (auto* f = dynamic_cast<const CTemplateIfDirective*>(&instruction))
        return "if(" + f->GetLeft() + "," + std::to_string(f->GetMask()) + "," + f->GetRight() + "){" +
               Describe(*f->GetThenBlock()) + "}{" + Describe(*f->GetElseBlock()) + "}";
    if (auto* b = dynamic_cast<const CTemplateInstructionBlock*>(&instruction)) return "{" + Describe(*b) + "}";
    return "?";
}

inline std::string Describe(const CTemplateInstructionBlock& block)
{
    std::string text;
    for (const auto& instruction : block.GetInstructions()) {
        if (!text.empty()) text += " | ";
        text += Describe(*instruction);
    }
    return text;
}

} // namespace TemplateTesting
