#include "BlendTesting.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/render/seams/BlendAlpha.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vantor;
using namespace BitmapTesting;
using namespace BlendTesting;

namespace {

class BlendTile : public CBitmapTest {};

// Records the fractions reported and answers stop from the report numbered stopAt on.
class CRecordingNotifier : public IProgressNotifier {
public:
    explicit CRecordingNotifier(size_t stopAt = 1000) : m_stopAt(stopAt) {}
    bool SetProgress(double fraction) override
    {
        fractions.push_back(fraction);
        return fractions.size() <= m_stopAt;
    }
    std::vector<double> fractions;

private:
    size_t m_stopAt;
};

void BlendOver(PixelKind kind, uint8_t* result, uint8_t* warped)
{
    switch (kind) {
    case kPixelGrey8: BlendOverGrey8(result, warped); break;
    case kPixelRGBA8: BlendOverRGBA8(result, warped); break;
    case kPixelGrey16: BlendOverGrey16(reinterpret_cast<uint16_t*>(result), reinterpret_cast<uint16_t*>(warped)); break;
    case kPixelRGBA16: BlendOverRGBA16(reinterpret_cast<uint16_t*>(result), reinterpret_cast<uint16_t*>(warped)); break;
    default: break;
    }
}

// The alpha the blend gives a full-alpha pixel at coordinate i across the seam of a pair (a, b):
// -1 for the minimum, else the factor.
double FactorAt(uint32_t kind, CSeamPair pair, int32_t i)
{
    const int32_t a = pair.first, b = pair.second;
    if (kind == CSeamRecord::kFirstColumn || kind == CSeamRecord::kLastColumn) {
        if (b < a) return 1;
        if (i < a || (i == a && a < b)) return -1;
        return i < b ? double(i - a) / (b - a) : 1;
    }
    if (a <= b) return i < a ? -1 : i < b ? double(i - a) / (b - a) : 1;
    return i < b ? 1 : i < a ? double(a - i) / (a - b) : -1;
}

} // namespace

TEST_F(BlendTile, EachRecordKindFadesTheAlphaAcrossItsPair)
{
    using K = CSeamRecord;
    struct Case {
        uint32_t kind;
        CSeamPair pair;
        int32_t at;               // column for kinds 2 and 3, row for kinds 0 and 1
        uint32_t alpha8, alpha16; // 0 for full alpha
    } cases[] = {
        // Left edge: up to a the minimum, then a linear rise to b.
        {K::kFirstColumn, {10, 30}, 0, 1, 1},
        {K::kFirstColumn, {10, 30}, 10, 1, 1},
        {K::kFirstColumn, {10, 30}, 11, 13, 3277},
        {K::kFirstColumn, {10, 30}, 20, 128, 32768},
        {K::kFirstColumn, {10, 30}, 29, 242, 62258},
        {K::kFirstColumn, {10, 30}, 30, 0, 0},
        {K::kFirstColumn, {10, 30}, 63, 0, 0},
        {K::kLastColumn, {10, 30}, 20, 128, 32768},
        // Equal values: a hard edge. Reversed values: nothing.
        {K::kFirstColumn, {20, 20}, 19, 1, 1},
        {K::kFirstColumn, {20, 20}, 20, 0, 0},
        {K::kFirstColumn, {30, 10}, 0, 0, 0},
        {K::kFirstColumn, {30, 10}, 20, 0, 0},
        // Last rows, stored (upper, lower): unchanged before 10, falling to the minimum at 30.
        {K::kLastRows, {30, 10}, 9, 0, 0},
        {K::kLastRows, {30, 10}, 10, 0, 0},
        {K::kLastRows, {30, 10}, 20, 128, 32768},
        {K::kLastRows, {30, 10}, 30, 1, 1},
        {K::kLastRows, {30, 10}, 63, 1, 1},
        // First rows: the minimum up to 10 (10 itself by a factor of 0), rising to 30.
        {K::kFirstRows, {10, 30}, 0, 1, 1},
        {K::kFirstRows, {10, 30}, 10, 1, 1},
        {K::kFirstRows, {10, 30}, 20, 128, 32768},
        {K::kFirstRows, {10, 30}, 30, 0, 0},
        {K::kFirstRows, {20, 20}, 19, 1, 1},
        {K::kFirstRows, {20, 20}, 20, 0, 0},
    };
    for (PixelKind pixelKind : kStoredKinds) {
        auto bitmap = Make(64, 64, pixelKind);
        ASSERT_TRUE(bitmap);
        for (const Case& c : cases) {
            FillOpaque(*bitmap, 100);
            CBlend blend;
            blend.SetRecords({MakeRecord(c.kind, 64, 64, c.pair)}, bitmap->GetLevel(0));
            ASSERT_EQ(blend.GetActiveProcessor(), &blend);
            EXPECT_EQ(BlendAllTiles(blend, *bitmap), 1);
            const bool rows = c.kind == K::kFirstColumn || c.kind == K::kLastColumn;
            uint32_t expected = IsWide(pixelKind) ? c.alpha16 : c.alpha8;
            if (expected == 0) expected = FullAlpha(pixelKind);
            EXPECT_EQ(AlphaAt(*bitmap, rows ? c.at : 7, rows ? 7 : c.at), expected)
                << "pixel kind " << pixelKind << ", record kind " << c.kind << ", pair (" << c.pair.first << ", "
                << c.pair.second << ") at " << c.at;
        }
    }
}

