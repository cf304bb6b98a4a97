/*
 * Drives a photo list with mouse events sent straight to its viewport and checks what it reports,
 * selects and shows as cursor while rows are dragged. A recording subclass keeps the reported
 * moves and change counts; the fixture fills it with five rows and turns row numbers into points.
 * Further tests cover thumbnail sizes and pixels, item sizes and the labels kept per row.
 */
#include "app/widgets/BitmapResources.h"
#include "app/widgets/PhotoListBox.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Records the drops it is told of.
class CRecordingList final : public CPhotoListBox {
public:
    struct SMove {
        int insertion;
        std::vector<int> rows;
    };
    std::vector<SMove> moves;
    int changes = 0;

protected:
    void OnMoveItems(int insertion, std::span<const int> rows) override
    {
        // The rows are copied because a span owns nothing and may not be valid after the call.
        moves.push_back({insertion, std::vector<int>(rows.begin(), rows.end())});
    }
    void OnItemsChanged() override { ++changes; }
};

class PhotoList : public ::testing::Test {
protected:
    PhotoList()
    {
        // Five rows of 62 pixels take 310, and 40 more leave room for them without scrolling, so
        // Row can compute points without an offset.
        list.resize(420, 5 * 62 + 40);
        for (int i = 0; i < 5; ++i) list.AddItem(QStringLiteral("Image %1").arg(i + 1), nullptr);
        list.show();
        // Lets the pending show and layout events run before a test sends points.
        QApplication::processEvents();
    }

    // The centre of a row, or a point that far into it from its top.
    QPoint Row(int row, int y = 31) const { return {200, row * 62 + y}; }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        // Qt reports no causing button for a move; the held ones are in buttons. For a release,
        // buttons no longer holds the left button, hence Release passes none.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), button, buttons, modifiers);
        // The event is handled before sendEvent returns, so tests can check its effect at once.
        QApplication::sendEvent(list.viewport(), &event);
    }
    void Press(QPoint at, Qt::KeyboardModifiers modifiers = {}) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers); }
    void Move(QPoint at) { Send(QEvent::MouseMove, at, Qt::LeftButton); }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void Select(std::initializer_list<int> rows)
    {
        list.clearSelection();
        for (int row : rows) list.SelectRow(row);
    }
    // Press on the first of the rows, drag in steps to the point and let go there.
    void Drag(int from, QPoint to)
    {
        // The button stays down at the end: tests look at the state in mid-drag and then call
        // Release themselves. The first step of 10 pixels is beyond the start distance of 4.
        Press(Row(from));
        Move(Row(from) + QPoint(0, 10));
        Move(to);
    }

    CRecordingList list;
};

// Point 5 of row 0 lies in its upper half, so the insertion index is 0. Rows 2 and 3 then stand at
// 0 and 1, and the selection follows them. Outside a drag the insertion index is -2.
TEST_F(PhotoList, RowsDroppedBeforeTheFirstAreReportedAndSelectedWhereTheyNowStand)
{
    Select({2, 3});
    Drag(2, Row(0, 5));
    EXPECT_TRUE(list.IsDragging());
    EXPECT_EQ(list.GetInsertionIndex(), 0);
    Release(Row(0, 5));
    ASSERT_EQ(list.moves.size(), 1u);
    EXPECT_EQ(list.moves[0].insertion, 0);
    EXPECT_EQ(list.moves[0].rows, (std::vector<int>{2, 3}));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(list.changes, 1);
    EXPECT_FALSE(list.IsDragging());
    EXPECT_EQ(list.GetInsertionIndex(), -2);
}

TEST_F(PhotoList, RowsDroppedInTheLowerHalfOfTheLastRowGoToTheEnd)
{
    Select({0, 1});
    Drag(0, Row(4, 50));
    Release(Row(4, 50));
    ASSERT_EQ(list.moves.size(), 1u);
    // The insertion index counts rows as they stood before the move: 50 is past the middle of row
    // 4, so it is 5. With the two moved rows taken out from above, they end at 5 - 2 = 3 and 4.
    EXPECT_EQ(list.moves[0].insertion, 5);
    EXPECT_EQ(list.moves[0].rows, (std::vector<int>{0, 1}));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{3, 4}));
}

TEST_F(PhotoList, ADragStartsOnlyBeyondFourPixels)
{
    Select({1});
    Press(Row(1));
    // Each axis is measured by itself: 4 pixels both ways is still a click, 5 down alone is a
    // drag.
    Move(Row(1) + QPoint(4, -4));
    EXPECT_FALSE(list.IsDragging());
    Move(Row(1) + QPoint(0, 5));
    EXPECT_TRUE(list.IsDragging());
    // This drop is reported although the pointer never left row 1.
    Release(Row(1) + QPoint(0, 5));

    Select({1});
    Press(Row(1));
    Move(Row(1) + QPoint(-4, 4));
    Release(Row(1) + QPoint(-4, 4));
    EXPECT_EQ(list.moves.size(), 1u); // only the first, real drag reported itself
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1})); // a click keeps the row under the pointer
}

