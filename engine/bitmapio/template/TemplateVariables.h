// CTemplateVariables: the variables of one HTML template run, a map from name to value. Names are
// compared exactly. A variable, once set, keeps its value until it is erased: setting it again
// changes nothing. The template engine (engine/documents) runs the templates; the formats' own save
// parameters add their variables here (CSpecifiCBitmapFileSaveParameters::SetTemplateVariables).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Vantor {

class CTemplateVariables {
public:
    // Adds the variable unless one of that name exists.
    void Set(const std::string& name, const std::string& value);
    // Set with the integer in decimal.
    void SetInteger(const std::string& name, int32_t value);
    // The value of the variable whose name is the text with space, tab, CR and LF trimmed off
    // both ends; nothing when there is none.
    std::optional<std::string> Get(std::string_view name) const;
    // Erases the variable of exactly that name; false when there was none.
    bool Erase(const std::string& name);

private:
    std::map<std::string, std::string, std::less<>> m_values;
};

} // namespace Vantor
