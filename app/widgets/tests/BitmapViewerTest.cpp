/*
 * Drives a CBitmapViewer with Qt events and grabbed pixels to check tile loading, scrolling,
 * centring, marker dragging, the wheel and zooming. The fixture gives each test a fresh viewer;
 * Show hands it a fake image and returns a reference, through which the test reads load counts and
 * tile positions while the viewer owns the image. Mouse events go straight to the viewport, and
 * finished drags come back through the overridden drop hook. Painting and tile loading are
 * separate steps, so a test that expects image colours has to let the event loop run first.
 */
#include "FakeViewerImage.h"

#include "app/widgets/BitmapViewer.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

using namespace Vantor;

namespace {

constexpr int kNoWait = 3600 * 1000; // a pending-tile timer that does not fire during the test

// A viewer with plain square icons (blue for kind 3, green for kind 2) that records its drops.
class CTestViewer final : public CBitmapViewer {
public:
    // A copy of the position taken while the hook runs, so later marker changes do not alter a
    // recorded drop.
    struct SDrop {
        int index;
        CDoublePoint position;
    };
    std::vector<SDrop> drops;

protected:
    // A solid fill lets one pixel tell which kind of marker covers a point. A marker's position
    // lies inside its 32 x 32 icon and not on the corner: the kind-2 marker at (10, 10) also
    // covers (0, 0).
    QPixmap GetMarkerBitmap(int32_t, bool kind2) const override
    {
        QPixmap icon(32, 32);
        icon.fill(kind2 ? Qt::green : Qt::blue);
        return icon;
    }
    // Reads the position back from the viewer, so the tests also check that the new position is
    // already stored when the hook is called. The index must be valid, as it is used without a
    // check.
    void OnMarkerDropped(int index) override { drops.push_back({index, GetMarkerPositions()[size_t(index)]}); }
};

// The location is built from the flag's raw pointer; the returned ref carries the counted pointer
// as well, which keeps the flag alive after this function ends.
CFlagLocationRef MakeMarker(int32_t kind, CDoublePoint position)
{
    auto flag = MakeCounted<CFlag>(CFlagID());
    flag->SetKind(kind);
    return {MakeCounted<CFlagLocation>(flag.Get(), CSerialNumber(), position), flag};
}

class BitmapViewer : public ::testing::Test {
protected:
    // A viewer of the client size showing a fake image at zoom 1.
    CFakeViewerImage& Show(int32_t width, int32_t height, QSize client, int interval = 10)
    {
        auto image = std::make_unique<CFakeViewerImage>(width, height, 16);
        // Taken before the move below: moving the unique_ptr hands over the object without
        // relocating it, so the reference stays valid while the viewer keeps this image.
        CFakeViewerImage& result = *image;
        // Without a frame the viewport can fill the whole client size, which the pixel positions
        // and centring numbers in the tests rely on.
        viewer.setFrameShape(QFrame::NoFrame);
        viewer.resize(client);
        viewer.SetPendingTileInterval(interval);
        viewer.SetImage(std::move(image));
        viewer.SetZoom(1.0, true);
        viewer.show();
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        return result;
    }

    // Grabbing renders the viewport at once, so each call is also one more paint; the tile tests
    // count on that.
    QColor Pixel(QPoint client) { return viewer.viewport()->grab().toImage().pixelColor(client); }

    // Waits until the pixel shows the colour.
    bool Shows(QPoint client, const QColor& colour)
    {
        // qWaitFor runs the event loop between its polls, which is what lets the pending-tile
        // timer load tiles; it gives up after two seconds.
        return QTest::qWaitFor([&] { return Pixel(client) == colour; }, 2000);
    }

