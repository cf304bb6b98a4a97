/*
 * Copies a quadrilateral of a source bitmap into a quadrilateral of a target and compares the
 * pixels with a pattern whose value at each position can be computed. The fixture opens a view on
 * both bitmaps for each call and collects errors in one report, while a notifier records the
 * progress fractions and can stop the work. The tests cover the mapping between the corners,
 * clipping and void samples, conversion between pixel kinds, progress, and the errors after a stop
 * or unusable corners.
 */
#include "engine/bitmapio/ImageNumber.h"
#include "engine/render/crop/QuadrilateralExtraction.h"
#include "engine/render/tests/CropTesting.h"

#include <gtest/gtest.h>

using namespace Vantor;
using namespace CropTesting;

namespace {

class QuadrilateralExtraction : public BitmapTesting::CBitmapTest {
protected:
    // Errors go to the fixture's report, which keeps them from call to call, so a test that counts
    // them must clear it first. The image number (1, 2) appears in the stop message as B3.
    bool Extract(CMultiResolutionBitmap& target, CMultiResolutionBitmap& source, const CQuadrilateral& to,
                 const CQuadrilateral& from, bool bicubic, IProgressNotifier* progress = nullptr)
    {
        auto targetView = target.CreateView(0, 4, 0);
        auto sourceView = source.CreateView(0, 16, 0);
        return ExtractQuadrilateral(report, progress, *targetView, *sourceView, to, from, CImageNumber(1, 2), bicubic);
    }

    CError report;
};

// Answers stop at the report with the given number (0 the first); counts the reports.
class CStoppingNotifier final : public IProgressNotifier {
public:
    explicit CStoppingNotifier(int32_t stopAt) : m_stopAt(stopAt) {}
    bool SetProgress(double fraction) override
    {
        // The fraction is stored before the comparison, so size - 1 is the index of the current
        // report: stopAt 2 accepts two reports and refuses the third. With -1 no index matches and
        // the work runs to its end.
        fractions.push_back(fraction);
        return int32_t(fractions.size()) - 1 != m_stopAt;
    }
    std::vector<double> fractions;

private:
    int32_t m_stopAt;
};

} // namespace

