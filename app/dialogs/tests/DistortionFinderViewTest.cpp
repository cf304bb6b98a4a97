// The distortion finder: where the twelve markers stand by default, that they stay for the run
// (flags with y from the image's bottom), go back only where they lie outside a smaller image,
// count as placed once dragged, and survive a failed load.
#include "app/dialogs/DistortionFinderView.h"
#include "app/widgets/BitmapViewerGeometry.h"

#include "DistortionTesting.h"

#include "engine/project/FlagSet.h"
#include "testing/TempFolder.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace DistortionTesting;
using Vantor::CDoublePoint;

// Drives a real, shown finder view with pictures saved to a temporary folder, loading images by
// index and sending mouse events to its viewport. The marker locations live in a flag set reached
// through the view class, not in one view, so the fixture resets it before and after each test. A
// test that needs a view makes the project first, then the view, then calls ShowImage, which
// brings the markers. Marker positions count y from the top and stored flags from the bottom,
// hence the height minus y in the comparisons.
class DistortionFinderView : public ::testing::Test {
protected:
    DistortionFinderView()
    {
        // Creates the tile memory only if the application has none yet, so later tests in the same
        // run reuse it.
        EnsureTileMemory();
        CDistortionFinderView::ResetMarkerFlags();
    }
    ~DistortionFinderView() override { CDistortionFinderView::ResetMarkerFlags(); }

    // Leaves the view shown and initialised but without an image, so that a test can also check
    // that state. The fixture owns the view; the reference holds until the next call or the end of
    // the test.
    CDistortionFinderView& MakeView(Vantor::CProject& project)
    {
        view = std::make_unique<CDistortionFinderView>(project);
        view->resize(640, 480);
        view->show();
        view->InitializeViewer();
        return *view;
    }

    // The flag locations of the markers (y from the bottom), in marker order.
    static std::vector<CDoublePoint> StoredLocations()
    {
        Vantor::FlagLocationList list;
        // The markers are filed under kNoImageSerial, not under the serial of the image shown,
        // which lets them outlast a change of image.
        CDistortionFinderView::MarkerFlags().GetFlagsOfImage(Vantor::kNoImageSerial, list);
        std::vector<CDoublePoint> positions;
        for (const auto& ref : list) positions.push_back(ref.location->GetPosition());
        return positions;
    }

