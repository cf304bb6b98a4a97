#include "app/services/ServiceSettings.h"

#include "engine/foundation/Configuration.h"

std::string ReadServiceSetting(const char* name)
{
    static constexpr char kMissing[] = "\x01";
    Vantor::IConfiguration& configuration = Vantor::GetConfiguration();
    for (const int32_t location : {Vantor::kConfigCurrentUser, Vantor::kConfigMachine}) {
        std::string value = configuration.ReadString(location, kServicesSection, name, kMissing);
        if (!value.empty() && value != kMissing) return value;
    }
    return {};
}
