// Where an image window's print goes: the visible part of the image, the part of it each page
// prints and where that lands on the page.
#include "app/desktop/PrintGeometry.h"

#include <gtest/gtest.h>

namespace {

using PrintGeometry::SPage;
using PrintGeometry::SRect;

// A letter page at 300 dpi: 8.5 x 11 inches.
constexpr SPage kLetter{2550, 3300, 300, 300};

TEST(PrintGeometry, TheImageRectangleIsTheVisiblePartInImagePixels)
{
    struct Case {
        const char* what;
        int32_t scrollX, scrollY, clientWidth, clientHeight;
        double zoom;
        std::optional<SRect> expected;
    };
    const Case cases[] = {
        {"zoom 1", 10, 20, 300, 200, 1.0, SRect{10, 20, 310, 220}},
        {"zoom 0.5, the whole image", 0, 0, 600, 500, 0.5, SRect{0, 0, 1000, 800}},
        {"zoom 2.5 snaps to whole image pixels", 5, 7, 100, 100, 2.5, SRect{2, 2, 43, 44}},
        {"cut at the image's edge", 900, 700, 300, 300, 1.0, SRect{900, 700, 1000, 800}},
        {"nothing of the image visible", 1000, 0, 300, 300, 1.0, std::nullopt},
        {"no zoom yet", 0, 0, 300, 300, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintGeometry::ImageRect(c.scrollX, c.scrollY, c.clientWidth, c.clientHeight, c.zoom, 1000, 800),
                  c.expected);
    }
}

TEST(PrintGeometry, PagesSpreadTheImageAlongItsRelativelyLongerSide)
{
    struct Case {
        const char* what;
        SRect image;
        double scale;
        int32_t page;
        SRect source, onPage;
    };
    const SRect wide{0, 0, 1000, 500}, tall{0, 0, 500, 1000}, shifted{200, 100, 1200, 600};
    const Case cases[] = {
        // Scale 1: the page's width filled, the band centred.
        {"wide at scale 1", wide, 1, 1, wide, {0, 1013, 2550, 2288}},
        {"tall at scale 1", tall, 1, 1, tall, {450, 0, 2100, 3300}},
        // 2.5 wide: three pages of two fifths, the last holding the last fifth in half a page.
        {"2.5 wide, page 1", wide, 2.5, 1, {0, 0, 400, 500}, {0, 56, 2550, 3244}},
        {"2.5 wide, page 2", wide, 2.5, 2, {400, 0, 800, 500}, {0, 56, 2550, 3244}},
        {"2.5 wide, page 3", wide, 2.5, 3, {800, 0, 1000, 500}, {0, 56, 1275, 3244}},
        {"2.5 wide from a scrolled position", shifted, 2.5, 3, {1000, 100, 1200, 600}, {0, 56, 1275, 3244}},
        // Tall over two pages: rows split, the band as wide as the page allows.
        {"2 tall, page 1", tall, 2, 1, {0, 0, 500, 500}, {0, 0, 2550, 3300}},
        {"2 tall, page 2", tall, 2, 2, {0, 500, 500, 1000}, {0, 0, 2550, 3300}},
        // Below 1: smaller than a page, on one page.
        {"half size", wide, 0.5, 1, wide, {0, 1331, 1275, 1969}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintGeometry::SourceRect(c.image, kLetter, c.scale, c.page), c.source);
        EXPECT_EQ(PrintGeometry::PageRect(c.image, kLetter, c.scale, c.page), c.onPage);
    }
}

TEST(PrintGeometry, PageCountsAndTheLargestScale)
{
    EXPECT_EQ(PrintGeometry::PageCount(0.4), 1);
    EXPECT_EQ(PrintGeometry::PageCount(1), 1);
    EXPECT_EQ(PrintGeometry::PageCount(2.5), 3);
    // At the largest scale one band fills the page both ways.
    EXPECT_NEAR(PrintGeometry::LargestScale({0, 0, 1000, 500}, kLetter), 11000.0 / 4250.0, 1e-12);
    EXPECT_EQ(PrintGeometry::LargestScale({0, 0, 850, 1100}, kLetter), 1);
    EXPECT_TRUE(PrintGeometry::IsWide({0, 0, 1000, 500}, kLetter));
    EXPECT_FALSE(PrintGeometry::IsWide({0, 0, 500, 1000}, kLetter));
    EXPECT_FALSE((SPage{0, 3300, 300, 300}).IsUsable());
    EXPECT_FALSE((SPage{2550, 3300, 0, 300}).IsUsable());
}

} // namespace
