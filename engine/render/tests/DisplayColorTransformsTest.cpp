/*
 * Checks how transforms from an image's colour profile to a display's are made, cached and
 * applied. The tests build small ICC profiles in memory, ask a cache for a transform and then look
 * the entry up by the two profile descriptions, the display's with "_bw" added for grey images.
 * Converted pixels are compared with what Little CMS computes directly from the same profiles. The
 * screen test works on process-wide state (an environment variable, the user's settings and the
 * global cache), so it clears its setting before and after.
 */
#include "engine/render/DisplayColorTransforms.h"

#include "engine/foundation/Configuration.h"
#include "testing/IccProfiles.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

using namespace Vantor;
using Platform::EColorPixelFormat;

namespace {

// The descriptions double as cache keys, so they must stay distinct and match the strings passed
// to Find. The number is the gamma of the profile and a final true makes it grey.
const std::vector<uint8_t> kDisplay = Testing::MakeIccProfile("Linear Display", 1.0);
const std::vector<uint8_t> kCamera = Testing::MakeIccProfile("Camera RGB", 1.8);
const std::vector<uint8_t> kGreyScan = Testing::MakeIccProfile("Grey Scan", 2.2, true);

CDeviceColorProfile Display()
{
    // An empty file name with the bytes given directly keeps tests that use this free of files.
    return {"", kDisplay};
}

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What Little CMS itself makes of 8-bit pixels between two profiles (the source in memory order
// of the format; the result as red, green, blue).
std::vector<uint8_t> LittleCmsSays(cmsHPROFILE source, cmsUInt32Number format, const std::vector<uint8_t>& display,
                                   const void* pixels, cmsUInt32Number count)
{
    cmsHPROFILE destination = cmsOpenProfileFromMem(display.data(), cmsUInt32Number(display.size()));
    cmsHTRANSFORM t = cmsCreateTransform(source, format, destination, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    std::vector<uint8_t> rgb(count * 3);
    // The count is in pixels, not bytes; the result takes three bytes for each.
    cmsDoTransform(t, pixels, rgb.data(), count);
    cmsDeleteTransform(t);
    cmsCloseProfile(destination);
    // The source is closed here too, so a caller passes a freshly opened profile and must not use
    // it afterwards.
    cmsCloseProfile(source);
    return rgb;
}

// Pixel 1, for example, has its red in bgrx[6] and in rgb[3]. The fourth byte of a pixel is not
// compared, so tests that care about alpha check it themselves.
void ExpectSameColours(const std::vector<uint8_t>& bgrx, const std::vector<uint8_t>& rgb)
{
    // A failed ASSERT leaves this function before the loop can index past the shorter buffer, but
    // the calling test goes on.
    ASSERT_EQ(bgrx.size() / 4, rgb.size() / 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        EXPECT_EQ(bgrx[4 * i + 2], rgb[3 * i]) << "red of pixel " << i;
        EXPECT_EQ(bgrx[4 * i + 1], rgb[3 * i + 1]) << "green of pixel " << i;
        EXPECT_EQ(bgrx[4 * i], rgb[3 * i + 2]) << "blue of pixel " << i;
    }
}

// Restores an environment variable when it ends.
class CEnvironmentOverride {
public:
    CEnvironmentOverride(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied because the pointer from getenv may become invalid once the
        // variable is changed.
        if (const char* old = std::getenv(name)) m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~CEnvironmentOverride() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    // Empty when the variable was not set, which differs from a variable set to an empty string:
    // the first is unset again, the second restored.
    std::optional<std::string> m_old;
};

} // namespace

TEST(DisplayColorTransforms, ImagesWithTheSameEmbeddedProfileShareOneTransform)
{
    CColorTransformCache cache;
    // A separate buffer with equal bytes, so the shared transform cannot come from comparing
    // addresses.
    const std::vector<uint8_t> sameAgain = kCamera; // another image's copy of the profile
    const CSmartPtr<CColorTransform> first = cache.GetForDevice(false, std::span(kCamera), Display());
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.GetForDevice(false, std::span(sameAgain), Display()).Get(), first.Get());
    EXPECT_EQ(cache.GetSize(), 1u);
    EXPECT_TRUE(cache.Find("Camera RGB", "Linear Display"));
}

TEST(DisplayColorTransforms, GreyAndColourImagesWithoutProfilesUseTheirOwnKeys)
{
    CColorTransformCache cache;
    EXPECT_TRUE(cache.GetForDevice(false, std::nullopt, Display()));
    EXPECT_FALSE(cache.GetForDevice(true, std::nullopt, Display())) << "a grey image is not taken for sRGB";
    EXPECT_EQ(cache.GetSize(), 2u);
    CSmartPtr<CColorTransform> cached;
    EXPECT_TRUE(cache.Find("", "Linear Display", &cached));
    EXPECT_TRUE(cached);
    // Find returns whether an entry exists, not whether it holds a transform. The pointer still
    // holds the colour transform from the lookup before, so the null below also shows that Find
    // overwrites it.
    EXPECT_TRUE(cache.Find("", "Linear Display_bw", &cached));
    EXPECT_FALSE(cached) << "the failed creation is cached as null";
}

TEST(DisplayColorTransforms, NoConversionWhenBothSidesHaveTheSameDescription)
{
    CColorTransformCache cache;
    const CDeviceColorProfile none;
    EXPECT_FALSE(cache.GetForDevice(false, std::nullopt, none)) << "neither side has a profile";
    const auto displayAsImage = kDisplay;
    EXPECT_FALSE(cache.GetForDevice(false, std::span(displayAsImage), Display())) << "already in the display's space";
    // Unlike a failed creation, a conversion that is not needed leaves no entry behind.
    EXPECT_EQ(cache.GetSize(), 0u);

    // A grey image in the display's own profile still differs by the "_bw" of its key.
    const auto greyDisplay = Testing::MakeIccProfile("Linear Display", 1.0, true);
    EXPECT_TRUE(cache.GetForDevice(true, std::span(greyDisplay), Display()));
    EXPECT_TRUE(cache.Find("Linear Display", "Linear Display_bw"));
}

TEST(DisplayColorTransforms, WithoutADeviceProfileTheNullResultIsCached)
{
    CColorTransformCache cache;
    Testing::CTempFolder temp;
    const CDeviceColorProfile missing{(temp / "gone.icc").string(), {}};
    // The file does not exist and there are no bytes, so the display's description is empty and
    // the entry goes under "".
    EXPECT_FALSE(cache.GetForDevice(false, std::span(kCamera), missing));
    CSmartPtr<CColorTransform> cached;
    EXPECT_TRUE(cache.Find("Camera RGB", "", &cached));
    EXPECT_FALSE(cached);
}

TEST(DisplayColorTransforms, ProfilesThatCannotBeJoinedGiveNoTransform)
{
    CColorTransformCache cache;
    EXPECT_FALSE(cache.GetForDevice(false, std::span(kGreyScan), Display())) << "grey profile, colour image";
    EXPECT_FALSE(cache.GetForDevice(true, std::span(kCamera), Display())) << "colour profile, grey image";
    // Both refusals leave an entry, so the same mismatch is answered from the cache the next time.
    EXPECT_TRUE(cache.Find("Grey Scan", "Linear Display"));
    EXPECT_TRUE(cache.Find("Camera RGB", "Linear Display_bw"));
}

TEST(DisplayColorTransforms, SRGBPixelsChangeAsLittleCmsSays)
{
    CColorTransformCache cache;
    Testing::CTempFolder temp;
    WriteFile(temp / "display.icc", kDisplay);
    // Here the display profile is read from its file; the other pixel test hands over the bytes.
    const CSmartPtr<CColorTransform> t = cache.GetForDevice(false, std::nullopt, {(temp / "display.icc").string(), {}});
    ASSERT_TRUE(t);

    // Blue, green, red, alpha.
    const std::vector<uint8_t> bgra = {128, 128, 128, 255, 0, 0, 255, 7, 200, 100, 50, 0, 255, 255, 255, 128};
    std::vector<uint8_t> out(bgra.size(), 0);
    // Two by two pixels of four bytes: the stride is 8.
    ASSERT_TRUE(t->TranslateBitmapBits(EColorPixelFormat::Bgrx8, bgra.data(), 2, 2, 8, out.data()));
    ExpectSameColours(out, LittleCmsSays(cmsCreate_sRGBProfile(), TYPE_BGRA_8, kDisplay, bgra.data(), 4));
    // sRGB mid-grey is 21.6 % of full light: 55 on a linear display.
    EXPECT_NEAR(out[0], 55, 1);
    EXPECT_NEAR(out[2], 55, 1);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 7) << "alpha goes through";

    // The same colours from 16-bit pixels.
    const std::vector<uint16_t> bgr16 = {0x8080, 0x8080, 0x8080, 0, 0, 0xFFFF, 0xC8C8, 0x6464, 0x3232, 0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<uint8_t> out16(16, 0);
    // Four pixels of three 16-bit samples make a stride of 24. Each sample repeats its 8-bit value
    // in both bytes, and 0x8080 / 0xFFFF equals 128 / 255, so the results may differ from the
    // 8-bit ones by rounding alone.
    ASSERT_TRUE(t->TranslateBitmapBits(EColorPixelFormat::Bgr16, bgr16.data(), 4, 1, 24, out16.data()));
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(out16[4 * i + c], out[4 * i + c], 1) << "pixel " << i;
}

TEST(DisplayColorTransforms, GreyPixelsFromAnEmbeddedGreyProfileChangeAsLittleCmsSays)
{
    CColorTransformCache cache;
    const CSmartPtr<CColorTransform> t = cache.GetForDevice(true, std::span(kGreyScan), Display());
    ASSERT_TRUE(t);
    // Two rows of three pixels with a padded stride.
    const std::array<uint8_t, 8> grey = {0, 128, 255, 99, 64, 192, 32, 99};
    std::vector<uint8_t> out(24, 0);
    // With a stride of 4 the second row starts at byte 4, and the 99s are padding that must not
    // reach the output. The output rows have no padding: 6 pixels of 4 bytes fill the 24.
    ASSERT_TRUE(t->TranslateBitmapBits(EColorPixelFormat::Gray8, grey.data(), 3, 2, 4, out.data()));
    const std::array<uint8_t, 6> packed = {0, 128, 255, 64, 192, 32};
    cmsHPROFILE source = cmsOpenProfileFromMem(kGreyScan.data(), cmsUInt32Number(kGreyScan.size()));
    ExpectSameColours(out, LittleCmsSays(source, TYPE_GRAY_8, kDisplay, packed.data(), 6));
    // Byte 4 is the blue of the second pixel: (128 / 255)^2.2 is about 0.2195, times 255 gives 56.
    EXPECT_NEAR(out[4], 56, 1) << "128 with gamma 2.2 on a linear display";

    // Two four-byte pixels fit the 8 source bytes, so the refusal is about the format and not the
    // size.
    EXPECT_FALSE(t->TranslateBitmapBits(EColorPixelFormat::Bgrx8, grey.data(), 2, 1, 8, out.data()))
        << "colour pixels on a grey transform";
}

TEST(DisplayColorTransforms, TheScreenProfileIsTheSettingsFileOrNone)
{
    // Without DISPLAY no X server is found through the environment, so the profile depends on the
    // setting alone.
    CEnvironmentOverride noDisplay("DISPLAY", nullptr);
    IConfiguration& config = GetConfiguration();
    config.DeleteValue(kConfigCurrentUser, kDisplayProfileSection, kDisplayProfileValue);
    CDeviceColorProfile screen = GetScreenColorProfile();
    EXPECT_EQ(screen.file, "");
    EXPECT_TRUE(screen.bytes.empty());
    EXPECT_FALSE(GetColorTransformForScreen(false, std::span(kCamera)));

    Testing::CTempFolder temp;
    const auto screenProfile = Testing::MakeIccProfile("Settings Screen", 1.0);
    WriteFile(temp / "screen.icc", screenProfile);
    const std::string path = (temp / "screen.icc").string();
    ASSERT_TRUE(config.WriteString(kConfigCurrentUser, kDisplayProfileSection, kDisplayProfileValue, path.c_str()));
    EXPECT_EQ(GetScreenColorProfile().file, path);

    // The screen now has another description and so another key; the null result from before the
    // setting does not stand in the way.
    const CSmartPtr<CColorTransform> t = GetColorTransformForScreen(false, std::span(kCamera));
    EXPECT_TRUE(t);
    EXPECT_EQ(GetColorTransformForScreen(false, std::span(kCamera)).Get(), t.Get());
    EXPECT_TRUE(GetColorTransformCache().Find("Camera RGB", "Settings Screen"));
    // The settings outlive this test, and the temporary file they name does not.
    config.DeleteValue(kConfigCurrentUser, kDisplayProfileSection, kDisplayProfileValue);
}
