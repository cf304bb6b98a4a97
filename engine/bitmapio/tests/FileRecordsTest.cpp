/*
 * Tests the plain records that describe a picture file, a file format and a save request, without
 * going through a registry. The checks concern text cut to fixed fields, what each Reset clears or
 * keeps, the search among stored resolutions, and the mapping from a pixel layout to colour type
 * bits. Only the last test needs real bitmaps, which it creates through a tile memory manager.
 */
#include "FakeLibraries.h"

#include "engine/bitmapio/BitmapIOText.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <gtest/gtest.h>

using namespace BitmapIOTesting;

TEST(FileRecordsTest, TextFieldsAreCutOnCharacterBoundaries)
{
    // Six bytes leave room for five of text and the terminator. CopyCut returns the number of text
    // bytes kept, so "abcdefgh" gives 5.
    char field[6];
    EXPECT_EQ(CopyCut(field, "abc"), 3u);
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(CopyCut(field, "abcdefgh"), 5u);
    EXPECT_STREQ(field, "abcde");
    // The two bytes of the last character would need positions 5 and 6. Keeping only the first
    // would leave invalid UTF-8, so the copy stops at 4 although one byte is still free.
    EXPECT_EQ(CopyCut(field, "abcd\xc3\xa9"), 4u); // "é" would not fit whole
    EXPECT_STREQ(field, "abcd");
    EXPECT_EQ(CopyCut(field, nullptr), 0u);
    EXPECT_STREQ(field, "");

    CBitmapFileInformation information;
    information.SetLibraryName("a library name far too long");
    information.SetFormatName("tif");
    information.SetCompressionName(nullptr);
    // Fifteen characters are kept, the trailing space included.
    EXPECT_STREQ(information.GetLibraryName(), "a library name ");
    EXPECT_TRUE(information.IsFormat("TIF"));
    EXPECT_STREQ(information.GetCompressionName(), "");
}

TEST(FileRecordsTest, InformationResetKeepsFileSizeColourOrderAndMetadata)
{
    CBitmapFileInformation information;
    information.SetFileName("a.tif");
    information.SetLibraryName("TIFF");
    information.width = 10;
    information.height = 20;
    information.colourOrder = 3;
    information.bitsPerPixel = 48;
    information.channelCount = 3;
    information.storedResolutions = {{5, 10}};
    information.horizontalDpi = 300;
    information.grey = information.alpha = information.bottomUp = true;
    information.libraryFormatCode = 7;
    information.metadata.SetStringTag(0x13B, "Artist");
    // Taken before the reset, to show below that the copy keeps its own name and list when the
    // source is cleared.
    const CBitmapFileInformation copy(information);

    information.Reset();
    EXPECT_STREQ(information.GetLibraryName(), "");
    EXPECT_EQ(information.bitsPerPixel, 0);
    EXPECT_EQ(information.channelCount, 0);
    EXPECT_TRUE(information.storedResolutions.empty());
    EXPECT_EQ(information.horizontalDpi, 0);
    EXPECT_FALSE(information.grey || information.alpha || information.bottomUp);
    EXPECT_EQ(information.libraryFormatCode, -1);
    // From here on come the fields that survive a reset: file name, size, colour order and
    // metadata. Code that reuses a record must overwrite these itself.
    EXPECT_EQ(information.GetFileName(), "a.tif");
    EXPECT_EQ(information.width, 10);
    EXPECT_EQ(information.colourOrder, 3);
    EXPECT_FALSE(information.metadata.IsEmpty());

    EXPECT_STREQ(copy.GetLibraryName(), "TIFF");
    EXPECT_EQ(copy.storedResolutions.size(), 1u);
    EXPECT_FALSE(copy.metadata.IsEmpty());
}

TEST(FileRecordsTest, StoredResolutions)
{
    CBitmapFileInformation information;
    // The request equals the unset width and height, yet it must not count as a match.
    EXPECT_FALSE(information.HasResolution({0, 0})); // no main size
    EXPECT_EQ(information.GetLargestResolution(), CIntPoint(0, 0));
    information.width = 3072;
    information.height = 2048;
    information.storedResolutions = {{192, 128}, {768, 512}, {512, 768}};
    EXPECT_TRUE(information.HasResolution({3072, 2048}));
    EXPECT_TRUE(information.HasResolution({512, 768}));
    // The sides are compared in order, so the main size turned on its side is a different
    // resolution.
    EXPECT_FALSE(information.HasResolution({2048, 3072}));
    // Only the stored list takes part, since the larger main size of 3072 x 2048 is not returned.
    // Both 768 x 512 and 512 x 768 have 393216 pixels.
    EXPECT_EQ(information.GetLargestResolution(), CIntPoint(768, 512)); // the first of equals
    // 65536 x 65536 pixels do not fit 32 bits.
    information.storedResolutions.push_back({65536, 65536});
    // In 32 bits the product would wrap to 0 and lose against 393216, so the pixel count has to be
    // computed in a wider type.
    EXPECT_EQ(information.GetLargestResolution(), CIntPoint(65536, 65536));
}

