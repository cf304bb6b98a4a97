#include "engine/bitmapio/LineLayout.h"
#include "engine/bitmapio/SampleCodePixelKind.h"

#include <gtest/gtest.h>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

TEST(LineLayout, ChosenFromBitsChannelsOrderAndAlpha)
{
    struct SCase {
        int32_t bits, channels;
        bool fileOrder, alpha, alphaFirst;
        int32_t layout;
    };
    const SCase cases[] = {
        {1, 1, true, false, false, kLayoutBitsHighFirst},
        {1, 1, false, false, false, kLayoutBitsLowFirst},
        {1, 3, true, false, false, kLayoutUnsupported},
        {8, 1, true, false, false, kLayoutPalette8},
        {8, 1, false, true, false, kLayoutGreyAlpha8},
        {8, 1, false, true, true, kLayoutMaskGrey8},
        {8, 3, true, true, false, kLayoutRGBA8},
        {8, 3, true, false, false, kLayoutRGB8},
        {8, 3, false, true, false, kLayoutBGRA8},
        {8, 3, false, false, false, kLayoutBGR8},
        {16, 1, true, true, false, kLayoutGreyAlpha16},
        {16, 1, true, false, false, kLayoutGrey16},
        {16, 3, true, true, false, kLayoutRGBA16},
        {16, 3, true, false, false, kLayoutRGB16},
        {16, 3, false, false, false, kLayoutUnsupported},
        {16, 2, true, false, false, kLayoutUnsupported},
        {4, 1, true, false, false, kLayoutUnsupported},
        {32, 3, true, false, false, kLayoutUnsupported},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(GetLineLayout(c.bits, c.channels, c.fileOrder, c.alpha, c.alphaFirst), c.layout)
            << c.bits << " bits, " << c.channels << " channels, order " << c.fileOrder << ", alpha " << c.alpha
            << ", first " << c.alphaFirst;
}

TEST(LineLayout, KindsReadAndWrittenByEachLayout)
{
    const PixelKind read[] = {0, 4, 4, 3, 3, 2, 2, 1, 1, 2, 2, 1, 1, 1};
    const PixelKind written[] = {0, 4, 4, 3, 3, 2, 2, 1, 1, 2, 0, 0, 0, 1};
    const int32_t bits[] = {0, 64, 48, 32, 16, 32, 24, 16, 8, 32, 24, 16, 1, 1};
    for (int32_t layout = 0; layout <= 13; ++layout) {
        EXPECT_EQ(GetReadPixelKind(layout), read[layout]) << layout;
        EXPECT_EQ(GetWritePixelKind(layout), written[layout]) << layout;
        EXPECT_EQ(GetLayoutBitsPerPixel(layout), bits[layout]) << layout;
    }
    EXPECT_TRUE(CanReadLayoutInto(kLayoutRGBA8, kPixelGrey8));
    EXPECT_FALSE(CanReadLayoutInto(kLayoutRGB8, kPixelGrey8));
    EXPECT_FALSE(CanReadLayoutInto(kLayoutUnsupported, 0));
    EXPECT_EQ(GetReadPixelKind(14), 0);
    EXPECT_EQ(GetWritePixelKind(-1), 0);
}

TEST(SampleCodePixelKind, GreyAndColourKindsPerSampleCode)
{
    EXPECT_EQ(GetPixelKindForSampleCode(1, 1), kPixelGrey8);
    EXPECT_EQ(GetPixelKindForSampleCode(1, 3), kPixelRGBA8);
    EXPECT_EQ(GetPixelKindForSampleCode(3, 1), kPixelGrey16);
    EXPECT_EQ(GetPixelKindForSampleCode(3, 2), kPixelRGBA16);
    EXPECT_EQ(GetPixelKindForSampleCode(2, 1), kPixelGreyFloat8);
    EXPECT_EQ(GetPixelKindForSampleCode(2, 3), kPixelRGBAFloat8);
    EXPECT_EQ(GetPixelKindForSampleCode(4, 1), kPixelGreyFloat16);
    EXPECT_EQ(GetPixelKindForSampleCode(4, 3), kPixelRGBAFloat16);
    EXPECT_EQ(GetPixelKindForSampleCode(0, 1), 0);
    EXPECT_EQ(GetPixelKindForSampleCode(1, 0), 0);
    EXPECT_EQ(GetPixelKindForSampleCode(5, 1), 0);
}
