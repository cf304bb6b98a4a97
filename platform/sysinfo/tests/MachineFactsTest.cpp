#include "platform/sysinfo/LoadedModules.h"
#include "platform/sysinfo/MachineFacts.h"
#include "platform/sysinfo/Processor.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Platform;

TEST(MachineFacts, PrettyNameOfOsRelease)
{
    EXPECT_EQ(OsReleasePrettyName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME=Plain\n"), "Plain");
    EXPECT_EQ(OsReleasePrettyName("NAME=x\n"), "");
    const SOsVersion version = ReadOsVersion();
    EXPECT_EQ(version.systemName, "Linux");
    EXPECT_FALSE(version.release.empty());
}

TEST(MachineFacts, FamilyModelAndSteppingOfTheSignature)
{
    const struct {
        uint32_t signature;
        uint16_t level, revision;
    } cases[] = {
        {0x000906EA, 6, 0x9E0A},  // family 6 takes the extended model
        {0x00A20F10, 0x19, 0x2100}, // family 15 adds the extended family
        {0x00000F29, 0xF, 0x0209},
        {0x00000543, 5, 0x0403},  // other families keep the base model
    };
    for (const auto& c : cases) {
        const SProcessorFacts facts = ProcessorFactsOfSignature(c.signature);
        EXPECT_EQ(facts.architecture, kArchitectureAmd64);
        EXPECT_EQ(facts.level, c.level) << std::hex << c.signature;
        EXPECT_EQ(facts.revision, c.revision) << std::hex << c.signature;
    }
    EXPECT_GE(GetProcessorFacts().numberOfProcessors, 1u);
    EXPECT_LE(GetProcessorBrandText().size(), 48u);
}

TEST(MachineFacts, MemoryAndDiskFigures)
{
    const SMemoryStatus memory = GetMemoryStatus();
    EXPECT_GT(memory.totalPhysical, 0u);
    EXPECT_LE(memory.availablePhysical, memory.totalPhysical);
    EXPECT_GE(memory.totalPageFile, memory.totalPhysical);
    EXPECT_LE(memory.availablePageFile, memory.totalPageFile);
    EXPECT_LE(memory.memoryLoad, 100u);
    EXPECT_LT(memory.availableVirtual, memory.totalVirtual);

    Testing::CTempFolder folder;
    SDiskSpace space;
    EXPECT_TRUE(GetDiskSpace(folder.Path(), space));
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.freeToCaller, space.free);
    EXPECT_FALSE(GetDiskSpace(folder / "missing", space));
    EXPECT_EQ(space.total, 0u);
}

TEST(MachineFacts, TheProgramComesFirstAmongTheLoadedModules)
{
    const std::vector<SLoadedModule> modules = ListLoadedModules();
    ASSERT_GE(modules.size(), 2u);
    EXPECT_EQ(modules[0].path, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const SLoadedModule& m) {
        return m.path.find("libc.so") != std::string::npos && m.address != 0;
    }));
}