    // The buttons argument is the state after the event: the left button for a press or a drag,
    // none for a release.
    void Mouse(QEvent::Type type, QPoint client, Qt::MouseButtons buttons)
    {
        // A move is caused by no button, so Qt expects NoButton here even while one is held down.
        QMouseEvent event(type, QPointF(client), viewer.viewport()->mapToGlobal(QPointF(client)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewer.viewport(), &event);
    }

    CTestViewer viewer;
};

TEST_F(BitmapViewer, TilesNotInMemoryShowPlaceholdersThatTheTimerTurnsIntoTheImageLoadingEachOnce)
{
    CFakeViewerImage& image = Show(64, 48, QSize(100, 80), kNoWait);
    // Painted twice at least (on show and by the grab): the tiles are queued, not read.
    EXPECT_EQ(Pixel(QPoint(8, 8)), CBitmapViewer::kPlaceholderColour);
    EXPECT_EQ(Pixel(QPoint(70, 8)), CBitmapViewer::kOutsideColour);
    // 64 x 48 in tiles of 16 gives 4 x 3 = 12. The count stays at 12 after repeated paints, so a
    // tile already queued is not queued again.
    EXPECT_EQ(viewer.GetPendingTiles().size(), 12u);
    EXPECT_TRUE(viewer.IsPendingTimerActive());
    for (int loads : image.loads) EXPECT_EQ(loads, 0);

    // The new interval has to reach the timer that is already running; otherwise the hour-long
    // wait would outlast the polls below.
    viewer.SetPendingTileInterval(10);
    EXPECT_TRUE(Shows(QPoint(8, 8), CFakeViewerImage::TileColour(image.TileIndexAtDisplay(8, 8))));
    EXPECT_TRUE(Shows(QPoint(63, 47), CFakeViewerImage::TileColour(image.TileIndexAtDisplay(63, 47))));
    for (int loads : image.loads) EXPECT_EQ(loads, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.IsPendingTimerActive(); }, 2000));
}

// 40000 is more than a signed 16-bit coordinate can hold (32767), so the far end shows whether
// positions survive at full size.
TEST_F(BitmapViewer, AnExtentOf40000PixelsScrollsToItsEndAndDrawsItsLastTiles)
{
    CFakeViewerImage& image = Show(40000, 48, QSize(200, 100));
    viewer.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    const int width = viewer.viewport()->width();
    // The end of the range puts the last image column at the right edge: with a viewport 200 wide
    // the position is 39800, and client x 199 shows column 39999.
    EXPECT_EQ(viewer.GetScrollPosition().x(), 40000 - width);
    EXPECT_TRUE(Shows(QPoint(width - 1, 20), CFakeViewerImage::TileColour(image.TileIndexAtDisplay(39999, 20))));
    EXPECT_TRUE(Shows(QPoint(0, 20), CFakeViewerImage::TileColour(image.TileIndexAtDisplay(40000 - width, 20))));
    EXPECT_EQ(image.loads[0], 0); // the first tiles were never in sight
}

TEST_F(BitmapViewer, ASmallImageIsCentredWithoutBarsAndFitsTheClient)
{
    viewer.SetCentreWhenSmaller(true);
    CFakeViewerImage& image = Show(64, 48, QSize(200, 200));
    // Half of the free room on each side: (200 - 64) / 2 = 68 and (200 - 48) / 2 = 76. Client (69,
    // 77) is therefore image pixel (1, 1), and x 60 still lies left of the image.
    EXPECT_EQ(viewer.GetCenteringOffset(), QPoint(68, 76));
    EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(Shows(QPoint(69, 77), CFakeViewerImage::TileColour(image.TileIndexAtDisplay(1, 1))));
    EXPECT_EQ(Pixel(QPoint(60, 100)), CBitmapViewer::kOutsideColour);

    viewer.ZoomToFit();
    // The tighter direction decides: 200 / 64 = 3.125 is less than 200 / 48, and the height
    // becomes 48 * 3.125 = 150.
    EXPECT_DOUBLE_EQ(viewer.GetZoom(), 200.0 / 64);
    EXPECT_EQ(viewer.GetDisplayExtent(), QRect(0, 0, 200, 150));
}

