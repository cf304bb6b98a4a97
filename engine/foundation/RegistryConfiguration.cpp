/*
 * Stores settings under a location number that selects the user's registry store, the machine's,
 * or a plain file. Most calls first ask Scope: a store means a registry value, null sends them to
 * the file helpers with the path from GetLocationPath. Registry values are read through
 * OpenForRead and changed inside the store's Update through ChangeKey. String lists are packed
 * into one block for WriteBinary and ReadBinary, which handle the protected form before the plain
 * variants touch storage. ReadInt and WriteInt stand apart, using the application profile key of
 * the user's store.
 */
#include "engine/foundation/RegistryConfiguration.h"

#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/Scramble.h"
#include "engine/foundation/files/PathName.h"
#include "engine/foundation/files/PosixFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor {

using Platform::CRegistryData;
using Platform::ERegistryType;
using Platform::SRegistryValue;

namespace {

// A registry string is read into a buffer of this many bytes, its NUL included.
constexpr size_t kStringBufferSize = 512;
// Larger files are not settings.
constexpr size_t kMaxFileSize = size_t(64) << 20;

const char* OrEmpty(const char* s) { return s ? s : ""; }

SRegistryValue MakeValue(ERegistryType type, const uint8_t* bytes, size_t length)
{
    SRegistryValue v;
    v.type = type;
    // With length 0 the pointer may be null and is left alone; the value then holds no bytes.
    if (length) v.data.assign(bytes, bytes + length);
    return v;
}

// The mode of the file being replaced, so that a rewrite keeps it; new files are readable by all.
unsigned ModeFor(const char* path)
{
    struct stat st{};
    return ::stat(path, &st) == 0 ? (st.st_mode & 0777) : 0644;
}

} // namespace

// The default language file lies in the program's own folder; the other constructor derives the
// user's copy from its name.
CRegistryConfiguration::CRegistryConfiguration(const char* root, const char* languageFileName, bool create)
    : CRegistryConfiguration(root, CPathName(GetExecutablePath()).GetFolder() + OrEmpty(languageFileName), create,
                             Platform::UserRegistryFolder(), Platform::MachineRegistryFolder())
{
}

// The user's copy keeps just the file name of the given path, placed in the user folder. Its
// initializer reads both parameters that later ones move from, so m_languageFile has to be
// declared in the class before m_defaultLanguageFile and m_user.
CRegistryConfiguration::CRegistryConfiguration(const char* root, std::string languageFilePath, bool create,
                                               std::filesystem::path userFolder, std::filesystem::path machineFolder)
    : m_root(OrEmpty(root)), m_languageFile((userFolder / std::filesystem::path(languageFilePath).filename()).string()),
      m_defaultLanguageFile(std::move(languageFilePath)), m_create(create), m_user(std::move(userFolder), true),
      m_machine(std::move(machineFolder), false)
{
}

// Null means the location is not a registry store; callers use that answer to switch to the file
// helpers or to fail.
Platform::CRegistryStore* CRegistryConfiguration::Scope(int32_t location)
{
    if (location == kConfigCurrentUser) return &m_user;
    if (location == kConfigMachine) return &m_machine;
    return nullptr;
}

std::string CRegistryConfiguration::KeyPath(const char* section) const
{
    return CRegistryData::NormalizeKeyPath(m_root + "\\" + OrEmpty(section));
}

// A missing key still counts as opened when keys may be created and the store is writable. Nothing
// is created here: the lookup that follows simply finds no value, which lets ReadString answer its
// default text.
bool CRegistryConfiguration::OpenForRead(int32_t location, const char* section, CRegistryData& data, std::string& key)
{
    Platform::CRegistryStore* store = Scope(location);
    if (!store || !store->Read(data)) return false;
    key = KeyPath(section);
    return data.KeyExists(key) || (m_create && store->IsWritable());
}

bool CRegistryConfiguration::ChangeKey(int32_t location, const char* section,
                                       const std::function<bool(CRegistryData&, const std::string& key)>& change)
{
    Platform::CRegistryStore* store = Scope(location);
    if (!store) return false;
    const std::string key = KeyPath(section);
    // The key is made in the same Update call as the change, so the change callback can rely on
    // the key being there. Without the create flag a missing key ends the update with false.
    return store->Update([&](CRegistryData& data) {
        if (!data.KeyExists(key)) {
            if (!m_create) return false;
            data.CreateKey(key);
        }
        return change(data, key);
    });
}

