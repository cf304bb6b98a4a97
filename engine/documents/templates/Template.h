// CTemplate: an HTML template loaded from its text. The text is literal page text mixed with
// directives, HTML comments that open with "<!--%" and close with "-->" on the same line. Loading
// turns it into a tree of instructions (TemplateInstructions.h) and three header settings that are
// not instructions: the image formats offered ("imageFormat", default "jpg"), the projections
// accepted ("type", default all) and the image name pattern ("saveImage").
//
// Loading never fails as a whole: a directive no parser accepts becomes a visible comment in the
// page ("<!--%Syntax error in: ...-->"), and loading goes on. Lines end with LF or CR LF and are
// read whole; each keeps CR LF in the page.
//
// A copy shares the instruction tree. A template is not changed once loaded, except for the
// format fields of the copies the formats are made from (TemplateFormats.h).
#pragma once

#include "engine/documents/templates/TemplateInstructions.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/files/PathName.h"

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

// While a template loads: the root block at the bottom, the block that receives new instructions
// on top (the branch of the innermost open if).
using TemplateBlockStack = std::vector<CSmartPtr<CTemplateInstructionBlock>>;

class CTemplate : public CRefCount {
public:
    CTemplate() = default;
    CTemplate(const CTemplate& other) = default;

    // A new template of that name loaded from the whole input. The stack receives the root block.
    static CSmartPtr<CTemplate> Load(TemplateBlockStack& stack, const std::string& name, std::istream& input);
    // The same from a text (a built-in template).
    static CSmartPtr<CTemplate> Load(TemplateBlockStack& stack, const std::string& name, std::string_view text);

    // Handles the text between one "<!--%" and its "-->".
    void ParseDirective(TemplateBlockStack& stack, std::string_view text);
    // The header parsers: each says whether it accepted the text, and changes its header field
    // also when it then answers false.
    bool ParseImageFormatHeader(std::string_view text);
    bool ParseTypeHeader(std::string_view text);
    bool ParseSaveImageHeader(std::string_view text);

    const CPathName& GetPathName() const { return m_pathName; }
    CTemplateInstructionBlock& GetRootBlock() const { return *m_root; }
    const std::vector<std::string>& GetImageFormatNames() const { return m_imageFormatNames; }
    uint32_t GetAcceptedProjections() const { return m_acceptedProjections; }
    const std::string& GetImageNamePattern() const { return m_imageNamePattern; }
    void SetImageNamePattern(std::string pattern) { m_imageNamePattern = std::move(pattern); }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string description) { m_description = std::move(description); }
    const std::string& GetFormatName() const { return m_formatName; }
    void SetFormatName(std::string name) { m_formatName = std::move(name); }
    // Its if blocks nest deeper than kMaxTemplateNesting (TemplateLimits.h): loading stopped
    // there, and the template offers no format.
    bool IsNestedTooDeep() const { return m_nestedTooDeep; }
    void SetNestedTooDeep() { m_nestedTooDeep = true; }

private:
    void AddLine(TemplateBlockStack& stack, std::string_view line);

    std::string m_description;
    CPathName m_pathName;
    CSmartPtr<CTemplateInstructionBlock> m_root = MakeCounted<CTemplateInstructionBlock>();
    std::vector<std::string> m_imageFormatNames{"jpg"};
    std::string m_imageNamePattern;
    std::string m_formatName;
    uint32_t m_acceptedProjections = 0x1F;
    bool m_nestedTooDeep = false;
};

} // namespace Vantor