// The offset between cursor and hot spot is fixed at the press: grabbed at (22, 12) for a hot spot
// drawn at (20, 10), a release at (37, 32) drops at (35, 30). The limit is the image extent
// itself, so x may become 64. A click must return the exact 20.3 and 10.4 and not the rounded
// drawing position.
TEST_F(BitmapViewer, DraggedMarkersDropWhereTheCursorTookTheirHotSpot)
{
    Show(64, 48, QSize(100, 80));
    const struct {
        const char* what;
        QPoint press, release;
        CDoublePoint dropped;
    } cases[] = {
        {"grabbed at the hot spot", {20, 10}, {35, 30}, {35, 30}},
        {"grabbed beside the hot spot keeps the offset", {22, 12}, {37, 32}, {35, 30}},
        {"beyond the image stops at its edge", {20, 10}, {500, -40}, {64, 0}},
        {"a click without moving keeps the position", {20, 10}, {20, 10}, {20.3, 10.4}},
    };
    for (const auto& c : cases) {
        // Set anew for each case, since the previous drag has moved the marker.
        viewer.SetMarkers({MakeMarker(3, {20.3, 10.4})}, {{20.3, 10.4}});
        viewer.drops.clear();
        Mouse(QEvent::MouseButtonPress, c.press, Qt::LeftButton);
        EXPECT_EQ(viewer.GetDraggedMarker(), 0) << c.what;
        EXPECT_EQ(viewer.viewport()->cursor().shape(), Qt::BlankCursor) << c.what;
        // Goes through the midpoint so that a drag takes two steps. In the click case both moves
        // land on the press point, and even then the fraction has to survive.
        Mouse(QEvent::MouseMove, (c.press + c.release) / 2, Qt::LeftButton);
        Mouse(QEvent::MouseMove, c.release, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, c.release, Qt::NoButton);
        // ASSERT, because the lines below read drops[0].
        ASSERT_EQ(viewer.drops.size(), 1u) << c.what;
        EXPECT_EQ(viewer.drops[0].index, 0);
        EXPECT_DOUBLE_EQ(viewer.drops[0].position.x, c.dropped.x) << c.what;
        EXPECT_DOUBLE_EQ(viewer.drops[0].position.y, c.dropped.y) << c.what;
        EXPECT_EQ(viewer.GetDraggedMarker(), -1);
        EXPECT_NE(viewer.viewport()->cursor().shape(), Qt::BlankCursor) << c.what;
    }
}