TEST_F(BlendTile, VoidPixelsStayVoidAndFadedPixelsKeepAlphaOne)
{
    for (PixelKind pixelKind : kStoredKinds) {
        auto bitmap = Make(64, 64, pixelKind);
        ASSERT_TRUE(bitmap);
        FillOpaque(*bitmap, 100);
        SetAlphaAt(*bitmap, 5, 3, 0);  // before the band
        SetAlphaAt(*bitmap, 20, 3, 0); // inside it
        SetAlphaAt(*bitmap, 40, 3, 0); // beyond it
        SetAlphaAt(*bitmap, 11, 3, 2); // 2 x 0.05 rounds to 0
        CBlend blend;
        blend.SetRecords({MakeRecord(CSeamRecord::kFirstColumn, 64, 64, {10, 30})}, bitmap->GetLevel(0));
        BlendAllTiles(blend, *bitmap);
        EXPECT_EQ(AlphaAt(*bitmap, 5, 3), 0u) << pixelKind;
        EXPECT_EQ(AlphaAt(*bitmap, 20, 3), 0u) << pixelKind;
        EXPECT_EQ(AlphaAt(*bitmap, 40, 3), 0u) << pixelKind;
        EXPECT_EQ(AlphaAt(*bitmap, 11, 3), 1u) << pixelKind;
    }
}

// Two constant images: the composed row is the result's colour up to the band, the added image's
// colour from its end on, and between them the transfer's mix by the linearly rising alpha:
// ((full + 1 - a) * result + a * added) >> bits. The 16-bit colours make the products exceed 31 bits.
TEST_F(BlendTile, TwoConstantImagesComposeIntoTheRampAcrossTheBand)
{
    for (PixelKind kind : kStoredKinds) {
        const bool wide = IsWide(kind);
        const uint32_t full = FullAlpha(kind);
        const uint32_t resultValue = wide ? 60000 : 240;
        const uint32_t addedValue = wide ? 1000 : 16;
        auto warped = Make(200, 120, kind);
        ASSERT_TRUE(warped);
        FillOpaque(*warped, addedValue);

        // The narrowest band a search makes: 12 pixels.
        CBlend blend;
        blend.SetRecords({MakeRecord(CSeamRecord::kFirstColumn, 200, 120, {24, 36})}, warped->GetLevel(0));
        BlendAllTiles(blend, *warped);

        auto view = warped->CreateView(0, 1, 0);
        const int32_t bytes = GetBytesPerPixel(kind);
        for (int32_t y : {0, 57, 119})
            for (int32_t x = 0; x < 200; ++x) {
                uint8_t result[8], added[8];
                for (int32_t c = 0; c < AlphaChannel(kind); ++c) SetChannel(result, kind, c, resultValue);
                SetChannel(result, kind, AlphaChannel(kind), full);
                std::memcpy(added, view->GetPixelAddressFast(CIntPoint(x, y)), size_t(bytes));
                BlendOver(kind, result, added);

                uint64_t expected = x >= 36 ? addedValue : resultValue;
                if (x > 24 && x < 36) {
                    const uint64_t a = uint64_t(full * (x - 24) / 12.0 + 0.5);
                    expected = ((full + 1 - a) * resultValue + a * addedValue) >> (wide ? 16 : 8);
                }
                for (int32_t c = 0; c < AlphaChannel(kind); ++c)
                    ASSERT_EQ(GetChannel(result, kind, c), expected) << "kind " << kind << " at " << x << ", " << y;
                ASSERT_EQ(GetChannel(result, kind, AlphaChannel(kind)), full);
            }
    }
}