TEST_F(QuadrilateralExtraction, AnAxisAlignedRectangleIsScaledAndATurnedOneTurnsThePicture)
{
    // Target 40 x 40 from: the rectangle (10, 20)-(30, 40) at twice the size, and the square
    // (10, 10)-(50, 50) turned by a quarter (its top-left corner at the source's (50, 10)).
    const struct {
        const char* name;
        // Corners are listed top-left, top-right, bottom-left, bottom-right. In the turned case a
        // step in target x therefore raises source y and a step in target y lowers source x:
        // target (3, 4) reads source (46, 13).
        CQuadrilateral from;
        int32_t (*sx)(int32_t, int32_t);
        int32_t (*sy)(int32_t, int32_t);
    } cases[] = {
        {"axis-aligned", CQuadrilateral::FromRect(10, 20, 30, 40), [](int32_t x, int32_t) { return 10 + x / 2; },
         [](int32_t, int32_t y) { return 20 + y / 2; }},
        {"turned", {{50, 10}, {50, 50}, {10, 10}, {10, 50}}, [](int32_t, int32_t y) { return 50 - y; },
         [](int32_t x, int32_t) { return 10 + x; }},
    };
    for (const PixelKind kind : BitmapTesting::kStoredKinds) {
        auto source = Make(64, 64, kind);
        Paint(*source, 0, 0, 64, 64);
        for (const auto& c : cases) {
            for (const bool bicubic : {false, true}) {
                auto target = Make(40, 40, kind);
                ASSERT_TRUE(Extract(*target, *source, CQuadrilateral::FromRect(0, 0, 40, 40), c.from, bicubic));
                // Nearest sampling copies every pixel; bicubic samples are exact where the source
                // position is a whole pixel.
                for (int32_t y = 0; y < 40; ++y)
                    for (int32_t x = 0; x < 40; ++x) {
                        // The turned square keeps its size, so its samples all fall on whole
                        // pixels. The scaled one advances half a source pixel per target pixel, so
                        // an odd x or y lands between two pixels, where bicubic blends them.
                        const bool whole = c.name[0] == 't' || (x % 2 == 0 && y % 2 == 0);
                        if (bicubic && !whole) continue;
                        ASSERT_EQ(PixelAt(*target, x, y), PatternAt(kind, c.sx(x, y), c.sy(x, y)))
                            << c.name << " kind " << kind << " bicubic " << bicubic << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST_F(QuadrilateralExtraction, PixelsOutsideTheSourceOrWithVoidSamplesKeepTheirValueAndTheTargetIsClipped)
{
    auto source = Make(40, 40, kPixelRGBA8);
    Paint(*source, 0, 0, 16, 40); // columns 16 and on stay void
    auto target = Make(30, 30, kPixelRGBA8);
    Paint(*target, 0, 0, 30, 30);
    // Target corners reach beyond the target; source corners beyond the source: target pixel
    // (x, y) is source pixel (x - 10, y).
    ASSERT_TRUE(Extract(*target, *source, CQuadrilateral::FromRect(0, -10, 60, 50),
                        CQuadrilateral::FromRect(-10, -10, 50, 50), false));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            // Target x below 10 would read negative source columns, and x from 26 on reads the
            // void columns from 16 on. Those pixels must still show the target's own pattern.
            const bool copied = x >= 10 && x < 26;
            ASSERT_EQ(PixelAt(*target, x, y), copied ? PatternAt(kPixelRGBA8, x - 10, y) : PatternAt(kPixelRGBA8, x, y))
                << x << "," << y;
        }
}

TEST_F(QuadrilateralExtraction, ConvertsToTheTargetKind)
{
    auto source = Make(8, 8, kPixelRGBA8);
    Paint(*source, 0, 0, 8, 8);
    auto target = Make(8, 8, kPixelRGBA16);
    ASSERT_TRUE(Extract(*target, *source, CQuadrilateral::FromRect(0, 0, 8, 8), CQuadrilateral::FromRect(0, 0, 8, 8),
                        false));
    std::vector<uint8_t> expected(8);
    GetPixelConverter(kPixelRGBA8, kPixelRGBA16)(PatternAt(kPixelRGBA8, 3, 5).data(), expected.data());
    EXPECT_EQ(PixelAt(*target, 3, 5), expected);
}

TEST_F(QuadrilateralExtraction, ReportsFromZeroToOneAboutTwoHundredTimes)
{
    auto source = Make(600, 600, kPixelGrey8);
    auto target = Make(600, 600, kPixelGrey8);
    CStoppingNotifier progress(-1);
    ASSERT_TRUE(Extract(*target, *source, CQuadrilateral::FromRect(0, 0, 600, 600),
                        CQuadrilateral::FromRect(0, 0, 600, 600), false, &progress));
    ASSERT_GE(progress.fractions.size(), 3u);
    EXPECT_EQ(progress.fractions.front(), 0);
    EXPECT_EQ(progress.fractions.back(), 1);
    // One report per row would give 600 fractions, so this bound fails if the reports are not
    // thinned out.
    EXPECT_LE(progress.fractions.size(), 260u);
    for (size_t i = 1; i < progress.fractions.size(); ++i) EXPECT_GE(progress.fractions[i], progress.fractions[i - 1]);
}

TEST_F(QuadrilateralExtraction, FailsWithAMessageWhenStoppedOrTheCornersAreDegenerate)
{
    auto source = Make(64, 64, kPixelRGBA8);
    Paint(*source, 0, 0, 64, 64);
    const CQuadrilateral whole = CQuadrilateral::FromRect(0, 0, 64, 64);
    // Top and bottom corners coincide, so the shape has no height and no mapping can be derived
    // from it.
    const CQuadrilateral line{{0, 0}, {64, 0}, {0, 0}, {64, 0}};
    const struct {
        const char* name;
        CQuadrilateral from;
        int32_t stopAt;
        int32_t message;
    } cases[] = {
        {"stopped at once", whole, 0, 10173},
        {"stopped on the way", whole, 2, 10173},
        {"degenerate corners", line, -1, 10109},
    };
    for (const auto& c : cases) {
        report.Clear();
        auto target = Make(64, 64, kPixelRGBA8);
        CStoppingNotifier progress(c.stopAt);
        EXPECT_FALSE(Extract(*target, *source, whole, c.from, true, &progress)) << c.name;
        // Exactly one error is expected, so a stop must not be reported again on the way out.
        EXPECT_EQ(report.GetErrorCount(), 1u) << c.name;
        EXPECT_EQ(report.GetErrorId(), c.message) << c.name;
        if (c.message == 10173) {
            EXPECT_NE(std::string(report.GetErrorText()).find("B3"), std::string::npos) << c.name;
        }
    }
}