bool CRegistryConfiguration::DeleteKey(int32_t location, const char* subKey)
{
    if (!Scope(location) || OrEmpty(subKey)[0] == '\0') return false; // never the root key itself
    const std::string target = KeyPath(subKey);
    // Compared in normalized form, since a sub key that is not empty could still name the root
    // key.
    if (target == KeyPath("")) return false;
    return ChangeKey(location, "", [&target](CRegistryData& data, const std::string&) { return data.DeleteKey(target); });
}

bool CRegistryConfiguration::DeleteValue(int32_t location, const char* section, const char* name)
{
    // A file location holds a single value, so deleting it removes the whole file; section and
    // name play no part.
    if (!Scope(location)) return RemoveFile(GetLocationPath(location));
    return ChangeKey(location, section, [name](CRegistryData& data, const std::string& key) {
        return data.DeleteValue(key, OrEmpty(name));
    });
}

// The application profile: below the user's scope whatever the location; its keys are always made.
bool CRegistryConfiguration::WriteInt(int32_t, const char* section, const char* name, int32_t value)
{
    const std::string key = CRegistryData::NormalizeKeyPath(std::string(kApplicationProfileKey) + OrEmpty(section));
    const uint32_t v = static_cast<uint32_t>(value);
    // Lowest byte first on any machine: 0x12345678 is stored as 78 56 34 12, and -1 as four FF
    // bytes. ReadInt puts them together in the same order.
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return m_user.Update([&](CRegistryData& data) {
        data.SetValue(key, OrEmpty(name), MakeValue(ERegistryType::Dword, bytes, 4));
        return true;
    });
}

uint32_t CRegistryConfiguration::ReadInt(int32_t, const char* section, const char* name, int32_t defaultValue)
{
    const std::string key = CRegistryData::NormalizeKeyPath(std::string(kApplicationProfileKey) + OrEmpty(section));
    CRegistryData data;
    if (!m_user.Read(data)) return static_cast<uint32_t>(defaultValue);
    const SRegistryValue* v = data.FindValue(key, OrEmpty(name));
    // A value of another type or size is treated like a missing one and gives the default.
    if (!v || v->type != ERegistryType::Dword || v->data.size() != 4) return static_cast<uint32_t>(defaultValue);
    const auto& d = v->data;
    return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

bool CRegistryConfiguration::WriteString(int32_t location, const char* section, const char* name, const char* text)
{
    if (!Scope(location)) {
        const char* path = GetLocationPath(location);
        std::error_code error;
        // The folder may not exist before the first write. An error here is not reported; the
        // result comes from the write below.
        if (path) std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        return WriteFileText(path, text);
    }
    if (!text) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    // The closing NUL is stored with the text; ReadString takes it off again.
    const SRegistryValue value = MakeValue(ERegistryType::String, bytes, std::strlen(text) + 1);
    return ChangeKey(location, section, [&](CRegistryData& data, const std::string& key) {
        data.SetValue(key, OrEmpty(name), value);
        return true;
    });
}

std::string CRegistryConfiguration::ReadString(int32_t location, const char* section, const char* name,
                                               const char* defaultText)
{
    if (!Scope(location)) {
        const char* path = GetLocationPath(location);
        // Until the user's copy has been written, the text comes from the default file in its
        // place.
        if (path && location == kConfigLanguageFile && !std::filesystem::exists(path))
            return ReadFileText(m_defaultLanguageFile.c_str());
        return ReadFileText(path);
    }
    CRegistryData data;
    std::string key;
    // A key that cannot be opened gives empty text; the default stands in just for a missing or
    // oversized value.
    if (!OpenForRead(location, section, data, key)) return {};
    const SRegistryValue* v = data.FindValue(key, OrEmpty(name));
    // The limit counts the NUL: 511 characters and a NUL fit, one character more gives the default
    // text.
    if (!v || v->data.size() > kStringBufferSize) return OrEmpty(defaultText);
    size_t size = v->data.size();
    // Drops at most one NUL, and copes with a value stored without one.
    if (size && v->data[size - 1] == 0) --size;
    return std::string(v->data.begin(), v->data.begin() + static_cast<ptrdiff_t>(size));
}

bool CRegistryConfiguration::WriteStringList(int32_t location, const char* section, const char* name, int32_t mode,
                                             const std::vector<std::string>& list)
{
    std::vector<uint8_t> block;
    // Each string is followed by a NUL, with no extra one at the end: "ab" and "c" become the five
    // bytes 61 62 00 63 00. A string must not hold a NUL itself, or it would read back as two.
    for (const std::string& s : list) {
        block.insert(block.end(), s.begin(), s.end());
        block.push_back(0);
    }
    // Leaves room for the 4 check bytes that WriteBinary adds in protected mode.
    if (block.size() > std::numeric_limits<uint32_t>::max() - 4) return false;
    // An empty list is stored as an empty block, which reads back as no list.
    static const uint8_t kNothing = 0;
    // An empty vector may have a null data pointer, which the protected and file paths refuse; the
    // static byte gives them a valid address with length 0.
    return WriteBinary(location, section, name, mode, block.empty() ? &kNothing : block.data(),
                       static_cast<uint32_t>(block.size()));
}

bool CRegistryConfiguration::ReadStringList(int32_t location, const char* section, const char* name, int32_t mode,
                                            std::vector<std::string>& list)
{
    list.clear();
    uint32_t size = 0;
    // The null buffer asks for the size alone, and the second call fetches the bytes. The stored
    // value may change in between, so the loop below trusts the length of the second call, not the
    // first.
    if (!ReadBinary(location, section, name, mode, nullptr, size) || size == 0) return false;
    std::vector<uint8_t> block(size);
    uint32_t length = size;
    if (!ReadBinary(location, section, name, mode, block.data(), length) || length == 0) return false;
    // With a NUL required at the end, the loop cannot leave an unclosed string behind.
    if (block[length - 1] != 0) return false;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (block[i] != 0) continue;
        // For 61 62 00 63 00 the NUL at 2 yields bytes 0 to 1, "ab", and start becomes 3; the NUL
        // at 4 yields "c". Two NULs in a row yield an empty string.
        list.emplace_back(block.begin() + static_cast<ptrdiff_t>(start), block.begin() + static_cast<ptrdiff_t>(i));
        start = i + 1;
    }
    return true;
}

