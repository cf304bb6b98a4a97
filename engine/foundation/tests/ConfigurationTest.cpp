/*
 * Exercises the registry-style configuration through its public calls, with temporary folders for
 * user and machine values. The fixture's m_config writes, and the tests read back through it,
 * through a second instance over the same folders, or from the raw settings file. Locations behave
 * differently: the user scope is writable, the machine scope refuses string and binary writes, and
 * the language location is one small text file without sections or names. The last test goes to
 * the process-wide instance instead and depends on an environment variable set before the run.
 */
#include "engine/foundation/Configuration.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/RegistryConfiguration.h"
#include "engine/foundation/files/PathName.h"
#include "platform/registry/RegistryStore.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kUser = kConfigCurrentUser;
constexpr int32_t kMachine = kConfigMachine;
// Ends with a backslash because section names are appended to it directly, as InstallMachineValue
// does.
constexpr char kRoot[] = "SOFTWARE\\Kelvane\\Quilvant 3 Trial\\";

std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConfigurationTest : public ::testing::Test {
protected:
    // Each instance works on the same folders, so one sees what another wrote. The language.txt
    // directly under m_temp plays the installed program's file; the user's own copy lives in the
    // user folder.
    CRegistryConfiguration MakeConfiguration(bool create = true)
    {
        return CRegistryConfiguration(kRoot, (m_temp / "language.txt").string(), create, m_temp / "user", m_temp / "machine");
    }

    // Lays a value into the machine scope as an installer would.
    void InstallMachineValue(const char* section, const char* name, std::string_view text)
    {
        Platform::CRegistryStore installer(m_temp / "machine", true);
        ASSERT_TRUE(installer.Update([&](Platform::CRegistryData& data) {
            data.SetValue(std::string(kRoot) + section, name,
                          {Platform::ERegistryType::String, std::vector<uint8_t>(text.begin(), text.end())});
            return true;
        }));
    }

    // Asks for the size with a null buffer, then reads into a vector of that size. A value that
    // cannot be read gives an empty vector.
    std::vector<uint8_t> ReadPlain(CRegistryConfiguration& c, const char* name)
    {
        uint32_t size = 0;
        if (!c.ReadBinary(kUser, "Data", name, kConfigPlain, nullptr, size)) return {};
        std::vector<uint8_t> bytes(size);
        EXPECT_TRUE(c.ReadBinary(kUser, "Data", name, kConfigPlain, bytes.data(), size));
        return bytes;
    }

    // Must stay above m_config: members are initialised in order of declaration, and
    // MakeConfiguration already uses this folder's path.
    Testing::CTempFolder m_temp;
    CRegistryConfiguration m_config = MakeConfiguration();
};

} // namespace

TEST_F(ConfigurationTest, StringsRoundTripUpTo511Characters)
{
    // One character either side of the read limit: 512 characters are written without complaint,
    // but reading them gives the default.
    const std::string s511(511, 'x'), s512(512, 'y');
    EXPECT_TRUE(m_config.WriteString(kUser, "Settings\\Options", "Name", "Wide \xc3\xa9 text"));
    EXPECT_TRUE(m_config.WriteString(kUser, "Settings\\Options", "Long", s511.c_str()));
    EXPECT_TRUE(m_config.WriteString(kUser, "Settings\\Options", "TooLong", s512.c_str()));
    EXPECT_TRUE(m_config.WriteString(kUser, "", "AtRoot", ""));

    CRegistryConfiguration other = MakeConfiguration(); // nothing is cached
    EXPECT_EQ(other.ReadString(kUser, "settings\\OPTIONS", "name", "d"), "Wide \xc3\xa9 text");
    EXPECT_EQ(other.ReadString(kUser, "Settings\\Options", "Long", "d"), s511);
    EXPECT_EQ(other.ReadString(kUser, "Settings\\Options", "TooLong", "d"), "d");
    // A stored empty string is a value of its own and does not turn into the default.
    EXPECT_EQ(other.ReadString(kUser, "", "AtRoot", "d"), "");
    EXPECT_EQ(other.ReadString(kUser, "Settings\\Options", "Missing", "d"), "d");
    EXPECT_EQ(other.ReadString(kUser, "No\\Such\\Section", "Missing", "d"), "d");
    EXPECT_FALSE(other.WriteString(kUser, "Settings", "Null", nullptr));
}

