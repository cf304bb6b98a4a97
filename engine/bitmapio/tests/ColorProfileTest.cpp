#include "engine/bitmapio/ColorProfile.h"

#include "testing/IccProfiles.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Vantor;

namespace {

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

TEST(ColorProfile, DescriptionFromMemoryOrFileOfEitherVersion)
{
    const auto v2 = Testing::MakeIccProfile("Office Monitor");
    const auto v4 = Testing::MakeIccProfile("Studio Monitor", 2.2, false, 4);
    Testing::CTempFolder temp;
    WriteFile(temp / "monitor.icc", v2);

    CColorProfile profile;
    EXPECT_EQ(profile.GetDescription(), "");
    profile.OpenFromImage(std::span(v2));
    EXPECT_EQ(profile.GetDescription(), "Office Monitor");
    profile.OpenFromImage(std::span(v4));
    EXPECT_EQ(profile.GetDescription(), "Studio Monitor");
    profile.OpenFromFile((temp / "monitor.icc").string());
    EXPECT_EQ(profile.GetDescription(), "Office Monitor");

    const std::string path = (temp / "monitor.icc").string();
    EXPECT_TRUE(profile.Open(kColorProfileFile, path.c_str(), path.size() + 1));
    EXPECT_TRUE(profile.Open(kColorProfileMemory, v4.data(), v4.size()));
    EXPECT_EQ(profile.GetDescription(), "Studio Monitor");
}

TEST(ColorProfile, WhatCannotBeOpenedLeavesNoProfile)
{
    const auto good = Testing::MakeIccProfile("Office Monitor");
    const std::vector<uint8_t> garbage(200, 0x41);
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + 100);
    Testing::CTempFolder temp;

    CColorProfile profile;
    for (const auto* bytes : {&garbage, &truncated}) {
        profile.OpenFromImage(std::span(good));
        ASSERT_TRUE(profile.IsOpen());
        profile.OpenFromImage(std::span(*bytes));
        EXPECT_FALSE(profile.IsOpen());
        EXPECT_EQ(profile.GetDescription(), "");
    }

    profile.OpenFromImage(std::span(good));
    profile.OpenFromImage(std::nullopt);
    EXPECT_FALSE(profile.IsOpen());

    profile.OpenFromImage(std::span(good));
    profile.OpenFromFile("");
    EXPECT_FALSE(profile.IsOpen());
    profile.OpenFromFile((temp / "missing.icc").string());
    EXPECT_FALSE(profile.IsOpen());
    EXPECT_FALSE(profile.Open(99, good.data(), good.size()));
}

TEST(ColorProfile, CloseReportsWhetherAProfileWasHeld)
{
    const auto bytes = Testing::MakeIccProfile("Office Monitor");
    CColorProfile profile;
    EXPECT_FALSE(profile.Close());
    profile.OpenFromImage(std::span(bytes));
    EXPECT_TRUE(profile.Close());
    EXPECT_FALSE(profile.IsOpen());
    EXPECT_FALSE(profile.Close());
}

TEST(ColorProfile, SRGBIsRecognisedByTheFirstFourLettersOfTheDescription)
{
    const struct {
        const char* description;
        bool nonSRGB;
    } cases[] = {
        {"sRGB IEC61966-2.1", false},
        {"SRGB", false},
        {"srgb (calibrated)", false},
        {"sRgBanything", false},
        {"sRG", true},
        {" sRGB", true},
        {"Adobe RGB (1998)", true},
        {"", true},
    };
    for (const auto& c : cases) {
        const auto bytes = Testing::MakeIccProfile(c.description);
        EXPECT_EQ(IsNonSRGBColorProfile(std::span(bytes)), c.nonSRGB) << '"' << c.description << '"';
    }
    const auto builtIn = Testing::MakeBuiltInSRGBProfile();
    EXPECT_FALSE(IsNonSRGBColorProfile(std::span(builtIn))) << "version 4 sRGB";
}

TEST(ColorProfile, NoTagIsNotReportedAndAnUnreadableTagIsNotSRGB)
{
    EXPECT_FALSE(IsNonSRGBColorProfile(std::nullopt));
    const std::vector<uint8_t> garbage = {'s', 'R', 'G', 'B', 0, 0, 0, 0};
    EXPECT_TRUE(IsNonSRGBColorProfile(std::span(garbage)));
    EXPECT_TRUE(IsNonSRGBColorProfile(std::span<const uint8_t>()));
}
