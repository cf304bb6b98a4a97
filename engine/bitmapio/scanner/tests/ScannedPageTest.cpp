/*
 * Feeds hand-made frames to CScannedPageBuilder and compares the finished page, or the refusal,
 * with expected values; no scanner is involved. Each page follows the order the builder needs:
 * BeginFrame, Add until the bytes run out, EndFrame, then TakePage. The bitmap size limits are
 * global, so the tests that lower them put the old ones back.
 */
#include "engine/bitmapio/scanner/ScannedPage.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"

#include <gtest/gtest.h>

using namespace Vantor;
using Platform::SScanFrame;

namespace {

// A frame is the last of its page unless told otherwise; three-pass cases pass false for the first
// two.
SScanFrame Frame(int32_t format, int32_t depth, int32_t pixels, int32_t lines, int32_t bytesPerLine, bool last = true)
{
    SScanFrame frame;
    frame.format = format;
    frame.depth = depth;
    frame.pixelsPerLine = pixels;
    frame.lines = lines;
    frame.bytesPerLine = bytesPerLine;
    frame.lastFrame = last;
    return frame;
}

struct SFrameData {
    SScanFrame frame;
    std::vector<uint8_t> bytes;
};

struct SCase {
    const char* name;
    std::vector<SFrameData> frames;
    bool grey;
    int32_t width, height;
    std::vector<uint8_t> pixels;
    int32_t message; // 0: none
};

TEST(ScannedPageTest, FramesBecomeGreyOrRGBRows)
{
    using namespace Platform;
    // In the line art case the 10 pixels are the bits 1010000001; each 1 becomes 0 and each 0
    // becomes 255, and the other six bits of the second byte are padding. In the three-pass case
    // blue {3, 6}, red {1, 4} and green {2, 5} interleave to 1 2 3, 4 5 6.
    const SCase cases[] = {
        {"grey 8 with padding", {{Frame(kFrameGrey, 8, 2, 2, 4), {1, 2, 9, 9, 3, 4, 9, 9}}}, true, 2, 2, {1, 2, 3, 4}, 0},
        {"line art: 1 is black", {{Frame(kFrameGrey, 1, 10, 1, 2), {0b10100000, 0b01000000}}}, true, 10, 1,
         {0, 255, 0, 255, 255, 255, 255, 255, 255, 0}, 0},
        {"RGB 8", {{Frame(kFrameRGB, 8, 2, 1, 6), {1, 2, 3, 4, 5, 6}}}, false, 2, 1, {1, 2, 3, 4, 5, 6}, 0},
        {"three passes in any order",
         {{Frame(kFrameBlue, 8, 2, 1, 2, false), {3, 6}}, {Frame(kFrameRed, 8, 2, 1, 2, false), {1, 4}},
          {Frame(kFrameGreen, 8, 2, 1, 2), {2, 5}}},
         false, 2, 1, {1, 2, 3, 4, 5, 6}, 0},
        {"unknown height: every line", {{Frame(kFrameGrey, 8, 1, -1, 1), {7, 8, 9}}}, true, 1, 3, {7, 8, 9}, 0},
        {"fewer lines than announced", {{Frame(kFrameGrey, 8, 1, 4, 1), {7, 8}}}, true, 1, 2, {7, 8}, 0},
        {"more lines than announced", {{Frame(kFrameGrey, 8, 1, 2, 1), {7, 8, 9}}}, true, 1, 2, {7, 8}, 11203},
        {"unknown height past the limit", {{Frame(kFrameGrey, 8, 1, -1, 1), {1, 2, 3, 4, 5}}}, true, 1, 4,
         {1, 2, 3, 4}, 11204},
    };
    const SBitmapSizeLimits saved = GetBitmapSizeLimits();
    // At most 4 lines: the frame of unknown height with 5 one-byte lines therefore ends after the
    // fourth with 11204.
    SetBitmapSizeLimits({1000, 100, 4});
    for (const SCase& c : cases) {
        CScannedPageBuilder builder;
        CError errors;
        for (const SFrameData& f : c.frames) {
            ASSERT_TRUE(builder.BeginFrame(f.frame, errors)) << c.name;
            // In pieces that cut lines apart.
            for (size_t i = 0; i < f.bytes.size(); i += 3)
                if (!builder.Add(std::span(f.bytes).subspan(i, std::min<size_t>(3, f.bytes.size() - i)), errors)) break;
            builder.EndFrame();
        }
        EXPECT_TRUE(builder.IsPageComplete()) << c.name;
        const SScannedPage page = builder.TakePage();
        EXPECT_EQ(page.grey, c.grey) << c.name;
        EXPECT_FALSE(page.deep) << c.name;
        EXPECT_EQ(page.width, c.width) << c.name;
        EXPECT_EQ(page.height, c.height) << c.name;
        EXPECT_EQ(page.pixels, c.pixels) << c.name;
        EXPECT_EQ(errors.GetErrorCount() ? errors.GetErrorIdAt(0) : 0, c.message) << c.name;
    }
    SetBitmapSizeLimits(saved);
}

TEST(ScannedPageTest, AnnouncedSizesBeyondTheLimitsTakeNoMemory)
{
    using namespace Platform;
    const SBitmapSizeLimits saved = GetBitmapSizeLimits();
    SetBitmapSizeLimits({50, 10, 10});
    // With limits of 50, 10 and 10, a side of 11 gives 10213, while 8 x 8 passes both side limits
    // but its 64 pixels exceed 50 and give 10212. Four 8-bit pixels cannot fit in 3 bytes, and a
    // depth of 12 is refused although 16 is taken.
    const struct { SScanFrame frame; int32_t message; } cases[] = {
        {Frame(kFrameGrey, 8, 11, 1, 11), 10213},
        {Frame(kFrameGrey, 8, 1, 11, 1), 10213},
        {Frame(kFrameRGB, 8, 8, 8, 24), 10212},
        {Frame(kFrameGrey, 8, 4, 1, 3), 11202}, // lines shorter than their pixels
        {Frame(kFrameGrey, 12, 4, 1, 8), 11202},
    };
    for (const auto& c : cases) {
        CScannedPageBuilder builder;
        CError errors;
        EXPECT_FALSE(builder.BeginFrame(c.frame, errors));
        ASSERT_EQ(errors.GetErrorCount(), 1u);
        EXPECT_EQ(errors.GetErrorIdAt(0), c.message);
    }
    SetBitmapSizeLimits(saved);
}

TEST(ScannedPageTest, SixteenBitPagesAreReadWithoutPixels)
{
    using namespace Platform;
    CScannedPageBuilder builder;
    CError errors;
    // Two pixels of three 2-byte samples make 12 bytes a line, so two lines are the 24 bytes added
    // below.
    ASSERT_TRUE(builder.BeginFrame(Frame(kFrameRGB, 16, 2, 2, 12), errors));
    EXPECT_TRUE(builder.Add(std::vector<uint8_t>(24, 1), errors));
    builder.EndFrame();
    const SScannedPage page = builder.TakePage();
    EXPECT_TRUE(page.deep);
    EXPECT_TRUE(page.pixels.empty());
    // The builder only marks the page; the error for a deep page comes from the acquisition.
    EXPECT_FALSE(errors.HasErrors());
}

} // namespace