TEST_F(ConfigurationTest, StringWithoutTerminatingNulReadsBackWhole)
{
    const uint8_t raw[] = {'a', 'b', 'c'};
    // Written as three bare bytes, so the reader has to take the end from the stored size rather
    // than from a nul.
    ASSERT_TRUE(m_config.WriteBinary(kUser, "Settings", "Raw", kConfigPlain, raw, 3));
    EXPECT_EQ(m_config.ReadString(kUser, "Settings", "Raw", "d"), "abc");
}

TEST_F(ConfigurationTest, IntegersLiveInTheUserProfileWhateverTheLocation)
{
    EXPECT_EQ(m_config.ReadInt(kUser, "Settings\\WindowPosition", "left", 17), 17u);
    EXPECT_EQ(m_config.ReadInt(kMachine, "Settings\\WindowPosition", "left", -1), 0xFFFFFFFFu);
    EXPECT_EQ(m_config.ReadInt(kConfigLanguageFile, "Settings\\WindowPosition", "left", 3), 3u);

    // Stored as a 32-bit pattern: -20 reads back as 4294967276. Written with the machine location
    // and read with the user one, it shows that both reach the same value.
    EXPECT_TRUE(m_config.WriteInt(kMachine, "Settings\\WindowPosition", "left", -20));
    EXPECT_TRUE(m_config.WriteInt(kUser, "Settings\\WindowPosition", "maximize", 1));
    EXPECT_EQ(m_config.ReadInt(kUser, "Settings\\WindowPosition", "left", 0), static_cast<uint32_t>(-20));
    EXPECT_EQ(m_config.ReadInt(kMachine, "Settings\\WindowPosition", "maximize", 0), 1u);
    EXPECT_FALSE(fs::exists(m_temp / "machine"));

    // The profile is the product key of the user's scope: the same value seen as bytes.
    uint8_t bytes[4] = {};
    // Holds the buffer's capacity going in and the value's size coming out.
    uint32_t length = 4;
    ASSERT_TRUE(m_config.ReadBinary(kUser, "Settings\\WindowPosition", "maximize", kConfigPlain, bytes, length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(bytes[0], 1);
    // A value of another type reads as the default.
    m_config.WriteString(kUser, "Settings", "text", "12");
    EXPECT_EQ(m_config.ReadInt(kUser, "Settings", "text", 5), 5u);
}

TEST_F(ConfigurationTest, BinaryReadsAskForSizeAndRefuseSmallBuffers)
{
    const uint8_t data[] = {0, 1, 2, 0xff, 0};
    ASSERT_TRUE(m_config.WriteBinary(kUser, "Data", "Block", kConfigPlain, data, sizeof data));

    uint32_t length = 0;
    EXPECT_TRUE(m_config.ReadBinary(kUser, "Data", "Block", kConfigPlain, nullptr, length));
    EXPECT_EQ(length, 5u);
    uint8_t buffer[8] = {};
    // Four bytes of room for five bytes of data: the read is refused whole and length drops to 0,
    // so it has to be set again before the next try.
    length = 4;
    EXPECT_FALSE(m_config.ReadBinary(kUser, "Data", "Block", kConfigPlain, buffer, length));
    EXPECT_EQ(length, 0u);
    length = 8;
    EXPECT_TRUE(m_config.ReadBinary(kUser, "Data", "Block", kConfigPlain, buffer, length));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), std::vector<uint8_t>(data, data + 5));
    length = 8;
    EXPECT_FALSE(m_config.ReadBinary(kUser, "Data", "Missing", kConfigPlain, buffer, length));
    EXPECT_EQ(length, 0u);
}

