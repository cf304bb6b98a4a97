/*
 * Checks raw reads from a colour profile, pixel conversion between two profiles and the lookup of
 * the screen's profile. The input profiles are bytes built in memory or come from OpenSRGB, and
 * pixels go from one plain vector to another. The last test changes the process's environment and
 * puts it back before it ends.
 */
#include "platform/colour/ColorManagement.h"
#include "platform/colour/ScreenProfile.h"

#include "testing/IccProfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace Platform;

TEST(ColorManagement, ReadElementCopiesTheRawBytesCutToTheBuffer)
{
    const auto bytes = Testing::MakeIccProfile("Office Monitor");
    const CIccProfile profile = CIccProfile::OpenMemory(bytes);
    ASSERT_TRUE(profile);

    std::vector<uint8_t> element(1000);
    const size_t size = profile.ReadElement(MakeSignature("desc"), element);
    // An ICC text description starts with a four-byte type, four reserved bytes and a four-byte
    // length, so more than 12 bytes means that some text follows.
    ASSERT_GT(size, 12u);
    EXPECT_EQ(std::string(element.begin(), element.begin() + 4), "desc");

    std::vector<uint8_t> small(6);
    EXPECT_EQ(profile.ReadElement(MakeSignature("desc"), small), 6u);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), element.begin()));
    EXPECT_EQ(profile.ReadElement(MakeSignature("none"), element), 0u);
    EXPECT_EQ(CIccProfile().ReadElement(MakeSignature("desc"), element), 0u);
}

TEST(ColorManagement, TranslateRefusesLayoutsAndSizesTheTransformCannotTake)
{
    const auto grey = Testing::MakeIccProfile("Grey", 2.2, true);
    const CIccTransform colour = CIccTransform::Create(CIccProfile::OpenSRGB(), CIccProfile::OpenSRGB(), false);
    const CIccTransform greyToColour = CIccTransform::Create(CIccProfile::OpenMemory(grey), CIccProfile::OpenSRGB(), true);
    ASSERT_TRUE(colour);
    ASSERT_TRUE(greyToColour);
    // The same grey source that was accepted above with true as the last argument is refused with
    // false.
    EXPECT_FALSE(CIccTransform::Create(CIccProfile::OpenMemory(grey), CIccProfile::OpenSRGB(), false));
    EXPECT_FALSE(CIccTransform::Create(CIccProfile(), CIccProfile::OpenSRGB(), false));

    // 64 bytes cover the largest accepted case: two output rows of 16 bytes.
    std::vector<uint8_t> in(64, 100), out(64, 0);
    const struct {
        const char* what;
        // Held by reference, so both transforms must outlive the table.
        const CIccTransform& transform;
        EColorPixelFormat format;
        uint32_t width, height;
        size_t inRow, outRow;
        bool ok;
    } cases[] = {
        {"colour 8-bit", colour, EColorPixelFormat::Bgrx8, 2, 2, 8, 0, true},
        {"colour 16-bit", colour, EColorPixelFormat::Bgr16, 2, 2, 12, 16, true},
        {"grey 8-bit", greyToColour, EColorPixelFormat::Gray8, 4, 2, 4, 16, true},
        {"grey 16-bit", greyToColour, EColorPixelFormat::Gray16, 4, 2, 8, 0, true},
        {"grey pixels, colour transform", colour, EColorPixelFormat::Gray8, 2, 2, 2, 0, false},
        {"colour pixels, grey transform", greyToColour, EColorPixelFormat::Bgr16, 2, 2, 12, 0, false},
        {"input row too short", colour, EColorPixelFormat::Bgr16, 2, 2, 11, 0, false},
        {"output row too short", colour, EColorPixelFormat::Bgrx8, 2, 2, 8, 7, false},
        {"no width", colour, EColorPixelFormat::Bgrx8, 0, 2, 8, 0, false},
        {"no height", colour, EColorPixelFormat::Bgrx8, 2, 0, 8, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.transform.Translate(c.format, in.data(), c.width, c.height, c.inRow, out.data(), c.outRow), c.ok)
            << c.what;
    EXPECT_FALSE(CIccTransform().Translate(EColorPixelFormat::Bgrx8, in.data(), 1, 1, 4, out.data(), 0));
}

TEST(ScreenProfile, NoDisplayMeansNoProfile)
{
    // The value is copied because the pointer from getenv may not survive unsetenv.
    std::optional<std::string> old;
    if (const char* display = std::getenv("DISPLAY")) old = display;
    unsetenv("DISPLAY");
    // Filled beforehand, so the empty check proves that a failed read clears old contents.
    std::vector<uint8_t> profile = {1, 2, 3};
    EXPECT_FALSE(ReadScreenColorProfile(profile));
    EXPECT_TRUE(profile.empty());
    // A variable that was unset at the start stays unset.
    if (old) setenv("DISPLAY", old->c_str(), 1);
}