TEST_F(BitmapViewer, ALostGrabDropsTheMarkerWhereItWasDrawn)
{
    Show(64, 48, QSize(100, 80));
    const struct {
        const char* what;
        std::function<void()> lose;
    } cases[] = {
        {"focus lost", [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             // Sent to the viewer and not to the viewport, unlike the mouse events.
             QCoreApplication::sendEvent(&viewer, &out);
         }},
        {"button released elsewhere", [&] { Mouse(QEvent::MouseMove, QPoint(50, 40), Qt::NoButton); }},
    };
    for (const auto& c : cases) {
        viewer.SetMarkers({MakeMarker(3, {20, 10})}, {{20, 10}});
        viewer.drops.clear();
        Mouse(QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
        Mouse(QEvent::MouseMove, QPoint(30, 25), Qt::LeftButton);
        c.lose();
        ASSERT_EQ(viewer.drops.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(viewer.drops[0].position.x, 30) << c.what;
        EXPECT_DOUBLE_EQ(viewer.drops[0].position.y, 25) << c.what;
        EXPECT_EQ(viewer.GetDraggedMarker(), -1) << c.what;
    }
}

TEST_F(BitmapViewer, AfterAScrollTheDraggedMarkerFollowsTheCursorOntoTheNewPart)
{
    Show(400, 300, QSize(100, 80));
    viewer.SetMarkers({MakeMarker(3, {20, 10})}, {{20, 10}});
    Mouse(QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPoint(30, 20), Qt::LeftButton);
    viewer.ScrollToPosition(QPoint(50, 40));
    // No mouse event follows the scroll, yet the marker moves: the cursor still at client (30, 20)
    // plus the scroll position (50, 40) gives (80, 60).
    EXPECT_DOUBLE_EQ(viewer.GetMarkerPositions()[0].x, 80);
    EXPECT_DOUBLE_EQ(viewer.GetMarkerPositions()[0].y, 60);
    Mouse(QEvent::MouseButtonRelease, QPoint(30, 20), Qt::NoButton);
    ASSERT_EQ(viewer.drops.size(), 1u);
    EXPECT_DOUBLE_EQ(viewer.drops[0].position.x, 80);
    EXPECT_DOUBLE_EQ(viewer.drops[0].position.y, 60);
}

TEST_F(BitmapViewer, OnlyKindThreeMarkersAreHitAndTheLowerIndexLiesOnTop)
{
    Show(64, 48, QSize(100, 80));
    viewer.SetMarkers({MakeMarker(3, {30, 30}), MakeMarker(3, {34, 32}), MakeMarker(2, {10, 10}), MakeMarker(1, {50, 40})},
                      {{30, 30}, {34, 32}, {10, 10}, {50, 40}});
    EXPECT_EQ(viewer.HitTestMarker(QPoint(20, 20)), 0); // in both icons
    // This point is 10 right and 7 below the first position, past that icon, but just 6 and 5 from
    // the second.
    EXPECT_EQ(viewer.HitTestMarker(QPoint(40, 37)), 1); // only in the second
    EXPECT_EQ(viewer.HitTestMarker(QPoint(5, 5)), -1);  // a kind-2 marker is shown, not dragged
    // Both overlapping icons are blue, so the order is proved by the hit test above and not by
    // this pixel.
    EXPECT_EQ(Pixel(QPoint(20, 20)), QColor(Qt::blue));
    EXPECT_EQ(Pixel(QPoint(0, 0)), QColor(Qt::green));
    const QColor unmarked = Pixel(QPoint(55, 44)); // a kind-1 marker is not drawn
    EXPECT_NE(unmarked, QColor(Qt::blue));
    EXPECT_NE(unmarked, QColor(Qt::green));
}

TEST_F(BitmapViewer, TheWheelScrollsDownAndControlScrollsAcross)
{
    Show(400, 300, QSize(100, 80));
    const auto turn = [&](Qt::KeyboardModifiers modifiers) {
        // The pixel delta is left empty, so the handler has to work from the angle delta; -120 is
        // one notch towards the user.
        QWheelEvent wheel(QPointF(10, 10), viewer.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer.viewport(), &wheel);
    };
    turn(Qt::NoModifier);
    // Read from the viewport, because scroll bars may take room from the 100 x 80. A height of 66
    // would give 3 * (66 / 8) = 24, with the division rounding down first.
    const QSize client = viewer.viewport()->size();
    EXPECT_EQ(viewer.GetScrollPosition(), QPoint(0, std::min(3 * (client.height() / 8), client.height())));
    turn(Qt::ControlModifier);
    EXPECT_EQ(viewer.GetScrollPosition().x(), std::min(3 * (client.width() / 8), client.width()));
}

TEST_F(BitmapViewer, ZoomingKeepsTheCentreInPlace)
{
    Show(400, 300, QSize(100, 80));
    // Far enough from the edges that the position needed after zooming is not cut off at the end
    // of the scroll range.
    viewer.ScrollToPosition(QPoint(100, 100));
    const QPoint centre = viewer.GetVisibleRect().center();
    viewer.ZoomIn();
    EXPECT_DOUBLE_EQ(viewer.GetZoom(), 2.0);
    EXPECT_EQ(viewer.GetDisplayExtent(), QRect(0, 0, 800, 600));
    // center() rounds to whole pixels and doubling the old centre doubles that error, so a few
    // pixels of difference are allowed.
    EXPECT_LE((viewer.GetVisibleRect().center() - centre * 2).manhattanLength(), 3);
    viewer.SetZoomLocked(true);
    // With the zoom locked, the request is ignored and the factor stays at 2.
    viewer.ZoomOut();
    EXPECT_DOUBLE_EQ(viewer.GetZoom(), 2.0);
}

} // namespace
