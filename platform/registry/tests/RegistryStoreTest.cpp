/*
 * Checks the settings data on its own and then the file store around it. The data tests cover the
 * text round trip, case rules, key deletion and refusal of malformed text. The store tests work in
 * temporary folders and look at permissions, leftover files, broken files, read-only scopes and
 * parallel writers. Expected values are compared as raw bytes, so a lost or added NUL shows up.
 */
#include "platform/registry/RegistryStore.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace Platform;

namespace {

SRegistryValue Value(ERegistryType type, std::string_view bytes)
{
    return {type, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

// The placeholder turns a missing value into a readable mismatch instead of a null dereference.
std::string Bytes(const SRegistryValue* v) { return v ? std::string(v->data.begin(), v->data.end()) : "<missing>"; }

std::string FileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// The names and values contain the characters that have a meaning in the text form: quotes,
// percent signs, brackets, CR, LF and NUL. Each must come back unchanged from Serialize followed
// by Parse.
TEST(RegistryData, TextFormKeepsEveryByteOfNamesAndValues)
{
    CRegistryData data;
    // The explicit length of 5 keeps the NUL; built from the literal alone, the string would stop
    // before it.
    data.SetValue("SOFTWARE\\Maker\\App\\Settings", "plain", Value(ERegistryType::String, std::string("text\0", 5)));
    data.SetValue("SOFTWARE\\Maker\\App\\Settings", "odd \"name\" 100%=[x]", Value(ERegistryType::String, "no NUL"));
    data.SetValue("SOFTWARE\\Maker\\App\\We[ir]d %key", "lines", Value(ERegistryType::String, "a\r\nb\t\"c\" é"));
    // These four bytes are 0x8000002a with the lowest byte first, so the top bit is set and a
    // swapped byte order would be noticed.
    data.SetValue("SOFTWARE\\Maker\\App", "count", Value(ERegistryType::Dword, std::string("\x2a\x00\x00\x80", 4)));
    data.SetValue("SOFTWARE\\Maker\\App", "blob", Value(ERegistryType::Binary, std::string("\x00\xff\x10", 3)));
    data.SetValue("SOFTWARE\\Maker\\App", "empty", Value(ERegistryType::Binary, ""));
    data.SetValue("", "at root", Value(ERegistryType::String, "r"));

    CRegistryData back;
    ASSERT_TRUE(back.Parse(data.Serialize()));
    // Equal text also shows that key order and spelling survive, which the lookups below cannot
    // tell because they ignore case.
    EXPECT_EQ(back.Serialize(), data.Serialize());
    EXPECT_EQ(Bytes(back.FindValue("SOFTWARE\\Maker\\App\\Settings", "plain")), std::string("text\0", 5));
    EXPECT_EQ(Bytes(back.FindValue("SOFTWARE\\Maker\\App\\Settings", "odd \"name\" 100%=[x]")), "no NUL");
    EXPECT_EQ(Bytes(back.FindValue("SOFTWARE\\Maker\\App\\We[ir]d %key", "lines")), "a\r\nb\t\"c\" é");
    EXPECT_EQ(Bytes(back.FindValue("SOFTWARE\\Maker\\App", "count")), std::string("\x2a\x00\x00\x80", 4));
    EXPECT_EQ(back.FindValue("SOFTWARE\\Maker\\App", "count")->type, ERegistryType::Dword);
    EXPECT_EQ(Bytes(back.FindValue("SOFTWARE\\Maker\\App", "blob")), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(Bytes(back.FindValue("SOFTWARE\\Maker\\App", "empty")), "");
    EXPECT_EQ(Bytes(back.FindValue("", "at root")), "r");
}

TEST(RegistryData, KeysAndNamesIgnoreCaseAndKeepTheirSpelling)
{
    CRegistryData data;
    data.SetValue("Software\\Maker\\App\\", "Left", Value(ERegistryType::String, "1"));
    // Addresses the same key and value in other casing: the value must become "2" while the
    // spelling of the first call stays, as the serialized text below shows.
    data.SetValue("SOFTWARE\\maker\\APP", "LEFT", Value(ERegistryType::String, "2"));
    EXPECT_EQ(Bytes(data.FindValue("\\software\\MAKER\\app", "left")), "2");
    EXPECT_NE(data.Serialize().find("[Software\\Maker\\App]\n\"Left\"=sz:\"2\""), std::string::npos);
}

TEST(RegistryData, KeyWithSubKeysIsNotDeleted)
{
    CRegistryData data;
    // One call makes three keys, "A", "A\B" and "A\B\C", which the deletions then remove from the
    // bottom up.
    data.SetValue("A\\B\\C", "v", Value(ERegistryType::String, "x"));
    EXPECT_TRUE(data.KeyExists("a\\b"));
    EXPECT_TRUE(data.HasSubKeys("A"));
    EXPECT_FALSE(data.DeleteKey("A\\B"));
    // The root and a missing key are refused for different reasons but give the same answer.
    EXPECT_FALSE(data.DeleteKey(""));
    EXPECT_FALSE(data.DeleteKey("A\\X"));
    EXPECT_TRUE(data.DeleteKey("A\\B\\C"));
    EXPECT_FALSE(data.KeyExists("A\\B\\C"));
    EXPECT_TRUE(data.KeyExists("A\\B")); // made together with its sub-key, stays
    EXPECT_TRUE(data.DeleteKey("A\\B"));
    // The key is gone by now, so this covers deleting a value from a missing key.
    EXPECT_FALSE(data.DeleteValue("A\\B", "v"));
}

TEST(RegistryData, MalformedTextIsRefusedAndLeavesTheContent)
{
    CRegistryData data;
    data.SetValue("K", "v", Value(ERegistryType::String, "keep"));
    // Each text has one defect: a value before any key, a dword with three digits, a digit that is
    // not hex, a broken escape, an unknown type, an unquoted name and an unclosed key line.
    for (const char* text : {"\"v\"=sz:\"outside a key\"\n", "[K]\n\"v\"=dword:123\n", "[K]\n\"v\"=hex:0g\n",
                             "[K]\n\"v\"=sz:\"bad %zz\"\n", "[K]\n\"v\"=other:1\n", "[K]\nv=sz:\"x\"\n", "[K\n"}) {
        EXPECT_FALSE(data.Parse(text)) << text;
        // Several of these texts open key K before they fail, so a parser working directly on the
        // object could already have damaged it.
        EXPECT_EQ(Bytes(data.FindValue("K", "v")), "keep") << text;
    }
}

TEST(RegistryStore, ChangesAreStoredPrivatelyAndReadBack)
{
    Testing::CTempFolder temp;
    CRegistryStore store(temp / "scope", true);
    CRegistryData data;
    EXPECT_TRUE(store.Read(data)); // no file yet: an empty scope
    EXPECT_FALSE(data.HasSubKeys(""));

    ASSERT_TRUE(store.Update([](CRegistryData& d) {
        d.SetValue("K", "v", Value(ERegistryType::String, "one"));
        return true;
    }));
    // The function changes its copy before it declines, so the next read proves that the copy was
    // dropped and not saved.
    EXPECT_FALSE(store.Update([](CRegistryData& d) {
        d.SetValue("K", "v", Value(ERegistryType::String, "declined"));
        return false;
    }));
    ASSERT_TRUE(store.Read(data));
    EXPECT_EQ(Bytes(data.FindValue("K", "v")), "one");

    struct stat st{};
    ASSERT_EQ(::stat(store.File().c_str(), &st), 0);
    // The mask removes the file type bits, leaving the permissions: owner read and write here, and
    // owner access alone for the folder below.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(store.Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Only the store and its lock file: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.Folder()), {}), 2);
}

TEST(RegistryStore, UnparsableFileIsNeverReplaced)
{
    Testing::CTempFolder temp;
    CRegistryStore store(temp.Path(), true);
    // The second line does not start with a quote, which is enough for the parser to refuse the
    // whole file.
    std::ofstream(store.File()) << "[K]\nhand edited and broken\n";
    CRegistryData data;
    EXPECT_FALSE(store.Read(data));
    // The function would accept, so the false result has to come from the failed read before it.
    EXPECT_FALSE(store.Update([](CRegistryData&) { return true; }));
    EXPECT_EQ(FileText(store.File()), "[K]\nhand edited and broken\n");
}

TEST(RegistryStore, ReadOnlyScopeRefusesChangesWithoutTouchingItsFolder)
{
    Testing::CTempFolder temp;
    CRegistryStore store(temp / "machine", false);
    EXPECT_FALSE(store.Update([](CRegistryData&) { return true; }));
    // Update has to test for read-only before it prepares the folder, or the folder would exist
    // here.
    EXPECT_FALSE(std::filesystem::exists(temp / "machine"));
}

// Six threads write 20 values each under distinct names such as "3-7", so 120 must be present at
// the end. If two updates read the same old file, the later rename would drop the other's value.
TEST(RegistryStore, ConcurrentWritersLoseNoChange)
{
    Testing::CTempFolder temp;
    constexpr int kThreads = 6, kWrites = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&temp, t] {
            // Each thread has its own store, and each Update opens the lock file anew; flock
            // excludes separate opens even within one process.
            CRegistryStore store(temp.Path(), true);
            for (int i = 0; i < kWrites; ++i) {
                store.Update([&](CRegistryData& d) {
                    d.SetValue("K", std::to_string(t) + "-" + std::to_string(i), Value(ERegistryType::String, "x"));
                    return true;
                });
            }
        });
    }
    for (auto& th : threads) th.join();
    CRegistryData data;
    // A read-only store can still read, so the check itself cannot alter the file.
    ASSERT_TRUE(CRegistryStore(temp.Path(), false).Read(data));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_NE(data.FindValue("K", std::to_string(t) + "-" + std::to_string(i)), nullptr);
}

// Both variables must be set before this runs, because getenv's result goes straight into a path.
// The machine one must also be absolute, or the default folder is returned.
TEST(RegistryStore, ScopeFoldersFollowTheirEnvironmentVariables)
{
    EXPECT_EQ(UserRegistryFolder(), std::filesystem::path(std::getenv("QUILVANT_CONFIG_HOME")));
    EXPECT_EQ(MachineRegistryFolder(), std::filesystem::path(std::getenv("QUILVANT_MACHINE_CONFIG")));
}