TEST_F(ConfigurationTest, ProtectedBlockIsScrambledWithACheckValue)
{
    // 27 bytes of text, stored as 31: the scrambled data and a check value of four bytes.
    const std::string secret = "Jane Doe <jane@example.com>";
    const auto* bytes = reinterpret_cast<const uint8_t*>(secret.data());
    const auto n = static_cast<uint32_t>(secret.size());
    ASSERT_TRUE(m_config.WriteBinary(kUser, "Data", "User", kConfigProtected, bytes, n));

    const std::vector<uint8_t> stored = ReadPlain(m_config, "User");
    ASSERT_EQ(stored.size(), n + 4);
    EXPECT_NE(std::string(stored.begin(), stored.begin() + n), secret);
    EXPECT_EQ(FileText(m_temp / "user/settings.conf").find("Jane"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat((m_temp / "user/settings.conf").c_str(), &st), 0);
    // The mask drops the file type bits; what is left must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    uint32_t length = 0;
    EXPECT_TRUE(m_config.ReadBinary(kUser, "Data", "User", kConfigProtected, nullptr, length));
    EXPECT_EQ(length, n);
    std::vector<uint8_t> buffer(n);
    length = n - 1;
    EXPECT_FALSE(m_config.ReadBinary(kUser, "Data", "User", kConfigProtected, buffer.data(), length));
    length = n;
    ASSERT_TRUE(m_config.ReadBinary(kUser, "Data", "User", kConfigProtected, buffer.data(), length));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), secret);

    // Changing any stored byte (data or check value) makes the value read as missing.
    for (size_t i = 0; i < stored.size(); ++i) {
        std::vector<uint8_t> tampered = stored;
        tampered[i] ^= 0x01;
        ASSERT_TRUE(m_config.WriteBinary(kUser, "Data", "Tampered", kConfigPlain, tampered.data(), uint32_t(tampered.size())));
        // Filled with a marker byte, so that a failed read can be shown to leave the caller's
        // buffer untouched.
        std::vector<uint8_t> out(n, 0xAA);
        length = n;
        EXPECT_FALSE(m_config.ReadBinary(kUser, "Data", "Tampered", kConfigProtected, out.data(), length)) << i;
        EXPECT_EQ(out, std::vector<uint8_t>(n, 0xAA)) << i;
    }
    // A plain value is not a protected one.
    ASSERT_TRUE(m_config.WriteBinary(kUser, "Data", "Plain", kConfigPlain, bytes, n));
    length = n;
    EXPECT_FALSE(m_config.ReadBinary(kUser, "Data", "Plain", kConfigProtected, buffer.data(), length));
}

TEST_F(ConfigurationTest, StringListsRoundTripIncludingEmptyStrings)
{
    const std::vector<std::string> list = {"first", "", "third"};
    for (int32_t mode : {kConfigPlain, kConfigProtected}) {
        ASSERT_TRUE(m_config.WriteStringList(kUser, "Lists", "L", mode, list));
        // Starts with an entry that must vanish: a read replaces the list instead of adding to it.
        std::vector<std::string> back = {"stale"};
        EXPECT_TRUE(m_config.ReadStringList(kUser, "Lists", "L", mode, back)) << mode;
        EXPECT_EQ(back, list);
    }
    // Goes into the Data section because ReadPlain looks only there.
    ASSERT_TRUE(m_config.WriteStringList(kUser, "Data", "L", kConfigPlain, list));
    // Each string is followed by one nul, giving 6 + 1 + 6 = 13 bytes. The length is passed
    // explicitly, since a plain C string would end after "first".
    const std::string expected("first\0\0third\0", 13);
    const std::vector<uint8_t> stored = ReadPlain(m_config, "L");
    EXPECT_EQ(std::string(stored.begin(), stored.end()), expected);

    // The last string lacks its nul, so the whole list is refused and even the complete "a" is not
    // handed out.
    const uint8_t unterminated[] = {'a', 0, 'b'};
    ASSERT_TRUE(m_config.WriteBinary(kUser, "Lists", "Bad", kConfigPlain, unterminated, 3));
    std::vector<std::string> back = {"stale"};
    EXPECT_FALSE(m_config.ReadStringList(kUser, "Lists", "Bad", kConfigPlain, back));
    EXPECT_TRUE(back.empty());

    // An empty list can be written, but reading it gives false and an empty list, just as for a
    // missing value.
    EXPECT_TRUE(m_config.WriteStringList(kUser, "Lists", "Empty", kConfigProtected, {}));
    EXPECT_FALSE(m_config.ReadStringList(kUser, "Lists", "Empty", kConfigProtected, back));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(m_config.ReadStringList(kUser, "Lists", "Missing", kConfigPlain, back));
}

