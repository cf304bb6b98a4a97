// Enlarging a growing composite: in place within its slack or by a copy with slack, always the
// pixels, size and fingerprint that CropOrExtend gives, and the same answers to every reader.
#include "engine/imagestore/tests/BitmapTesting.h"

#include <vector>

namespace {

using namespace BitmapTesting;

class BitmapEnlargeTest : public CBitmapTest {
protected:
    void SetUp() override
    {
        CBitmapTest::SetUp();
        MakeManager(64);
    }
};

struct SMargins {
    int32_t bottom, top, left, right;
    bool inPlace; // expected to grow within the slack of the bitmap before it
};

// Paints a band of new opaque pixels across tile seams, as a transfer into the composite would.
void PaintBand(CMultiResolutionBitmap& bitmap, uint32_t generation)
{
    const PixelKind kind = bitmap.GetPixelKind();
    auto view = bitmap.CreateView(0, 4, 0);
    const int32_t y0 = bitmap.GetHeight() / 3, y1 = std::min(bitmap.GetHeight(), y0 + 40);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); x += 1 + (x % 3)) {
            CTileNode* node = view->LockTileAt(CIntPoint(x, y));
            MakePixel(kind, x, y, generation, node->GetPixelAddressUnchecked(CIntPoint(x, y)));
            node->MarkDirty();
        }
}

std::string Fingerprint(CMultiResolutionBitmap& bitmap) { return bitmap.CreateView(0, 1, 0)->GetFingerprint(); }

TEST_F(BitmapEnlargeTest, GrowthOnEverySideGivesThePixelsOfCropOrExtend)
{
    // 700 x 600: 2 x 2 tiles of 512 (Grey16, RGBA8) or 360 (RGBA16), one of 724 (Grey8).
    const SMargins steps[] = {
        {0, 17, 0, 0, true},   // within the slack the bitmap was made with
        {0, 2, 0, 0, true},    // row 0's side, a few rows
        {3, 0, 5, 0, true},    // the bottom and the left
        {0, 0, 0, 9, true},    // the right
        {0, 130, 0, 0, true},  // more than a tile's spare rows, within the slack tile
        {0, 900, 0, 0, false}, // beyond the slack: a copy with new slack
        {0, 11, 7, 0, true},
        {300, 0, 0, 300, true},
    };
    for (PixelKind kind : kStoredKinds) {
        auto reference = Make(700, 600, kind, CMultiResolutionBitmap::kLevel0Only);
        CError made;
        auto grown = CMultiResolutionBitmap::CreateWithSlack(CIntPoint(700, 600), kind, manager, made);
        ASSERT_TRUE(grown) << made.GetErrorText();
        FillLevel0(*reference, 1);
        FillLevel0(*grown, 1);
        uint32_t generation = 2;
        for (const SMargins& m : steps) {
            CError errors;
            reference =
                reference->CropOrExtend(m.bottom, m.top, m.left, m.right, reference->GetFlags(), errors, nullptr);
            CMultiResolutionBitmap* before = grown.Get();
            grown = grown->Enlarge(m.bottom, m.top, m.left, m.right, errors);
            ASSERT_TRUE(reference && grown) << errors.GetErrorText();
            EXPECT_EQ(grown.Get() == before, m.inPlace) << "kind " << kind << " top " << m.top;
            EXPECT_TRUE(grown->HasSlack());
            EXPECT_EQ(grown->GetWidth(), reference->GetWidth());
            EXPECT_EQ(grown->GetHeight(), reference->GetHeight());
            EXPECT_EQ(grown->GetLastDirection(), reference->GetLastDirection());
            EXPECT_TRUE(grown->IsEqual(*reference)) << "kind " << kind << " top " << m.top;
            EXPECT_EQ(Fingerprint(*grown), Fingerprint(*reference)) << "kind " << kind;
            PaintBand(*reference, generation);
            PaintBand(*grown, generation++);
        }
        CError errors;
        auto tight = grown->CropOrExtend(0, 0, 0, 0, grown->GetFlags(), errors, nullptr);
        ASSERT_TRUE(tight);
        EXPECT_FALSE(tight->HasSlack());
        EXPECT_TRUE(tight->GetTileStore().IsEqual(reference->GetTileStore())) << "kind " << kind;
    }
}

