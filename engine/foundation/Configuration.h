// The program's one store of persistent settings, GetConfiguration().
//
// A value is addressed by a location, a section (a key path below the product's root key, '\'
// separated, "" for the root key itself) and a value name:
//   kConfigLanguageFile  the user's language file, or while there is none the one beside the
//                        program; its whole text is the value (section and name are ignored)
//   kConfigCurrentUser   the user's settings (platform/registry user scope)
//   kConfigMachine       the machine's settings, read-only: every change is refused
// Integers go through the application profile below the user's scope whatever the location.
// Binary blocks and string lists may be stored protected (kConfigProtected): scrambled, with a
// check value (see Scramble.h: this hides, it does not protect). Nothing is cached; failures show
// only as a false result, a default, an empty text or a zero length. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

constexpr int32_t kConfigLanguageFile = 3;
constexpr int32_t kConfigCurrentUser = 4;
constexpr int32_t kConfigMachine = 5;

constexpr int32_t kConfigPlain = 0;
constexpr int32_t kConfigProtected = 1;

class IConfiguration {
public:
    // Deletes a sub-key of the root key that has no sub-keys of its own.
    virtual bool DeleteKey(int32_t location, const char* subKey) = 0;
    // At the language file location: deletes the file.
    virtual bool DeleteValue(int32_t location, const char* section, const char* name) = 0;
    virtual bool WriteInt(int32_t location, const char* section, const char* name, int32_t value) = 0;
    virtual uint32_t ReadInt(int32_t location, const char* section, const char* name, int32_t defaultValue) = 0;
    virtual bool WriteString(int32_t location, const char* section, const char* name, const char* text) = 0;
    // The default when the value is missing or longer than 511 characters; "" when the key cannot
    // be opened.
    virtual std::string ReadString(int32_t location, const char* section, const char* name, const char* defaultText) = 0;
    virtual bool WriteStringList(int32_t location, const char* section, const char* name, int32_t mode,
                                 const std::vector<std::string>& list) = 0;
    virtual bool ReadStringList(int32_t location, const char* section, const char* name, int32_t mode,
                                std::vector<std::string>& list) = 0;
    virtual bool WriteBinary(int32_t location, const char* section, const char* name, int32_t mode, const uint8_t* bytes,
                             uint32_t length) = 0;
    // length is the buffer's capacity on entry and the value's size after; a null buffer asks for
    // the size. A value larger than the capacity fails with length 0.
    virtual bool ReadBinary(int32_t location, const char* section, const char* name, int32_t mode, uint8_t* buffer,
                            uint32_t& length) = 0;
    // The file of a file location; null for the others.
    virtual const char* GetLocationPath(int32_t location) = 0;
    virtual bool RemoveFile(const char* path) = 0;
    virtual std::string ReadFileText(const char* path) = 0;
    virtual bool WriteFileText(const char* path, const char* text) = 0;
    virtual bool WriteFileBinary(const char* path, const uint8_t* bytes, uint32_t length) = 0;
    virtual bool ReadFileBinary(const char* path, uint8_t* buffer, uint32_t& length) = 0;

protected:
    ~IConfiguration() = default;
};

// Built on the first call (from the main thread during start-up), destroyed at exit.
IConfiguration& GetConfiguration();

} // namespace Vantor