TEST_F(ConfigurationTest, MachineScopeIsReadOnly)
{
    InstallMachineValue("Settings", "Installed", std::string("yes\0", 4));
    const std::string before = FileText(m_temp / "machine/settings.conf");

    EXPECT_EQ(m_config.ReadString(kMachine, "Settings", "Installed", "d"), "yes");
    // With the key there but the value missing, the caller's default comes back; with the key
    // itself missing, an empty string does. In the user scope of this creating instance a missing
    // section still gives the default.
    EXPECT_EQ(m_config.ReadString(kMachine, "Settings", "Missing", "d"), "d");
    EXPECT_EQ(m_config.ReadString(kMachine, "No\\Such\\Key", "Missing", "d"), ""); // the key cannot be opened

    const uint8_t byte = 1;
    EXPECT_FALSE(m_config.WriteString(kMachine, "Settings", "Installed", "no"));
    EXPECT_FALSE(m_config.WriteBinary(kMachine, "Settings", "B", kConfigPlain, &byte, 1));
    EXPECT_FALSE(m_config.WriteStringList(kMachine, "Settings", "L", kConfigProtected, {"a"}));
    EXPECT_FALSE(m_config.DeleteValue(kMachine, "Settings", "Installed"));
    EXPECT_FALSE(m_config.DeleteKey(kMachine, "Settings"));
    EXPECT_EQ(FileText(m_temp / "machine/settings.conf"), before);
    EXPECT_EQ(m_config.ReadString(kUser, "Settings", "Installed", "user"), "user");
}

TEST_F(ConfigurationTest, DeletingValuesAndKeys)
{
    m_config.WriteString(kUser, "Settings\\FirstTime", "Done", "1");
    m_config.WriteString(kUser, "Settings\\Options\\Debug", "X", "1");
    EXPECT_TRUE(m_config.DeleteValue(kUser, "Settings\\FirstTime", "Done"));
    EXPECT_FALSE(m_config.DeleteValue(kUser, "Settings\\FirstTime", "Done"));
    EXPECT_EQ(m_config.ReadString(kUser, "Settings\\FirstTime", "Done", "d"), "d");

    // Keys go one at a time from the innermost outwards; a parent can be deleted only after its
    // sub-keys.
    EXPECT_FALSE(m_config.DeleteKey(kUser, "Settings\\Options")); // it has a sub-key
    EXPECT_TRUE(m_config.DeleteKey(kUser, "Settings\\Options\\Debug"));
    EXPECT_TRUE(m_config.DeleteKey(kUser, "Settings\\Options"));
    EXPECT_FALSE(m_config.DeleteKey(kUser, "Settings\\Options"));
    // Without a section the key would be the product's root, and that is refused.
    EXPECT_FALSE(m_config.DeleteKey(kUser, ""));
    EXPECT_FALSE(m_config.DeleteKey(kUser, nullptr));
    EXPECT_FALSE(m_config.DeleteKey(kConfigLanguageFile, "Settings"));
}

TEST_F(ConfigurationTest, WithoutCreateMissingKeysCannotBeOpened)
{
    CRegistryConfiguration strict = MakeConfiguration(false);
    // The key does not exist and may not be created, which gives an empty string instead of the
    // default and makes the write fail. Once m_config has made the key, the same instance works
    // normally.
    EXPECT_EQ(strict.ReadString(kUser, "Settings", "Name", "d"), "");
    EXPECT_FALSE(strict.WriteString(kUser, "Settings", "Name", "v"));
    ASSERT_TRUE(m_config.WriteString(kUser, "Settings", "Other", "v"));
    EXPECT_EQ(strict.ReadString(kUser, "Settings", "Name", "d"), "d");
    EXPECT_TRUE(strict.WriteString(kUser, "Settings", "Name", "v"));
}

