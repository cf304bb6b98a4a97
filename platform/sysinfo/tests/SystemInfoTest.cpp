#include "platform/sysinfo/SystemInfo.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace Platform;

TEST(SystemInfo, MemoryAndDiskQueriesGiveSizes)
{
    EXPECT_GT(GetTotalPhysicalMemoryMB(), 0u);
    EXPECT_LE(GetAvailablePhysicalMemoryMB(), GetTotalPhysicalMemoryMB());
    const SMemoryInfo memory = ReadMemoryInfo();
    EXPECT_GT(memory.totalMB, 0u);
    EXPECT_LE(memory.availableMB, memory.totalMB);
    EXPECT_GE(GetFreeMemoryForProcessMB(memory), GetProcessResidentMemoryMB());
    EXPECT_GT(GetTotalVirtualMemoryMB(), 0u);
    EXPECT_GT(GetProcessResidentMemoryMB(), 0u);
    Testing::CTempFolder folder;
    EXPECT_GT(GetFreeDiskSpaceMB(folder.Path()), 0u);
    EXPECT_EQ(GetFreeDiskSpaceMB(folder / "no/such/folder"), 0u);
}

TEST(SystemInfo, FindFilesMatchesPatternSkipsFoldersAndCuts)
{
    Testing::CTempFolder folder;
    for (const char* name : {"zeb3_enu.lang", "zeb3_deu.lang", "other.lang", ".zeb3_hidden.lang"})
        std::ofstream(folder / name) << "x";
    std::filesystem::create_directory(folder / "zeb3_x.lang");

    std::vector<std::string> names;
    FindFiles(names, folder / "zeb3_*.lang", 5);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"zeb3_deu", "zeb3_enu"}));

    FindFiles(names, folder / "zeb3_*.lang", 0, true);
    EXPECT_EQ(names.size(), 3u);

    FindFiles(names, folder / "missing" / "*");
    EXPECT_TRUE(names.empty());
}

TEST(SystemInfo, AddressSpaceRegionOfAStackVariable)
{
    int local = 0;
    CAddressSpaceStatistics stats;
    const uint64_t size = stats.AddRegion(reinterpret_cast<uintptr_t>(&local));
    EXPECT_GT(size, 0u);
    EXPECT_EQ(stats.Bytes(CAddressSpaceStatistics::Committed, CAddressSpaceStatistics::Private), size);
    EXPECT_EQ(stats.BytesInUse(), size);
    EXPECT_EQ(stats.Regions(), 1u);
    EXPECT_EQ(stats.AddRegion(0), 0u);
    stats.Reset();
    EXPECT_EQ(stats.Regions(), 0u);
}

TEST(SystemInfo, AddressSpacePeakCoversTheWholeSpaceAndNeverShrinks)
{
    CAddressSpaceStatistics whole;
    whole.AddAllRegions();
    int local = 0;
    CAddressSpaceStatistics one;
    one.AddRegion(reinterpret_cast<uintptr_t>(&local));
    EXPECT_GT(whole.Regions(), 1u);
    EXPECT_GT(whole.BytesInUse(), one.BytesInUse());

    const CAddressSpaceStatistics first = GetAddressSpaceStatistics();
    EXPECT_GT(first.BytesInUse(), 0u);
    std::vector<char> grown(64u << 20, 1); // a fresh mapping the size of many tiles
    const CAddressSpaceStatistics peak = GetAddressSpaceStatistics();
    EXPECT_GE(peak.BytesInUse(), first.BytesInUse() + grown.size());
    grown = {};
    grown.shrink_to_fit();
    EXPECT_EQ(GetAddressSpaceStatistics().BytesInUse(), peak.BytesInUse());
}

TEST(SystemInfo, FileSystemNamesTellFatApartFromExFat)
{
    struct SCase {
        uint64_t magic;
        const char* name;
        uint64_t maxFileSize;
    };
    for (const SCase& c : {SCase{0x4d44, "FAT", 0xffffffffULL}, SCase{0x2011bab0, "exFAT", INT64_MAX},
                           SCase{0xef53, "ext4", INT64_MAX}, SCase{0x12345678, "0x12345678", INT64_MAX}}) {
        EXPECT_EQ(FileSystemNameOfMagic(c.magic), c.name);
        EXPECT_EQ(GetMaxFileSize(c.name), c.maxFileSize) << c.name;
    }
    Testing::CTempFolder folder;
    EXPECT_FALSE(GetFileSystemName(folder.Path()).empty());
    EXPECT_EQ(GetFileSystemName(folder / "no/such/file"), "");
}