    void Mouse(QEvent::Type type, QPoint client, Qt::MouseButtons buttons)
    {
        // Qt tells the button that changed apart from those still held: a move changes none, and
        // on a release the left button has changed but is no longer held, so the caller passes an
        // empty set. sendEvent delivers before it returns, so the effect can be checked at once.
        QMouseEvent event(type, QPointF(client), view->viewport()->mapToGlobal(QPointF(client)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }

    // Declared before the view: members are destroyed in reverse order, so the view is gone before
    // the folder.
    Testing::CTempFolder folder;
    std::unique_ptr<CDistortionFinderView> view;
};

TEST_F(DistortionFinderView, DefaultPlacesAreRoundedToTheNearestPixelOverAWideProduct)
{
    // A half is rounded up: 500.5 gives 501. Index 12, one past the last marker, yields the origin
    // and icon 0.
    const struct {
        int index;
        int32_t width, height;
        CDoublePoint expected;
        int32_t icon;
    } cases[] = {
        {0, 1001, 667, {250, 83}, 166},  {1, 1001, 667, {501, 83}, 166},   // 250.25, 500.5 and 83.375
        {2, 1001, 667, {751, 83}, 166},  {3, 1001, 667, {876, 167}, 240},  // 750.75; 875.875, 166.75
        {5, 1001, 667, {876, 500}, 240}, {7, 1001, 667, {501, 584}, 235},  // 500.25; 583.625
        {9, 1001, 667, {125, 167}, 217}, {11, 1001, 667, {125, 500}, 217}, // 125.125
        {3, 2147483647, 8, {1879048191, 2}, 240}, // 7/8 of the largest width: the product needs 64 bits
        {12, 1001, 667, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const CDoublePoint p = CDistortionFinderView::GetDefaultPosition(c.index, c.width, c.height);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(CDistortionFinderView::GetMarkerIconId(c.index), c.icon);
    }
}

TEST_F(DistortionFinderView, MarkersStartAtTheirDefaultsAndCountAsPlacedOnlyOnceDragged)
{
    auto project = MakeProject(folder.Path(), {Plain(800, 600)});
    CDistortionFinderView& finder = MakeView(*project);
    Vantor::CControlPointMatrix points(4, 3);
    EXPECT_FALSE(finder.CopyMarkerPositions(points)); // no image yet: no markers
    ASSERT_TRUE(finder.ShowImage(0));
    ASSERT_EQ(finder.GetMarkers().size(), 12u);
    const std::vector<CDoublePoint> stored = StoredLocations();
    ASSERT_EQ(stored.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const CDoublePoint expected = CDistortionFinderView::GetDefaultPosition(i, 800, 600);
        EXPECT_EQ(finder.GetMarkerPositions()[size_t(i)].x, expected.x);
        EXPECT_EQ(finder.GetMarkerPositions()[size_t(i)].y, expected.y);
        EXPECT_EQ(stored[size_t(i)].y, 600 - expected.y) << i; // from the bottom
    }
    // A false result does not mean that the matrix was left alone: the default places are copied
    // into it as well.
    EXPECT_FALSE(finder.CopyMarkerPositions(points));
    EXPECT_EQ(points.At(1, 1).x, 700); // marker 4 all the same

    // Drag marker 4 (the middle of the right line) 40 client pixels left and 20 up.
    const QPoint hotSpot =
        finder.MarkerRectToClient(finder.GetMarkerRect(4)).topLeft() + BitmapViewerGeometry::kMarkerHotSpot;
    Mouse(QEvent::MouseButtonPress, hotSpot, Qt::LeftButton);
    // The first move goes only halfway. The marker must end 40 and 20 client pixels from the
    // press, not at the sum of both moves, 60 and 30.
    Mouse(QEvent::MouseMove, hotSpot + QPoint(-20, -10), Qt::LeftButton);
    Mouse(QEvent::MouseMove, hotSpot + QPoint(-40, -20), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, hotSpot + QPoint(-40, -20), Qt::NoButton);
    EXPECT_TRUE(finder.CopyMarkerPositions(points));
    EXPECT_EQ(finder.GetSelectedMarker(), 4);
    const CDoublePoint moved = finder.GetMarkerPositions()[4];
    // Dividing by the zoom turns client pixels into image pixels: at a zoom of 0.5, 40 of them
    // would be 80. The tolerance is two client pixels.
    EXPECT_NEAR(moved.x, 700 - 40 / finder.GetZoom(), 2 / finder.GetZoom());
    EXPECT_NEAR(moved.y, 300 - 20 / finder.GetZoom(), 2 / finder.GetZoom());
    EXPECT_EQ(points.At(1, 1).x, moved.x);
    EXPECT_EQ(StoredLocations()[4].y, 600 - moved.y);
}

TEST_F(DistortionFinderView, MarkersPlacedOnALargeImageGoBackOnlyWhereTheyLieOutsideASmallerOne)
{
    auto project = MakeProject(folder.Path(), {Plain(3000, 2000), Plain(1600, 1200)});
    CDistortionFinderView& finder = MakeView(*project);
    ASSERT_TRUE(finder.ShowImage(0));
    // Stored locations (y from the bottom) as the user left them on 3000 x 2000.
    const CDoublePoint placed[12] = {{700, 1150},  {1500, 1190}, {2300, 1210}, {1590, 500}, {1610, 1000},
                                     {2900, 1900}, {400, 300},   {1200, 200},  {1600, 1200}, {100, 100},
                                     {150, 1100},  {120, 1800}};
    // The far edge counts as inside: marker 8 at (1600, 1200) is kept. One coordinate is enough to
    // send a marker back: marker 4 fails by its x of 1610 alone, marker 11 by its y of 1800 alone.
    const bool kept[12] = {true, true, false, true, false, false, true, true, true, true, true, false};
    Vantor::FlagLocationList list;
    CDistortionFinderView::MarkerFlags().GetFlagsOfImage(Vantor::kNoImageSerial, list);
    ASSERT_EQ(list.size(), 12u);
    // The list refers to the stored locations themselves, so this changes the shared set behind
    // the view's back; the next ShowImage has to pick it up.
    for (size_t i = 0; i < 12; ++i) list[i].location->SetPosition(placed[i], 0);

    ASSERT_TRUE(finder.ShowImage(1));
    EXPECT_EQ(finder.GetImageSize(), QSize(1600, 1200));
    const std::vector<CDoublePoint> stored = StoredLocations();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const CDoublePoint defaults = CDistortionFinderView::GetDefaultPosition(i, 1600, 1200);
        // Defaults count y from the top and are turned over here: marker 2 returns to x 1200 (3/4
        // of 1600) and y 1200 - 150 = 1050.
        const CDoublePoint expected = kept[i] ? placed[i] : CDoublePoint{defaults.x, 1200 - defaults.y};
        EXPECT_EQ(stored[size_t(i)].x, expected.x);
        EXPECT_EQ(stored[size_t(i)].y, expected.y);
        EXPECT_EQ(finder.GetMarkerPositions()[size_t(i)].y, 1200 - expected.y); // shown from the top
    }
    Vantor::CControlPointMatrix points(4, 3);
    EXPECT_TRUE(finder.CopyMarkerPositions(points)); // reused markers count as placed
}

TEST_F(DistortionFinderView, MarkerSelectionWrapsBothWays)
{
    auto project = MakeProject(folder.Path(), {Plain(800, 600)});
    CDistortionFinderView& finder = MakeView(*project);
    ASSERT_TRUE(finder.ShowImage(0));
    EXPECT_EQ(finder.GetSelectedMarker(), 0);
    finder.SelectPreviousMarker();
    EXPECT_EQ(finder.GetSelectedMarker(), 11);
    finder.SelectNextMarker();
    EXPECT_EQ(finder.GetSelectedMarker(), 0);
}

TEST_F(DistortionFinderView, AFailedLoadKeepsTheMarkersAndShowsTheNoPictureText)
{
    auto project = MakeProject(folder.Path(), {Plain(800, 600), Plain(640, 480)});
    CDistortionFinderView& finder = MakeView(*project);
    ASSERT_TRUE(finder.ShowImage(0));
    Vantor::FlagLocationList list;
    CDistortionFinderView::MarkerFlags().GetFlagsOfImage(Vantor::kNoImageSerial, list);
    // The default x of marker 3 is 700 on this image, so 650 reveals a failed load that puts the
    // markers back.
    list[3].location->SetPosition({650, 222}, 0);
    const std::vector<CDoublePoint> before = StoredLocations();

    // Removed only after the project has listed it: index 1 stays valid and just the reading of
    // the file fails.
    std::filesystem::remove(folder / "picture2.png");
    const struct {
        int32_t index;
        const char* what;
    } cases[] = {{5, "an index beyond the images"}, {1, "a file that is gone"}};
    // Image 0 is not loaded again between the cases, so the second failure starts from a view that
    // is already empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(finder.ShowImage(c.index));
        EXPECT_FALSE(finder.HasImage());
        EXPECT_TRUE(finder.GetImageSize().isEmpty());
        EXPECT_EQ(CDistortionFinderView::MarkerFlags().GetFlagCount(), 12u);
        const std::vector<CDoublePoint> after = StoredLocations();
        for (size_t i = 0; i < 12; ++i) EXPECT_EQ(after[i].x, before[i].x) << i;
        // The text is drawn on the button face: the middle of the view shows no image colour.
        const QImage shot = finder.viewport()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(5, 5), finder.palette().color(QPalette::Button));
    }
}

} // namespace