// Two seams over an image of 2.5 x 2 tiles and one row, blended through a tile memory of four
// slots: the left band crosses a tile edge and the last-rows seam reaches the single row of the
// last tile row.
TEST_F(BlendTile, AnImageLargerThanTheTileMemoryBlendsTileByTile)
{
    MakeManager(4);
    for (PixelKind kind : {kPixelRGBA8, kPixelRGBA16}) {
        const CIntPoint tileSize = CMultiResolutionBitmap::ChooseTileSize(kind, 4096, 4096);
        const int32_t t = tileSize.x;
        const int32_t width = 2 * t + t / 2, height = 2 * t + 1;
        auto bitmap = Make(width, height, kind);
        ASSERT_TRUE(bitmap);
        const CBitmapLevel& level = bitmap->GetLevel(0);
        ASSERT_EQ(level.GetTileCount(), 9);
        ASSERT_GT(uint32_t(level.GetTileCount()), manager->GetBudget());
        FillOpaque(*bitmap, 77);

        CSeamRecord left, last;
        left.Initialize(CSeamRecord::kFirstColumn, width, height);
        for (int32_t y = 0; y < height; ++y) left.pairs[size_t(y)] = {t - 40 + y % 64, t + 40 + y % 64};
        left.Finish();
        last.Initialize(CSeamRecord::kLastRows, width, height);
        for (int32_t x = 0; x < width; ++x) last.pairs[size_t(x)] = {height - 30 + x % 16, height - 60};
        last.Finish();
        CBlend blend;
        blend.SetRecords({left, last}, level);

        EXPECT_EQ(BlendAllTiles(blend, *bitmap), 9);

        const std::vector<uint32_t> alphas = ReadAlphas(*bitmap);
        int64_t wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t pixel[8] = {};
                SetChannel(pixel, kind, 3, FullAlpha(kind));
                for (const auto& [record, i] : {std::pair{&left, x}, std::pair{&last, y}}) {
                    const CSeamPair pair = record->pairs[size_t(record == &left ? y : x)];
                    const double factor = FactorAt(record->kind, pair, i);
                    if (factor < 0)
                        SetAlphaToMinimum(pixel, kind);
                    else if (factor < 1)
                        ScaleAlpha(pixel, kind, factor);
                }
                if (alphas[size_t(y) * size_t(width) + size_t(x)] != GetChannel(pixel, kind, 3)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "kind " << kind;
        EXPECT_EQ(AlphaAt(*bitmap, 0, height - 1), 1u);
        EXPECT_EQ(AlphaAt(*bitmap, width - 1, 0), FullAlpha(kind));
        bitmap = nullptr;
    }
}

TEST_F(BlendTile, ReportsEachRecordAndStopsWhenTheNotifierSaysSo)
{
    auto bitmap = Make(64, 64, kPixelRGBA8);
    ASSERT_TRUE(bitmap);
    CBlend blend;
    blend.SetRecords({MakeRecord(CSeamRecord::kFirstColumn, 64, 64, {10, 30}),
                      MakeRecord(CSeamRecord::kFirstRows, 64, 64, {10, 30})},
                     bitmap->GetLevel(0));
    for (size_t stopAt : {size_t(2), size_t(0)}) {
        FillOpaque(*bitmap, 1);
        CRecordingNotifier notifier(stopAt);
        CTileAccess tile;
        bitmap->LockTile(0, tile, true);
        EXPECT_EQ(blend.ProcessTile(tile, &notifier), stopAt == 2);
        tile.Clear();
        EXPECT_EQ(notifier.fractions, (stopAt == 2 ? std::vector<double>{0, 0.5} : std::vector<double>{0}));
        // The left seam is applied either way; the first-rows seam only when not stopped.
        EXPECT_EQ(AlphaAt(*bitmap, 0, 40), 1u);
        EXPECT_EQ(AlphaAt(*bitmap, 40, 0), stopAt == 2 ? 1u : 255u);
    }
}
