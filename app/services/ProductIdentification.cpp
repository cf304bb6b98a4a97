#include "app/services/ProductIdentification.h"

#include "engine/foundation/LanguageResources.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/files/PathName.h"

namespace {

constexpr int32_t kLanguageCodeString = 10572;

} // namespace

std::string GetLanguageCode()
{
    std::string code;
    if (!Vantor::LoadMessage(code, kLanguageCodeString) || code.empty()) code = "en";
    return code;
}

std::string MakeProductIdentification(std::string_view internalName, std::string_view languageCode,
                                      const Vantor::CModuleVersion& version, bool withLanguage, int versionForm)
{
    std::string id(internalName);
    if (withLanguage) {
        for (const char c : languageCode) id += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (versionForm == 1 || versionForm == 2) id += "-" + version.GetVersionText(versionForm == 2, '-');
    return id;
}

std::string GetProductIdentification(bool withLanguage, int versionForm)
{
    Vantor::CModuleVersion version;
    version.Load(Vantor::GetExecutablePath());
    return MakeProductIdentification(version.GetStringValue("InternalName"), GetLanguageCode(), version, withLanguage,
                                     versionForm);
}

std::string GetFileVersionString(bool ofLanguageLibrary)
{
    Vantor::CModuleVersion version;
    if (ofLanguageLibrary) {
        const auto module = Vantor::GetResourceModuleHandle();
        if (!module || !version.Load(module->Folder())) return {};
    } else if (!version.Load(Vantor::GetExecutablePath())) {
        return {};
    }
    return version.GetVersionText(true, '.');
}
