// libFuzzer target: any bytes as an HTML template. Loading must end without a crash, and writing
// the page from it (the pass that writes, which touches no file) too.
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/template/TemplateVariables.h"
#include "engine/documents/templates/Template.h"
#include "engine/documents/templates/TemplateFormats.h"
#include "engine/foundation/Error.h"

#include <string>

using namespace Vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TemplateFormatList formats;
    CError report;
    MakeTemplateFormats(formats, "/fuzz/Page.htm", text, &report);

    TemplateBlockStack stack;
    const CSmartPtr<CTemplate> loaded = CTemplate::Load(stack, "/fuzz/Page.htm", text);
    CTemplateVariables variables;
    variables.Set("targetFilename", "page");
    variables.Set("targetPath", "/fuzz/");
    variables.Set("targetExtension", ".htm");
    const CBitmapFileSaveArguments arguments;
    const CTemplateSite site("/fuzz/", "/fuzz/Include/");
    std::string page;
    STemplatePass run{1, variables, arguments, &page, report, site, {}};
    loaded->GetRootBlock().Execute(run);
    return 0;
}
