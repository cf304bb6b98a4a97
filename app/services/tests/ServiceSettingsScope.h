// Sets service settings (Settings\Services) of the current user for one test and removes them after.
#pragma once

#include "app/services/ServiceSettings.h"
#include "engine/foundation/Configuration.h"

#include <string>
#include <vector>

class CServiceSettingsScope {
public:
    CServiceSettingsScope() = default;
    ~CServiceSettingsScope()
    {
        for (const std::string& name : m_names)
            Vantor::GetConfiguration().DeleteValue(Vantor::kConfigCurrentUser, kServicesSection, name.c_str());
    }
    CServiceSettingsScope(const CServiceSettingsScope&) = delete;
    CServiceSettingsScope& operator=(const CServiceSettingsScope&) = delete;

    void Set(const char* name, const std::string& value)
    {
        Vantor::GetConfiguration().WriteString(Vantor::kConfigCurrentUser, kServicesSection, name, value.c_str());
        m_names.emplace_back(name);
    }

private:
    std::vector<std::string> m_names;
};
