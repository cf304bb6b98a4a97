#include "engine/project/lens/StockLensName.h"

#include <algorithm>

namespace Vantor {

bool IsPlainStockLensName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
    });
}

bool CheckStockLensName(std::string_view name, CError& report)
{
    if (IsPlainStockLensName(name)) return true;
    // Control characters would garble the message: they are shown as '?'.
    std::string shown(name);
    std::replace_if(shown.begin(), shown.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    }, '?');
    report.AddErrorFormatted(kMessageInvalidLensName, shown);
    return false;
}

} // namespace Vantor