bool CRegistryConfiguration::WriteBinaryPlain(int32_t location, const char* section, const char* name,
                                              const uint8_t* bytes, uint32_t length)
{
    if (!Scope(location)) return WriteFileBinary(GetLocationPath(location), bytes, length);
    if (!bytes && length) return false;
    const SRegistryValue value = MakeValue(ERegistryType::Binary, bytes, length);
    return ChangeKey(location, section, [&](CRegistryData& data, const std::string& key) {
        data.SetValue(key, OrEmpty(name), value);
        return true;
    });
}

bool CRegistryConfiguration::ReadBinaryPlain(int32_t location, const char* section, const char* name, uint8_t* buffer,
                                             uint32_t& length)
{
    if (!Scope(location)) return ReadFileBinary(GetLocationPath(location), buffer, length);
    // length carries the capacity in and the size out; clearing it first makes the registry
    // failures below report 0.
    const uint32_t capacity = length;
    length = 0;
    CRegistryData data;
    std::string key;
    if (!OpenForRead(location, section, data, key)) return false;
    const SRegistryValue* v = data.FindValue(key, OrEmpty(name));
    if (!v || v->data.size() > std::numeric_limits<uint32_t>::max()) return false;
    const auto size = static_cast<uint32_t>(v->data.size());
    // A null buffer is a size query, so the capacity does not matter; otherwise a value that is
    // too large fails whole, with nothing copied.
    if (buffer) {
        if (size > capacity) return false;
        if (size) std::memcpy(buffer, v->data.data(), size);
    }
    length = size;
    return true;
}

bool CRegistryConfiguration::WriteBinary(int32_t location, const char* section, const char* name, int32_t mode,
                                         const uint8_t* bytes, uint32_t length)
{
    if (mode != kConfigProtected) return WriteBinaryPlain(location, section, name, bytes, length);
    if (!bytes || length > std::numeric_limits<uint32_t>::max() - 4) return false;
    // Stored form: the scrambled bytes, then their check value (little-endian, in clear).
    std::vector<uint8_t> stored(bytes, bytes + length);
    // The check value is taken from the clear bytes and also drives the scrambling, so it must be
    // computed first. Five bytes of input are stored as nine; scrambling covers the first five and
    // leaves the check value readable.
    const uint32_t check = ScrambleChecksum(length, bytes);
    for (int i = 0; i < 4; ++i) stored.push_back(static_cast<uint8_t>(check >> (8 * i)));
    ScrambleBuffer(check, stored.data(), length);
    return WriteBinaryPlain(location, section, name, stored.data(), length + 4);
}

