// The configuration store over the platform's settings scopes (platform/registry) and the language
// file. The language file is the user's (in the user's settings folder, where it is written and
// deleted); while the user has none, the one in the program's folder is read as the default. Keys are root + section. With "create" set a missing key of the user's scope counts as
// made empty when read and is made when written; without it, a missing key cannot be opened. The
// machine's scope is read-only: a missing key there cannot be opened, and every change is refused.
// Files written here are replaced as a whole (temporary file and rename).
#pragma once

#include "engine/foundation/Configuration.h"
#include "platform/registry/RegistryStore.h"

#include <filesystem>
#include <string>

namespace Vantor {

class CRegistryConfiguration final : public IConfiguration {
public:
    // root ends with '\'; the default language file is the program's folder + languageFileName. The
    // scopes are the platform's user and machine settings folders.
    CRegistryConfiguration(const char* root, const char* languageFileName, bool create);
    // The same with the default language file and both scope folders given; the user's language
    // file has the default's name in the user's folder.
    CRegistryConfiguration(const char* root, std::string languageFilePath, bool create,
                           std::filesystem::path userFolder, std::filesystem::path machineFolder);

    bool DeleteKey(int32_t location, const char* subKey) override;
    bool DeleteValue(int32_t location, const char* section, const char* name) override;
    bool WriteInt(int32_t location, const char* section, const char* name, int32_t value) override;
    uint32_t ReadInt(int32_t location, const char* section, const char* name, int32_t defaultValue) override;
    bool WriteString(int32_t location, const char* section, const char* name, const char* text) override;
    std::string ReadString(int32_t location, const char* section, const char* name, const char* defaultText) override;
    bool WriteStringList(int32_t location, const char* section, const char* name, int32_t mode,
                         const std::vector<std::string>& list) override;
    bool ReadStringList(int32_t location, const char* section, const char* name, int32_t mode,
                        std::vector<std::string>& list) override;
    bool WriteBinary(int32_t location, const char* section, const char* name, int32_t mode, const uint8_t* bytes,
                     uint32_t length) override;
    bool ReadBinary(int32_t location, const char* section, const char* name, int32_t mode, uint8_t* buffer,
                    uint32_t& length) override;
    const char* GetLocationPath(int32_t location) override;
    bool RemoveFile(const char* path) override;
    std::string ReadFileText(const char* path) override;
    bool WriteFileText(const char* path, const char* text) override;
    bool WriteFileBinary(const char* path, const uint8_t* bytes, uint32_t length) override;
    bool ReadFileBinary(const char* path, uint8_t* buffer, uint32_t& length) override;

private:
    Platform::CRegistryStore* Scope(int32_t location);
    std::string KeyPath(const char* section) const;
    // The scope's content when the section's key can be opened for reading.
    bool OpenForRead(int32_t location, const char* section, Platform::CRegistryData& data, std::string& key);
    // Runs the change on the section's key when it can be opened for writing.
    bool ChangeKey(int32_t location, const char* section,
                   const std::function<bool(Platform::CRegistryData&, const std::string& key)>& change);
    bool WriteBinaryPlain(int32_t location, const char* section, const char* name, const uint8_t* bytes, uint32_t length);
    bool ReadBinaryPlain(int32_t location, const char* section, const char* name, uint8_t* buffer, uint32_t& length);

    std::string m_root;
    std::string m_languageFile;
    std::string m_defaultLanguageFile;
    bool m_create;
    Platform::CRegistryStore m_user;
    Platform::CRegistryStore m_machine;
};

} // namespace Vantor
