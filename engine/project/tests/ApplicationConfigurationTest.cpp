/*
 * Checks how the application configuration and the film type settings take values from a settings
 * store, limit them and write them back. The configuration tests prepare an isolated store and
 * then construct a configuration, since that is when stored values are read. They compare its
 * getters, the store itself and process-wide state such as the current messages and the scratch
 * disks in use.
 */
#include "ApplicationTestSupport.h"

#include "engine/project/ApplicationConfiguration.h"
#include "engine/project/lens/FilmTypeSettings.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/xdg/XdgFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vantor;
using namespace AppTest;

namespace {

class ApplicationConfigurationTest : public ::testing::Test {
protected:
    // Constructing a configuration also sets the scratch disks in use, which outlive the test's
    // own objects; they are set to an empty list so that one test's disks do not reach the next.
    void TearDown() override { Vantor::SetScratchDisks({}); }

    // 12345 is the fallback returned when the entry is missing, so a test that reads it back knows
    // that nothing was written.
    uint32_t StoredInt(const char* section, const char* name) { return s.store.ReadInt(kConfigCurrentUser, section, name, 12345); }

    CIsolatedSettings s;
};

TEST_F(ApplicationConfigurationTest, AnEmptyStoreGivesTheDefaults)
{
    CApplicationConfiguration config(s.store, s.languages);
    EXPECT_EQ(config.GetMaximumImageWidth(), 100000);
    EXPECT_EQ(config.GetMaximumImageHeight(), 100000);
    EXPECT_EQ(config.GetMaximumPixelCount(), 10000000000ull);
    EXPECT_EQ(config.GetMinimumImageBufferMB(), 307u);
    EXPECT_EQ(config.GetImageBufferPercentage(), config.GetDefaultImageBufferPercentage());
    EXPECT_EQ(config.GetSaveComments(), -1);
    EXPECT_TRUE(config.AreBitmapChecksumsEnabled());
    EXPECT_EQ(config.GetSharpeningStrength(), 400);
    EXPECT_FALSE(config.GetForcedSharpening());
    EXPECT_EQ(config.GetProjectDirectory(), ".");
    EXPECT_EQ(config.GetImageDirectory(), ".");
    ASSERT_EQ(config.GetScratchDisks().size(), 1u);
    EXPECT_EQ(config.GetScratchDisks()[0].folderPath, GetDefaultScratchDisk().folderPath);

    // The trailing slash is part of the expected value: the stock lens code appends file names to
    // these folders without adding a separator.
    const std::string data = Platform::UserDataFolder().string() + "/";
    EXPECT_EQ(config.GetDataFolder(), data);
    EXPECT_EQ(config.GetPanoramaLensFolder(), data + "Panorama Lens Definitions/");
    EXPECT_EQ(config.GetMosaicLensFolder(), data + "Mosaic Lens Definitions/");
    EXPECT_EQ(config.GetTemplatesFolder(), data + "Templates/");
    EXPECT_EQ(config.GetSamplesFolder(), data + "Samples/");
    EXPECT_EQ(config.GetProgramFolder(), CPathName(GetExecutablePath()).GetFolder());
    EXPECT_EQ(config.GetMessageText(), CMessageText(kMessageProgramDescription).GetString());
    EXPECT_FALSE(fs::exists(s.temp / "user")) << "construction writes nothing";
}

TEST_F(ApplicationConfigurationTest, StoredValuesAreReadAndThePercentageKeptWithinItsRange)
{
    // Percentages out of range are pulled to the nearer end when read: 5 becomes 10 and 250
    // becomes 100, while 10, 64 and 100 stay.
    const struct { int32_t stored; uint32_t used; } cases[] = {{5, 10}, {10, 10}, {64, 64}, {100, 100}, {250, 100}};
    for (const auto& c : cases) {
        s.store.WriteInt(kConfigCurrentUser, kOptionsKey, "RamUsedForImageBuffer", c.stored);
        s.store.WriteInt(kConfigCurrentUser, kOptionsKey, "SaveComments", 2);
        s.store.WriteInt(kConfigCurrentUser, kDebugKey, "DisableBitmapChecksums", 1);
        s.store.WriteString(kConfigCurrentUser, kFolderSelectionKey, "ProjectDirectory", "/photos/projects");
        CApplicationConfiguration config(s.store, s.languages);
        EXPECT_EQ(config.GetImageBufferPercentage(), c.used) << c.stored;
        EXPECT_EQ(config.GetSaveComments(), 2);
        EXPECT_FALSE(config.AreBitmapChecksumsEnabled());
        EXPECT_EQ(config.GetProjectDirectory(), "/photos/projects");
        // The loaded project directory is not carried over to the image directory, which has no
        // entry of its own and so keeps its default; the link between the two acts when a
        // directory is set.
        EXPECT_EQ(config.GetImageDirectory(), ".");
    }
}

TEST_F(ApplicationConfigurationTest, ImageBufferSizesFollowMemoryAndAddressSpace)
{
    // The smaller of the two sizes decides: 512 with 2048 and 2048 with 512 both give 78. The rows
    // run from 50, expected for 100 and 112 MB, to 80, expected for 16384 MB.
    const struct { uint32_t physical, address; uint32_t percentage; } defaults[] = {
        {512, 2048, 78}, {100, 2048, 50}, {112, 4096, 50}, {16384, 1u << 27, 80}, {2048, 512, 78},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(CApplicationConfiguration::DefaultImageBufferPercentage(d.physical, d.address), d.percentage)
            << d.physical << " MB, " << d.address << " MB";

    // In the first row 80 percent of 4096 would be about 3277, but the address space leaves only
    // 2048 - 800 = 1248. With 1u << 27 the address space is far larger than the memory, so the
    // percentage alone decides: 50 percent of 999 is 499.5, which becomes 500.
    const struct { uint32_t physical, address, percentage, budget; } budgets[] = {
        {4096, 2048, 80, 1248},          // the address space less the reserve, not 1638
        {1000, 1u << 27, 50, 500},
        {1000, 1u << 27, 5, 100},        // at least 10 percent
        {1000, 1u << 27, 250, 1000},     // at most all of it
        {999, 1u << 27, 50, 500},        // rounded
        {4096, 700, 80, 0},              // no room beside the reserve
        {4000000, 1u << 27, 100, 4000000}, // no overflow
    };
    for (const auto& b : budgets)
        EXPECT_EQ(CApplicationConfiguration::ImageBufferMB(b.physical, b.address, b.percentage), b.budget)
            << b.physical << " MB, " << b.address << " MB, " << b.percentage << "%";

    CApplicationConfiguration config(s.store, s.languages);
    // The expected value is computed from the same platform figures, so the test does not depend
    // on the memory of the machine.
    EXPECT_EQ(config.GetImageBufferMB(),
              CApplicationConfiguration::ImageBufferMB(Platform::GetTotalPhysicalMemoryMB(),
                                                       Platform::GetTotalVirtualMemoryMB(),
                                                       config.GetImageBufferPercentage()));
}

TEST_F(ApplicationConfigurationTest, SettersWriteOnlyWhatChanged)
{
    CApplicationConfiguration config(s.store, s.languages);
    // Both values equal what the configuration already holds, -1 being the default of
    // SaveComments, so the store must stay without these entries.
    config.SetImageBufferPercentage(config.GetImageBufferPercentage());
    config.SetSaveComments(-1);
    EXPECT_EQ(StoredInt(kOptionsKey, "RamUsedForImageBuffer"), 12345u);
    EXPECT_EQ(StoredInt(kOptionsKey, "SaveComments"), 12345u);

    config.SetImageBufferPercentage(42);
    config.SetSaveComments(1);
    EXPECT_EQ(StoredInt(kOptionsKey, "RamUsedForImageBuffer"), 42u);
    EXPECT_EQ(StoredInt(kOptionsKey, "SaveComments"), 1u);
    EXPECT_EQ(CApplicationConfiguration(s.store, s.languages).GetImageBufferPercentage(), 42u);
}

TEST_F(ApplicationConfigurationTest, LinkedDirectoriesFollowUntilOneIsSetOnItsOwn)
{
    CApplicationConfiguration config(s.store, s.languages);
    config.SetProjectDirectory("/p");
    EXPECT_EQ(config.GetImageDirectory(), "/p") << "follows in memory";
    EXPECT_EQ(s.store.ReadString(kConfigCurrentUser, kFolderSelectionKey, "ImageDirectory", "none"), "none")
        << "without being written";
    config.SetImageDirectory("/i");
    EXPECT_EQ(config.GetProjectDirectory(), "/p") << "the project directory no longer follows";
    config.SetProjectDirectory("/q");
    EXPECT_EQ(config.GetImageDirectory(), "/i");

    config.ResetDirectories();
    EXPECT_EQ(config.GetProjectDirectory(), config.GetSamplesFolder());
    EXPECT_EQ(config.GetImageDirectory(), config.GetSamplesFolder());
    // The link works in both directions: here the image directory is set and the project directory
    // follows.
    config.SetImageDirectory("/j");
    EXPECT_EQ(config.GetProjectDirectory(), "/j") << "linked again";
}

TEST_F(ApplicationConfigurationTest, TheLanguageFileChoosesAmongTheInstalledLanguages)
{
    std::vector<std::string> installed;
    s.languages.GetInstalledLanguages(installed, kLanguagePrefix, true);
    ASSERT_EQ(installed.size(), 2u);

    // White space around the code is dropped, and a code that is not installed falls back to the
    // first one listed. The expected value is installed[0] rather than a fixed code because the
    // test does not assume an order.
    const struct { const char* file; std::string code; } cases[] = {
        {"fra", "fra"}, {"fra\n", "fra"}, {" enu \r\n", "enu"}, {"deu", installed[0]}, {"", installed[0]},
    };
    for (const auto& c : cases) {
        s.store.WriteString(kConfigLanguageFile, "", "", c.file);
        CApplicationConfiguration config(s.store, s.languages);
        EXPECT_EQ(config.GetLanguageCode(), c.code) << c.file;
        // LoadMessage takes no configuration, so it shows which resources the constructor made
        // current for the whole process.
        std::string text;
        LoadMessage(text, 10109);
        EXPECT_EQ(text, c.code + " text") << "the chosen language's resources are current";
    }

    CApplicationConfiguration config(s.store, s.languages);
    std::vector<std::string> changes;
    config.SetLanguageChangedFunction([&](const std::shared_ptr<const CResourceModule>&) { changes.push_back("changed"); });
    const std::string before = config.GetLanguageCode();
    EXPECT_FALSE(config.SetLanguage("../enu"));
    EXPECT_FALSE(config.SetLanguage("ita"));
    EXPECT_EQ(config.GetLanguageCode(), before) << "kept only when loaded";
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(config.SetLanguage("fra"));
    EXPECT_EQ(config.GetLanguageCode(), "fra");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ApplicationConfigurationTest, WithoutLanguageResourcesTheCodeStaysEnu)
{
    CLanguageLibraries none(s.temp / "no-languages");
    s.store.WriteString(kConfigLanguageFile, "", "", "fra");
    // Capturing has to start before the construction, because the constructor itself reports the
    // failure.
    testing::internal::CaptureStderr();
    CApplicationConfiguration config(s.store, none);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.GetLanguageCode(), "enu");
    EXPECT_NE(shown.find("Cannot load language DLL"), std::string::npos);
}

TEST_F(ApplicationConfigurationTest, ScratchDisksAreStoredWithTheDefaultAsStar)
{
    const std::string defaultFolder = GetDefaultScratchDisk().folderPath;
    s.store.WriteStringList(kConfigCurrentUser, kOptionsKey, "ScratchDisks", kConfigPlain, {"/no/such/disk", "*"});
    CApplicationConfiguration config(s.store, s.languages);
    ASSERT_EQ(config.GetScratchDisks().size(), 1u) << "unknown disks are skipped";
    EXPECT_EQ(config.GetScratchDisks()[0].folderPath, defaultFolder);
    EXPECT_EQ(Vantor::GetScratchDisks(), config.GetScratchDisks()) << "made the disks in use";

    // SetScratchDisks takes "/mnt/big" without the filtering done on loading. The list reaches the
    // store and the getter at once, while the disks in use remain those set by the constructor.
    const std::vector<CScratchDisk> chosen{CScratchDisk{"/mnt/big", "", false}, GetDefaultScratchDisk()};
    config.SetScratchDisks(chosen);
    std::vector<std::string> stored;
    ASSERT_TRUE(s.store.ReadStringList(kConfigCurrentUser, kOptionsKey, "ScratchDisks", kConfigPlain, stored));
    EXPECT_EQ(stored, (std::vector<std::string>{"/mnt/big", "*"}));
    EXPECT_EQ(config.GetScratchDisks(), chosen);
    EXPECT_EQ(Vantor::GetScratchDisks().size(), 1u) << "the disks in use change at the next start";

    // An empty list removes the entry rather than storing an empty one, so reading it reports
    // failure.
    config.SetScratchDisks({});
    EXPECT_FALSE(s.store.ReadStringList(kConfigCurrentUser, kOptionsKey, "ScratchDisks", kConfigPlain, stored));
}

TEST(FilmTypeSettings, SizesKeepFiveDecimalsAndTypesTheirDefault)
{
    CIsolatedSettings s;
    FilmTypeSettings film(s.store);
    EXPECT_EQ(film.GetFilmType(4), 4);
    EXPECT_EQ(film.GetCustomFilmWidth(), 0.0);
    film.SetFilmType(7);
    EXPECT_EQ(film.GetFilmType(4), 7);

    // Decimals beyond the fifth are cut off, not rounded: 24.123456 becomes 24.12345, where
    // rounding would give 24.12346.
    film.SetCustomFilmWidth(24.123456);
    film.SetCustomFilmHeight(-3.5);
    EXPECT_DOUBLE_EQ(film.GetCustomFilmWidth(), 24.12345);
    EXPECT_DOUBLE_EQ(film.GetCustomFilmHeight(), -3.5);
    film.SetCustomFilmWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(film.GetCustomFilmWidth(), 24.12345) << "not a number is ignored";
    // Sizes are limited to the largest int32_t count of hundred-thousandths, 2147483647 / 100000 =
    // 21474.83647, so a huge value saturates.
    film.SetCustomFilmWidth(1e300);
    EXPECT_DOUBLE_EQ(film.GetCustomFilmWidth(), std::numeric_limits<int32_t>::max() / 100000.0);
}

} // namespace