bool CRegistryConfiguration::ReadBinary(int32_t location, const char* section, const char* name, int32_t mode,
                                        uint8_t* buffer, uint32_t& length)
{
    if (mode != kConfigProtected) return ReadBinaryPlain(location, section, name, buffer, length);
    if (!buffer) {
        const bool ok = ReadBinaryPlain(location, section, name, nullptr, length);
        // The caller is told the size of its own data, without the check value: 9 stored bytes
        // answer 5.
        if (ok && length > 3) length -= 4;
        return ok;
    }
    // Held in 64 bits so that capacity + 4 below cannot wrap for a capacity near the 32-bit limit.
    const uint64_t capacity = length;
    length = 0;
    uint32_t size = 0;
    if (!ReadBinaryPlain(location, section, name, nullptr, size) || size < 4 || size > capacity + 4) return false;
    // The stored form is 4 bytes longer than the data, so it is read into a block of its own; the
    // caller's buffer is written after the check value has matched.
    std::vector<uint8_t> stored(size);
    uint32_t got = size;
    if (!ReadBinaryPlain(location, section, name, stored.data(), got) || got < 4) return false;
    const uint32_t n = got - 4;
    const uint32_t check = uint32_t(stored[n]) | uint32_t(stored[n + 1]) << 8 | uint32_t(stored[n + 2]) << 16 |
                           uint32_t(stored[n + 3]) << 24;
    // The same check value undoes the scrambling in place; the checksum of the result must then
    // equal it.
    ScrambleBuffer(check, stored.data(), n);
    if (ScrambleChecksum(n, stored.data()) != check) return false; // tampered or not protected: missing
    if (n) std::memcpy(buffer, stored.data(), n);
    length = n;
    return true;
}

// Null for other locations, which the file helpers answer with failure or empty text.
const char* CRegistryConfiguration::GetLocationPath(int32_t location)
{
    return location == kConfigLanguageFile ? m_languageFile.c_str() : nullptr;
}

bool CRegistryConfiguration::RemoveFile(const char* path)
{
    if (!path) return false;
    // A file that is already gone counts as removed.
    return ::unlink(path) == 0 || errno == ENOENT;
}

std::string CRegistryConfiguration::ReadFileText(const char* path)
{
    if (!path) return {};
    CUniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    std::string raw;
    if (!fd || !ReadAll(fd.Get(), raw, kMaxFileSize)) return {};
    // As a text-mode read: CR LF arrives as one LF (files written on other systems), then one
    // trailing control character (the line end) is dropped.
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Skips the CR and lets the next round copy the LF; a CR with no LF after it is kept.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    // "text" with two line ends keeps one of them. The unsigned cast keeps UTF-8 bytes from 0x80
    // up from passing as control characters.
    if (!text.empty() && static_cast<unsigned char>(text.back()) < 30) text.pop_back();
    return text;
}

bool CRegistryConfiguration::WriteFileText(const char* path, const char* text)
{
    if (!path || !text) return false;
    // ModeFor runs before the replacement starts, while the old file can still be asked for its
    // mode.
    return ReplaceFileContent(path, text, ModeFor(path));
}

bool CRegistryConfiguration::WriteFileBinary(const char* path, const uint8_t* bytes, uint32_t length)
{
    if (!path || !bytes) return false;
    return ReplaceFileContent(path, std::string_view(reinterpret_cast<const char*>(bytes), length), ModeFor(path));
}

bool CRegistryConfiguration::ReadFileBinary(const char* path, uint8_t* buffer, uint32_t& length)
{
    const uint32_t capacity = length;
    length = 0;
    if (!path) return false;
    CUniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    struct stat st{};
    // Size queries rely on st_size, which is a byte count for regular files, so other kinds are
    // refused.
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!buffer) {
        if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<uint32_t>::max()) return false;
        length = static_cast<uint32_t>(st.st_size);
        return true;
    }
    // Never more than the capacity: a file that grew past it fails.
    std::string bytes;
    if (!ReadAll(fd.Get(), bytes, capacity)) return false;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    length = static_cast<uint32_t>(bytes.size());
    return true;
}

IConfiguration& GetConfiguration()
{
    // Built on the first call, which also fixes the folders in use; C++ guarantees that threads
    // calling at once get one object. The true lets writes create missing keys.
    static CRegistryConfiguration configuration("SOFTWARE\\Kelvane\\Quilvant 3 Trial\\", "language.txt", true);
    return configuration;
}

} // namespace Vantor
