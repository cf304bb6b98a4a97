/*
 * Runs the viewer on a real tiled bitmap and compares the pixels it shows. A picture of four
 * coloured quadrants is cut into tiles, fitted to a small window and grabbed back once its tiles
 * have arrived. The colours in the corners prove the orientation, and the set of all colours
 * proves that no seam or gap is left.
 */
#include "app/widgets/BitmapResources.h"
#include "app/widgets/BitmapViewer.h"

#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace Vantor;

namespace {

class CPlainViewer final : public CBitmapViewer {
protected:
    // No markers are set in this test, so an empty pixmap will do.
    QPixmap GetMarkerBitmap(int32_t, bool) const override { return {}; }
};

// Four quadrants of one colour each; their borders lie off the tile borders (512).
QImage MakeQuadrants(int width, int height, const QColor (&colours)[4])
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, colours[0]);
    // Taking the rest of the width instead of half again covers the last column of an odd size: 5
    // splits into 2 and 3.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, colours[1]);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, colours[2]);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, colours[3]);
    return image;
}

TEST(BitmapViewerOnTheTileStore, AFittedBitmapShowsEveryTileWithoutSeamsTheRightWayUp)
{
    SetScratchDisks({});
    auto manager = MakeCounted<CTileMemoryManager>(16);
    const QColor colours[4] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(220, 220, 40)};
    auto bitmap = BitmapFromImage(MakeQuadrants(1000, 800, colours), manager);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetLevel(0).tilesAcross, 2);

    CPlainViewer viewer;
    // Without a frame the viewport has the full 300 by 240, which the expected zoom relies on.
    viewer.setFrameShape(QFrame::NoFrame);
    viewer.resize(300, 240);
    viewer.SetPendingTileInterval(10);
    viewer.SetBitmap(bitmap);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.ZoomToFit();
    // 300 / 1000 and 240 / 800 are both 0.3, so the picture fills the window on both axes and no
    // background shows.
    EXPECT_DOUBLE_EQ(viewer.GetZoom(), 0.3);
    EXPECT_EQ(viewer.GetDisplayExtent(), QRect(0, 0, 300, 240));

    const auto image = [&] { return viewer.viewport()->grab().toImage(); };
    // Tiles may arrive after the first paint, so the last corner is polled for up to three seconds
    // before the other pixels are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return image().pixelColor(299, 239) == colours[3]; }, 3000));
    const QImage shown = image();
    EXPECT_EQ(shown.pixelColor(0, 0), colours[0]);
    EXPECT_EQ(shown.pixelColor(299, 0), colours[1]);
    EXPECT_EQ(shown.pixelColor(0, 239), colours[2]);
    std::set<QRgb> seen;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) seen.insert(shown.pixel(x, y));
    // The quadrant borders fall on whole pixels, 500 x 0.3 = 150 and 400 x 0.3 = 120, so no
    // blended colour is expected there. The tile border at 512 falls inside a pixel, at 153.6,
    // where a seam would add a fifth colour.
    EXPECT_EQ(seen, (std::set<QRgb>{colours[0].rgb(), colours[1].rgb(), colours[2].rgb(), colours[3].rgb()}));
}

} // namespace