TEST(FileRecordsTest, FormatRecordsAnswerColourTypesAndNames)
{
    EXPECT_TRUE(kJpg.MatchesName("JPEG"));
    EXPECT_TRUE(kJpg.MatchesName("Jpg"));
    EXPECT_FALSE(kBmp.MatchesName("jpeg"));
    EXPECT_EQ(kTif.GetSupportedColourTypes(), 0x1Fu);
    EXPECT_EQ(kGrey.GetSupportedColourTypes(), 0x08u);
    EXPECT_EQ(kPhotoCd.GetSupportedColourTypes(), 0u);
    EXPECT_EQ(kJpg.GetDescription(), "JPEG picture|*.jpg|");
    // No string in this record contains the words expected below, so the description must be
    // looked up from outside it. It also comes without the "|*.jpg|" style pattern seen above.
    const CBitmapFileFormat described = {"x", nullptr, 0, -1, -1, kUsageAll, nullptr, 0, ".x", 10321, 0, nullptr, 0};
    EXPECT_EQ(described.GetDescription(), "Resulting image");

    const CBitmapFileCompression masks = {"m", 0x01, 0x02, 0x04, 0x08, -1, -1, 0};
    // Each mask has its own bit, so a result shows which masks were joined. A property the layout
    // leaves open admits both choices: 8 bits alone gives 0x01 | 0x02 = 0x03, and alpha alone
    // gives 0x02 | 0x08 = 0x0A. Asking for both depths at once matches nothing and gives 0.
    const struct {
        uint32_t layout;
        uint32_t types;
    } cases[] = {
        {kLayout8Bits | kLayoutNoAlpha, 0x01}, {kLayout8Bits | kLayoutAlpha, 0x02},
        {kLayout16Bits | kLayoutNoAlpha, 0x04}, {kLayout16Bits | kLayoutAlpha, 0x08},
        {kLayout8Bits, 0x03}, {kLayoutAlpha, 0x0A}, {kLayout8Bits | kLayout16Bits, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(masks.GetLayoutColourTypes(c.layout), c.types) << c.layout;
}

TEST(FileRecordsTest, SaveArgumentsResetKeepsTheFormatParametersButResetsThem)
{
    // Counts its resets, so the test can tell a parameter object that was reset in place from one
    // that was dropped or left alone.
    class CCountingParameters final : public CSpecifiCBitmapFileSaveParameters {
    public:
        void Reset() override { ++resets; }
        int resets = 0;
    };
    CBitmapFileSaveArguments arguments;
    const auto parameters = MakeCounted<CCountingParameters>();
    arguments.SetFormatParameters(parameters);
    arguments.fileName = "x";
    arguments.colourType = 16;
    arguments.quality = 90;
    arguments.SetFormatName("a format name that is far longer than thirty-one");
    EXPECT_EQ(std::string(arguments.GetFormatName()).size(), 31u);

    arguments.Reset();
    // The same object must still be attached; only its contents are reset.
    EXPECT_EQ(arguments.GetFormatParameters(), parameters.Get());
    EXPECT_EQ(parameters->resets, 1);
    EXPECT_EQ(arguments.fileName, "");
    EXPECT_EQ(arguments.colourType, kColourTypeGrey);
    // The defaults are not all zero: quality returns to 1 and allMetadata to -1.
    EXPECT_EQ(arguments.quality, 1);
    EXPECT_EQ(arguments.allMetadata, -1);
    EXPECT_TRUE(arguments.rememberExtension);
    EXPECT_EQ(arguments.usage, kUsageRectilinear);
    EXPECT_STREQ(arguments.GetFormatName(), "");
}

TEST(FileRecordsTest, SaveArgumentsFromABitmap)
{
    SetScratchDisks({});
    const auto manager = MakeCounted<CTileMemoryManager>(4);
    for (const auto& [kind, type] : {std::pair{kPixelGrey8, kColourTypeGrey}, std::pair{kPixelRGBA16, kColourTypeTrueColour}}) {
        CError errors;
        const auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(30, 20), kind, 0, manager, errors);
        ASSERT_TRUE(bitmap);
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(*bitmap);
        EXPECT_EQ(arguments.colourType, type);
        // Expected for kPixelGrey8 as well as kPixelRGBA16, so the bitmap's kind cannot be read
        // back from this flag.
        EXPECT_TRUE(arguments.sixteenBits);
        EXPECT_EQ(arguments.width, 30);
        EXPECT_EQ(arguments.height, 20);
    }
}
