#include "engine/bitmapio/template/TemplateVariables.h"

namespace Vantor {

void CTemplateVariables::Set(const std::string& name, const std::string& value)
{
    m_values.try_emplace(name, value);
}

void CTemplateVariables::SetInteger(const std::string& name, int32_t value)
{
    Set(name, std::to_string(value));
}

std::optional<std::string> CTemplateVariables::Get(std::string_view name) const
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = name.find_first_not_of(kBlanks);
    name = first == std::string_view::npos ? std::string_view() : name.substr(first);
    name = name.substr(0, name.find_last_not_of(kBlanks) + 1);
    const auto found = m_values.find(name);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

bool CTemplateVariables::Erase(const std::string& name)
{
    return m_values.erase(name) != 0;
}

} // namespace Vantor
