// The seam search over real views: synthetic overlaps whose cheapest seam is known.
#include "engine/imagestore/tests/BitmapTesting.h"

#include "engine/render/seams/SeamSearch.h"

#include <functional>

namespace {

using namespace BitmapTesting;

bool Inside(const CDoubleRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The added image's texture and the noise by which the composed result differs from it.
int32_t Texture(int32_t x, int32_t y) { return 100 + (x * 3 + y * 5) % 40; }
int32_t Noise(int32_t x, int32_t y) { return (x / 3 + y / 3) % 2 ? 40 : -40; }

class SeamSearchRunTest : public CBitmapTest {
protected:
    // A 400 x 400 added image at imageRect of a result of the given size, which holds content only
    // inside the neighbour's rectangle: there the added image plus the noise, except in the corridor
    // [from, to) across the seam (added-image pixels), where it equals the added image.
    void MakeImages(CIntPoint resultSize, const CDoubleRect& imageRect, const CDoubleRect& neighbourRect,
                    bool vertical, int32_t from, int32_t to)
    {
        added = Make(400, 400, kPixelGrey8);
        Paint(*added, [](int32_t x, int32_t y, uint8_t* p) {
            p[0] = uint8_t(Texture(x, y));
            p[1] = 255;
        });
        result = Make(resultSize.x, resultSize.y, kPixelGrey8);
        Paint(*result, [&](int32_t x, int32_t y, uint8_t* p) {
            const int32_t ax = x - int32_t(imageRect.left), ay = y - int32_t(imageRect.top);
            const int32_t across = vertical ? ax : ay;
            p[0] = 255;
            p[1] = 0;
            if (!Inside(neighbourRect, x, y)) return;
            p[1] = 255;
            p[0] = uint8_t(Inside(imageRect, x, y) ? Texture(ax, ay) + (across >= from && across < to ? 0 : Noise(x, y))
                                                   : 60);
        });
        resultView = result->CreateView(0, 4, 0);
        addedView = added->CreateView(0, 4, 0);
    }

    CSmartPtr<CMultiResolutionBitmap> added, result;
    CSmartPtr<CMultiResolutionBitmapView> addedView, resultView;
};

} // namespace

TEST_F(SeamSearchRunTest, SeamFollowsTheOneCorridorWithoutDifferenceAndStaysInTheOverlap)
{
    struct Case {
        int32_t direction;
        CIntPoint resultSize;
        CDoubleRect image, neighbour;
        int32_t overlapFrom, overlapTo; // across the seam, added-image pixels
        int32_t corridorFrom, corridorTo;
    };
    const Case cases[] = {
        {1, {600, 400}, {200, 0, 600, 400}, {0, 0, 300, 400}, 0, 100, 30, 70},
        {1, {600, 400}, {200, 0, 600, 400}, {0, 0, 300, 400}, 0, 100, 0, 25},
        {1, {600, 400}, {200, 0, 600, 400}, {0, 0, 300, 400}, 0, 100, 75, 100},
        {8, {400, 600}, {0, 200, 400, 600}, {0, 0, 400, 300}, 0, 100, 30, 70},
        {4, {400, 700}, {0, 0, 400, 400}, {0, 300, 400, 700}, 300, 400, 330, 370},
    };
    for (const Case& c : cases) {
        const bool vertical = c.direction == 1;
        MakeImages(c.resultSize, c.image, c.neighbour, vertical, c.corridorFrom, c.corridorTo);
        for (double blending : {0.0, 1.0}) {
            SCOPED_TRACE(testing::Message() << "direction " << c.direction << ", corridor " << c.corridorFrom
                                            << ", blending " << blending);
            CError error;
            CSeamSearch search;
            ASSERT_TRUE(search.Search(*resultView, *addedView, c.direction, c.image, c.neighbour, blending, &error,
                                      "added", "neighbour", false));
            EXPECT_FALSE(error.HasErrors());
            EXPECT_EQ(search.GetOverlap().left, vertical ? c.overlapFrom : 0);
            EXPECT_EQ(search.GetOverlap().top, vertical ? 0 : c.overlapFrom);
            const double cell = search.GetCellAcross();
            for (int32_t s = 0; s < search.GetSteps(); ++s) {
                const double lower = search.GetLowerLimits()[s];
                const double upper = search.GetUpperLimits()[s];
                // The band is at least 12 pixels around the centre of a cell of the overlap.
                EXPECT_GE(lower, c.overlapFrom - 6.0) << s;
                EXPECT_LE(upper, c.overlapTo + 6.0) << s;
                EXPECT_LT(lower, upper) << s;
                if (blending == 0.0) {
                    // No widening: the band is centred on the path's cell, inside the corridor.
                    const double centre = (lower + upper) / 2;
                    EXPECT_GE(centre, c.corridorFrom) << s;
                    EXPECT_LE(centre, c.corridorTo) << s;
                    EXPECT_LE(upper - lower, 12 + cell) << s;
                }
            }
            for (int32_t i = 0; i < 400; ++i) {
                int32_t lower = 0, upper = 0;
                search.GetBandAt(i, lower, upper);
                EXPECT_GE(lower, 0);
                EXPECT_LE(upper, 399);
                EXPECT_LE(lower, upper);
            }
        }
    }
}

TEST_F(SeamSearchRunTest, ContainedImageIsSearchedOverItsWholeArea)
{
    // The added image lies wholly inside the neighbour; the corridor is its columns 120..160.
    const CDoubleRect image{100, 50, 500, 450}, neighbour{0, 0, 700, 500};
    MakeImages({700, 500}, image, neighbour, true, 120, 160);
    CSeamSearch search;
    ASSERT_TRUE(search.Search(*resultView, *addedView, 1, image, neighbour, 0.0, nullptr, "a", "b", false));
    EXPECT_EQ(search.GetOverlap(), (CDoubleRect{0, 0, 400, 400}));
    EXPECT_EQ(search.GetColumns(), 50);
    for (int32_t s = 0; s < search.GetSteps(); ++s) {
        const double centre = (search.GetLowerLimits()[s] + search.GetUpperLimits()[s]) / 2;
        EXPECT_GE(centre, 120) << s;
        EXPECT_LE(centre, 160) << s;
    }
}

TEST_F(SeamSearchRunTest, SliverAndDisjointOverlapsGiveNoSeam)
{
    const CDoubleRect image{200, 0, 600, 400};
    MakeImages({600, 400}, image, {0, 0, 300, 400}, true, 30, 70);

    CError error;
    CSeamSearch search;
    EXPECT_FALSE(search.Search(*resultView, *addedView, 1, image, {0, 0, 210, 400}, 0.4, &error, "a.tif", "b.tif",
                               false));
    EXPECT_EQ(error.GetErrorId(), 10226);
    EXPECT_EQ(search.GetLowerLimits()[0], 0);
    EXPECT_EQ(search.GetUpperLimits()[0], 12);

    CError quiet;
    EXPECT_FALSE(search.Search(*resultView, *addedView, 1, image, {0, 0, 210, 400}, 0.4, &quiet, "a", "b", true));
    EXPECT_FALSE(search.Search(*resultView, *addedView, 1, image, {0, 0, 200, 400}, 0.4, &quiet, "a", "b", false));
    EXPECT_FALSE(search.Search(*resultView, *addedView, 1, image, {700, 0, 900, 400}, 0.4, &quiet, "a", "b", false));
    EXPECT_FALSE(quiet.HasErrors());
}