TEST_F(BitmapEnlargeTest, ABitmapHeldElsewhereWithoutSlackOrKeepingAPyramidIsCopied)
{
    CError errors;
    auto bitmap = CMultiResolutionBitmap::CreateWithSlack(CIntPoint(700, 600), kPixelRGBA8, manager, errors);
    ASSERT_TRUE(bitmap);
    FillLevel0(*bitmap, 1);
    bitmap = bitmap->Enlarge(0, 5, 0, 0, errors);
    ASSERT_TRUE(bitmap && bitmap->HasSlack());
    const std::string fingerprint = Fingerprint(*bitmap);

    // A second holder keeps seeing the bitmap as it was.
    const CSmartPtr<CMultiResolutionBitmap> holder = bitmap;
    auto copy = bitmap->Enlarge(1, 1, 1, 1, errors);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), bitmap.Get());
    EXPECT_EQ(holder->GetHeight(), 605);
    EXPECT_EQ(Fingerprint(*holder), fingerprint);
    EXPECT_EQ(copy->GetHeight(), 607);

    // Made without slack, with or without a pyramid: a copy by CropOrExtend, without slack.
    for (const int32_t flags : {0, int32_t(CMultiResolutionBitmap::kLevel0Only)}) {
        auto plain = Make(700, 600, kPixelRGBA8, flags);
        FillLevel0(*plain, 1, flags == 0);
        auto enlarged = plain->Enlarge(0, 5, 0, 0, errors);
        auto expected = plain->CropOrExtend(0, 5, 0, 0, plain->GetFlags(), errors, nullptr);
        ASSERT_TRUE(enlarged && expected);
        EXPECT_NE(enlarged.Get(), plain.Get());
        EXPECT_FALSE(enlarged->HasSlack());
        EXPECT_EQ(enlarged->KeepsPyramid(), flags == 0);
        EXPECT_TRUE(enlarged->IsEqual(*expected));
    }
}