TEST_F(PhotoList, ADropMoreThanFifteenPixelsOutsideIsRefusedUnderTheNoCursor)
{
    Select({3});
    // 14 pixels above the viewport is still within the margin of 15; the move to 16 goes beyond
    // it.
    Drag(3, QPoint(200, -14));
    EXPECT_FALSE(list.IsDropRefused());
    EXPECT_NE(list.viewport()->cursor().shape(), Qt::ForbiddenCursor);
    Move(QPoint(200, -16));
    EXPECT_TRUE(list.IsDropRefused());
    EXPECT_EQ(list.viewport()->cursor().shape(), Qt::ForbiddenCursor);
    // Letting go there reports neither a move nor a change, and the cursor must be given back.
    Release(QPoint(200, -16));
    EXPECT_TRUE(list.moves.empty());
    EXPECT_EQ(list.changes, 0);
    EXPECT_NE(list.viewport()->cursor().shape(), Qt::ForbiddenCursor);

    const int below = list.viewport()->height() + 16;
    Select({0});
    Drag(0, QPoint(200, below));
    Release(QPoint(200, below));
    EXPECT_TRUE(list.moves.empty());
}

TEST_F(PhotoList, ThumbnailsKeepTheirAspectAndFitTheBox)
{
    struct SCase {
        Vantor::CIntPoint view, box, expected;
    };
    // The tighter side decides and the other is truncated: 3000 by 1000 gets width 85 and height
    // 85 * 1000 / 3000 = 28. Neither side drops below 1, which covers the very flat view and the
    // empty one.
    const SCase cases[] = {
        {{3000, 1000}, {85, 60}, {85, 28}},
        {{1000, 3000}, {85, 60}, {20, 60}},
        {{85, 60}, {85, 60}, {85, 60}},
        {{10000, 1}, {85, 60}, {85, 1}},
        {{0, 0}, {85, 60}, {1, 1}},
    };
    for (const SCase& c : cases) {
        const Vantor::CIntPoint size = CPhotoListBox::ThumbnailSize(c.view, c.box);
        EXPECT_EQ(size.x, c.expected.x) << c.view.x << "x" << c.view.y;
        EXPECT_EQ(size.y, c.expected.y) << c.view.x << "x" << c.view.y;
    }
}

TEST_F(PhotoList, AThumbnailShowsTheWholeView)
{
    QImage picture(300, 100, QImage::Format_RGB32);
    // One colour throughout survives scaling unchanged, so a corner that shows anything else means
    // the view was cut or shifted.
    picture.fill(QColor(200, 30, 40));
    const auto manager = Vantor::MakeCounted<Vantor::CTileMemoryManager>(16);
    const auto bitmap = BitmapFromImage(picture, manager.Get());
    ASSERT_TRUE(bitmap);
    const auto view = bitmap->CreateView(0, Vantor::CMultiResolutionBitmap::kCacheOneTileRow, 0);
    const auto thumbnail = list.MakeThumbnail(view.Get(), nullptr);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->GetWidth(), 85);
    EXPECT_EQ(thumbnail->GetHeight(), 28);
    const QImage pixels = thumbnail->GetPixmap().toImage();
    for (QPoint at : {QPoint(0, 0), QPoint(84, 27), QPoint(42, 14)}) EXPECT_EQ(pixels.pixelColor(at), QColor(200, 30, 40));
    EXPECT_EQ(list.MakeThumbnail(nullptr, nullptr), nullptr);
}

TEST_F(PhotoList, ItemSizesMustHoldTheThumbnailBox)
{
    EXPECT_TRUE(list.SetItemSize(400, 82, 120, 80));
    // A height of 50 cannot hold a box 80 high. The refused call must leave the sizes of the
    // accepted one in place.
    EXPECT_FALSE(list.SetItemSize(400, 50, 120, 80));
    EXPECT_EQ(list.GetItemSize(), QSize(400, 82));
    EXPECT_EQ(list.GetThumbnailBox(), QSize(120, 80));
}

TEST_F(PhotoList, RecordsFollowInsertRemoveAndLabels)
{
    EXPECT_TRUE(list.InsertItem(QStringLiteral("first"), nullptr, 0));
    EXPECT_EQ(list.count(), 6);
    EXPECT_EQ(list.GetItemLabel(0), QStringLiteral("first"));
    // Row 1 is the former row 0, pushed down by the insertion; removing row 0 brings it back up
    // with its new label.
    list.SetItemLabel(1, QStringLiteral("renamed"));
    EXPECT_EQ(list.GetItemLabel(1), QStringLiteral("renamed"));
    // Six items have rows 0 to 5, so 6 is just past the end.
    EXPECT_FALSE(list.RemoveItem(6));
    EXPECT_TRUE(list.RemoveItem(0));
    EXPECT_EQ(list.GetItemLabel(0), QStringLiteral("renamed"));
    list.RemoveAllItems();
    EXPECT_EQ(list.count(), 0);
}

} // namespace