TEST_F(ConfigurationTest, LanguageFileIsTheWholeValueWithoutItsLineEnd)
{
    const fs::path file = m_temp / "user" / "language.txt";
    // The reported path is the user's copy, not the program's file that was passed to the
    // constructor.
    EXPECT_EQ(m_config.GetLocationPath(kConfigLanguageFile), file.string());
    EXPECT_EQ(m_config.GetLocationPath(kUser), nullptr);
    EXPECT_EQ(m_config.GetLocationPath(kMachine), nullptr);
    EXPECT_EQ(m_config.ReadString(kConfigLanguageFile, "s", "n", "default"), ""); // no file yet

    // One line end, or a tab, is taken off the end and no more: "enu" with two line ends keeps
    // one. A CR LF pair that stays comes back as a single LF, as the sixth case shows.
    const struct {
        std::string content;
        std::string text;
    } cases[] = {
        {"enu", "enu"},       {"enu\n", "enu"},         {"enu\r\n", "enu"},    {"enu\r", "enu"},
        {"enu\n\n", "enu\n"}, {"enu\r\n\r\n", "enu\n"}, {"deu\t", "deu"},      {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    fs::create_directories(file.parent_path());
    for (const auto& c : cases) {
        // The temporary stream is destroyed at the end of the statement, so the file is complete
        // before the read.
        std::ofstream(file, std::ios::binary) << c.content;
        EXPECT_EQ(m_config.ReadString(kConfigLanguageFile, "ignored", "ignored", "ignored"), c.text) << c.content;
    }

    // This location ignores section and name, so null is accepted for both. Deleting the value
    // removes the file itself.
    EXPECT_TRUE(m_config.WriteString(kConfigLanguageFile, nullptr, nullptr, "fra"));
    EXPECT_EQ(FileText(file), "fra");
    EXPECT_TRUE(m_config.DeleteValue(kConfigLanguageFile, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(m_config.WriteString(7, "s", "n", "x")); // a location without a file
    EXPECT_EQ(m_config.ReadString(7, "s", "n", "d"), "");
}

// The installed program's folder is read-only for its users: each user's choice is kept in the
// user's settings folder, and the program folder's file only gives the default.
TEST_F(ConfigurationTest, UsersLanguageChoiceIsKeptInTheirFolderOverTheProgramsDefault)
{
    const fs::path installed = m_temp / "language.txt";
    std::ofstream(installed) << "deu\n";
    EXPECT_EQ(m_config.ReadString(kConfigLanguageFile, "", "", ""), "deu");

    EXPECT_TRUE(m_config.WriteString(kConfigLanguageFile, "", "", "fra")); // makes the user's folder
    EXPECT_EQ(FileText(m_temp / "user" / "language.txt"), "fra");
    EXPECT_EQ(FileText(installed), "deu\n");
    EXPECT_EQ(m_config.ReadString(kConfigLanguageFile, "", "", ""), "fra");

    // Removes the user's file alone, which brings the program's default back.
    EXPECT_TRUE(m_config.DeleteValue(kConfigLanguageFile, "", ""));
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_EQ(m_config.ReadString(kConfigLanguageFile, "", "", ""), "deu");
}

TEST_F(ConfigurationTest, FileBinaryReadsNeverPassTheCapacity)
{
    const fs::path file = m_temp / "block.bin";
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(m_config.WriteFileBinary(file.c_str(), data, sizeof data));
    uint32_t length = 0;
    EXPECT_TRUE(m_config.ReadFileBinary(file.c_str(), nullptr, length));
    EXPECT_EQ(length, 6u);
    std::vector<uint8_t> small(4);
    // Six bytes do not fit into four: the read fails and reports 0 rather than the size of a part.
    length = 4;
    EXPECT_FALSE(m_config.ReadFileBinary(file.c_str(), small.data(), length));
    EXPECT_EQ(length, 0u);
    std::vector<uint8_t> big(16);
    length = 16;
    EXPECT_TRUE(m_config.ReadFileBinary(file.c_str(), big.data(), length));
    EXPECT_EQ(std::vector<uint8_t>(big.begin(), big.begin() + length), std::vector<uint8_t>(data, data + 6));

    EXPECT_FALSE(m_config.ReadFileBinary((m_temp / "missing").c_str(), big.data(), length));
    EXPECT_FALSE(m_config.WriteFileBinary((m_temp / "no/folder/x").c_str(), data, 1));
    EXPECT_FALSE(m_config.WriteFileBinary(nullptr, data, 1));
    EXPECT_FALSE(m_config.WriteFileText(file.c_str(), nullptr));
    EXPECT_TRUE(m_config.RemoveFile(file.c_str()));
    EXPECT_FALSE(m_config.RemoveFile(nullptr));
}

TEST(GetConfiguration, OneInstanceOverTheRedirectedUserScope)
{
    IConfiguration& config = GetConfiguration();
    EXPECT_EQ(&config, &GetConfiguration());
    // The variable has to be set in the test environment: getenv gives null otherwise, and a path
    // cannot be built from that.
    EXPECT_EQ(std::string(config.GetLocationPath(kConfigLanguageFile)),
              (fs::path(std::getenv("QUILVANT_CONFIG_HOME")) / "language.txt").string());
    ASSERT_TRUE(config.WriteString(kConfigCurrentUser, "Settings\\Options", "Probe", "1"));
    const std::string text = FileText(fs::path(std::getenv("QUILVANT_CONFIG_HOME")) / "settings.conf");
    // A section's heading is the root and the section name run together inside square brackets.
    EXPECT_NE(text.find("[SOFTWARE\\Kelvane\\Quilvant 3 Trial\\Settings\\Options]"), std::string::npos);
}