TEST_F(BitmapEnlargeTest, ABitmapMadeWithSlackGrowsInPlaceFromTheStart)
{
    CError errors;
    auto bitmap = CMultiResolutionBitmap::CreateWithSlack(CIntPoint(1000, 300), kPixelRGBA8, manager, errors);
    ASSERT_TRUE(bitmap && bitmap->HasSlack());
    EXPECT_FALSE(bitmap->KeepsPyramid());
    EXPECT_EQ(bitmap->GetLevel(0).GetTileCount(), 2); // no more tiles than without slack
    EXPECT_TRUE(LevelIsVoid(*bitmap, 0));
    EXPECT_EQ(bitmap->GetTileStore().GetReservedTiles(), 2u); // scratch room for the window only
    FillLevel0(*bitmap, 4);
    CMultiResolutionBitmap* before = bitmap.Get();
    bitmap = bitmap->Enlarge(0, 212, 0, 0, errors); // the spare rows of the tile row
    ASSERT_EQ(bitmap.Get(), before);
    EXPECT_EQ(bitmap->GetLevel(0).GetTileCount(), 2);
    bitmap = bitmap->Enlarge(0, 1, 0, 0, errors); // a new tile row
    ASSERT_EQ(bitmap.Get(), before);
    EXPECT_EQ(bitmap->GetLevel(0).GetTileCount(), 4);
    EXPECT_EQ(bitmap->GetTileStore().GetReservedTiles(), 4u);
    EXPECT_GT(bitmap->GetTileStore().GetTileCount(), 4u); // the grid's other tiles take no room
    auto view = bitmap->CreateView(0, 4, 0);
    int64_t wrong = 0;
    uint8_t expected[4];
    for (int32_t y = 0; y < 513; ++y)
        for (int32_t x = 0; x < 1000; ++x) {
            const uint8_t* pixel = view->GetPixelAddressFast(CIntPoint(x, y));
            if (y < 213) {
                wrong += !IsVoidPixel(pixel, kPixelRGBA8);
                continue;
            }
            MakePixel(kPixelRGBA8, x, y - 213, 4, expected);
            wrong += std::memcmp(pixel, expected, 4) != 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BitmapEnlargeTest, MarginsBelowZeroAndPyramidsOfABitmapWithSlackAreRefused)
{
    CError errors;
    auto bitmap = CMultiResolutionBitmap::CreateWithSlack(CIntPoint(300, 200), kPixelGrey8, manager, errors);
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(bitmap->Enlarge(0, -1, 0, 0, errors));
    EXPECT_TRUE(errors.HasErrors());
    CError refused;
    bitmap = bitmap->Enlarge(0, 1, 0, 0, refused);
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(bitmap->BuildPyramid(nullptr, refused));
    EXPECT_TRUE(refused.HasErrors());
    EXPECT_FALSE(bitmap->CreateView(1, 4, 0));
}

TEST_F(BitmapEnlargeTest, ReadersFindTheSameAnswersWithSlack)
{
    for (PixelKind kind : {kPixelGrey8, kPixelRGBA16}) {
        auto reference = Make(800, 500, kind, CMultiResolutionBitmap::kLevel0Only);
        // A void hole and a void border band, so that boundaries are found inside tiles and across seams.
        Paint(*reference, [&](int32_t x, int32_t y, uint8_t* p) {
            if ((x > 300 && x < 420 && y > 100 && y < 380) || y > 470) SetVoidPixel(p, kind);
            else MakePixel(kind, x, y, 7, p);
        });
        CError errors;
        // Made with slack and painted alike, then grown twice, so that the pixels lie off the grid
        // in both directions.
        auto grown = CMultiResolutionBitmap::CreateWithSlack(CIntPoint(800, 500), kind, manager, errors);
        ASSERT_TRUE(grown);
        Paint(*grown, [&](int32_t x, int32_t y, uint8_t* p) {
            if ((x > 300 && x < 420 && y > 100 && y < 380) || y > 470) SetVoidPixel(p, kind);
            else MakePixel(kind, x, y, 7, p);
        });
        grown = grown->Enlarge(0, 3, 5, 0, errors);
        ASSERT_TRUE(grown);
        grown = grown->Enlarge(2, 7, 1, 0, errors);
        reference = reference->CropOrExtend(2, 10, 6, 0, reference->GetFlags(), errors, nullptr);
        ASSERT_TRUE(grown && reference && grown->HasSlack());
        auto a = grown->CreateView(0, 4, 0), b = reference->CreateView(0, 4, 0);

        int64_t samples = 0, differ = 0;
        for (double y = -1.5; y < 515; y += 7.37)
            for (double x = -2.25; x < 815; x += 3.61) {
                float s[4] = {}, t[4] = {};
                a->SampleBicubic(x, y, s);
                b->SampleBicubic(x, y, t);
                differ += std::memcmp(s, t, sizeof s) != 0;
                differ += a->GetLuminanceAt({x, y}) != b->GetLuminanceAt({x, y});
                ++samples;
            }
        EXPECT_GT(samples, 10000);
        EXPECT_EQ(differ, 0) << "kind " << kind;

        for (int32_t y : {0, 11, 250, 363, 364, 505, 511})
            for (int32_t x : {0, 6, 350, 361, 723, 724, 805})
                for (int32_t direction = 0; direction < 4; ++direction)
                    for (int32_t sought : {0, 1}) {
                        int32_t ax = 0, ay = 0, bx = 0, by = 0;
                        const bool foundA = a->FindVoidBoundary(x, y, direction, ax, ay, sought, 2000);
                        const bool foundB = b->FindVoidBoundary(x, y, direction, bx, by, sought, 2000);
                        EXPECT_EQ(foundA, foundB);
                        EXPECT_EQ(ax, bx) << x << "," << y << " direction " << direction;
                        EXPECT_EQ(ay, by) << x << "," << y << " direction " << direction;
                    }
    }
}

} // namespace
