/*
 * Keeps a record of label and thumbnail beside each list item and paints the rows from these
 * records through its own delegate. A press, the moves and the release run a small state machine:
 * the selection is captured into m_dragged, the insertion row follows the pointer, and the release
 * reports the drop and selects the rows' new places. Painting reads the same state, so the
 * captured rows stay highlighted whatever the base class does to its selection meanwhile.
 */
#include "app/widgets/PhotoListBox.h"

#include "app/widgets/PainterSurface.h"
#include "engine/foundation/ResourceId.h"
#include "engine/foundation/ResourceModule.h"
#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/render/ColorTransform.h"

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kResourceTypeCursor = 1;
const QColor kThumbnailBackground(110, 110, 110);

// The bundle's drag cursor (a PNG, hot spot at its top left corner), else the toolkit's move cursor.
QCursor DragCursor()
{
    const Vantor::CResourceData data = Vantor::FindResourceData(kCursorPhotoDrag, kResourceTypeCursor);
    QPixmap pixmap;
    if (data && pixmap.loadFromData(data.Bytes().data(), uint(data.Bytes().size()), "PNG")) return QCursor(pixmap, 0, 0);
    return QCursor(Qt::DragMoveCursor);
}

} // namespace

// Rows are drawn by the list itself.
class CPhotoListBox::CDelegate final : public QStyledItemDelegate {
public:
    explicit CDelegate(CPhotoListBox& list) : QStyledItemDelegate(&list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list.DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_list.GetItemSize(); }

private:
    CPhotoListBox& m_list;
};

CPhotoListBox::CPhotoListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false);
    // The view may then take one row's size for all, and InsertionIndexAt relies on equal heights
    // when it divides by m_itemHeight.
    setUniformItemSizes(true);
    // Makes the scroll bar's value a pixel offset, which InsertionIndexAt adds to the pointer's y.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not own its delegate; the list is its parent and deletes it.
    setItemDelegate(new CDelegate(*this));
}

CPhotoListBox::~CPhotoListBox() = default;

bool CPhotoListBox::SetItemSize(int itemWidth, int itemHeight, int thumbnailWidth, int thumbnailHeight)
{
    if (itemHeight < thumbnailHeight || itemWidth < thumbnailWidth) return false;
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_thumbnailWidth = thumbnailWidth;
    m_thumbnailHeight = thumbnailHeight;
    // The delegate's size hint reads the new sizes only when the items are laid out again.
    doItemsLayout();
    return true;
}

bool CPhotoListBox::InsertItem(const QString& label, CImage* thumbnail, int row)
{
    row = std::clamp(row, 0, int(m_records.size()));
    // Records and items share their row numbers, so each insertion or removal must change both.
    // The record goes in first, so that the new item has its data by the time it can be drawn.
    m_records.insert(m_records.begin() + row, SRecord{label, thumbnail});
    insertItem(row, label);
    return true;
}

bool CPhotoListBox::RemoveItem(int row)
{
    if (row < 0 || row >= int(m_records.size())) return false;
    m_records.erase(m_records.begin() + row);
    // takeItem hands the item over to the caller, who must delete it.
    delete takeItem(row);
    return true;
}

void CPhotoListBox::RemoveAllItems()
{
    while (count() > 0) delete takeItem(0);
    m_records.clear();
}

void CPhotoListBox::SetItemLabel(int row, const QString& label)
{
    if (row >= 0 && row < int(m_records.size())) m_records[size_t(row)].label = label;
}

QString CPhotoListBox::GetItemLabel(int row) const
{
    return row >= 0 && row < int(m_records.size()) ? m_records[size_t(row)].label : QString();
}

CPhotoListBox::CImage* CPhotoListBox::GetItemThumbnail(int row) const
{
    return row >= 0 && row < int(m_records.size()) ? m_records[size_t(row)].thumbnail.Get() : nullptr;
}

// A 4000 x 3000 view in an 85 x 60 box: the height is min(60, 3000 * 85 / 4000 = 63) = 60 and the
// width min(85, 4000 * 60 / 3000 = 80) = 80. A very flat view of 10000 x 100 would get height 0,
// which is raised to 1. The products are 64-bit because two large int sides could overflow.
Vantor::CIntPoint CPhotoListBox::ThumbnailSize(Vantor::CIntPoint view, Vantor::CIntPoint box)
{
    const int64_t width = view.x != 0 ? view.x : 1;
    const int64_t height = view.y != 0 ? view.y : 1;
    const int64_t th = std::max<int64_t>(std::min<int64_t>(box.y, int64_t(view.y) * box.x / width), 1);
    const int64_t tw = std::max<int64_t>(std::min<int64_t>(box.x, int64_t(view.x) * box.y / height), 1);
    return {int32_t(tw), int32_t(th)};
}

Vantor::CSmartPtr<CPhotoListBox::CImage> CPhotoListBox::MakeThumbnail(Vantor::CMultiResolutionBitmapView* view,
                                                                     const Vantor::CColorTransform* transform) const
{
    if (!view) return nullptr;
    const Vantor::CIntPoint size =
        ThumbnailSize({view->GetWidth(), view->GetHeight()}, {m_thumbnailWidth, m_thumbnailHeight});
    QImage image(size.x, size.y, QImage::Format_RGB32);
    image.fill(kThumbnailBackground);
    {
        // The block ends the painter before the image is converted to a pixmap.
        QPainter painter(&image);
        CPainterSurface surface(painter);
        Vantor::DrawBitmapScaled(*view, surface, transform ? &transform->GetHandle() : nullptr,
                                 Vantor::CIntRect{0, 0, view->GetWidth(), view->GetHeight()},
                                 Vantor::CIntRect{0, 0, size.x, size.y});
    }
    return Vantor::MakeCounted<CImage>(QPixmap::fromImage(image));
}

std::vector<int> CPhotoListBox::GetSelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
    // The selection model gives no row order, and IsDrawnSelected searches the captured rows by
    // bisection.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CPhotoListBox::SelectRow(int row, bool select)
{
    // The release handler passes -1 here when the pointer is over no row.
    if (row < 0 || row >= count()) return;
    selectionModel()->select(model()->index(row, 0), select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void CPhotoListBox::OnMoveItems(int, std::span<const int>) {}

int CPhotoListBox::InsertionIndexAt(QPoint point) const
{
    const int rows = count();
    if (rows == 0 || m_itemHeight <= 0) return 0;
    const int y = point.y() + verticalScrollBar()->value();
    const int row = std::clamp(y >= 0 ? y / m_itemHeight : 0, 0, rows - 1);
    // With rows of 62 and no scrolling, y = 100 is 38 into row 1, past the half of 31, so the
    // result is 2; y = 80 is 18 into it and gives 1. Below the last row the remainder stays large
    // and gives the row count; above the first it is negative and gives 0.
    return y - row * m_itemHeight > m_itemHeight / 2 ? row + 1 : row;
}

void CPhotoListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !GetSelectedRows().empty()) {
        m_pressed = true;
        m_pressPoint = event->position().toPoint();
        m_selectionCaptured = false;
        const int row = indexAt(m_pressPoint).row();
        const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        // A plain press on a selected row makes the base class reduce the selection to that row,
        // so all the selected rows are captured before it sees the event.
        if (row >= 0 && plain && selectionModel()->isRowSelected(row, QModelIndex())) {
            m_dragged = GetSelectedRows();
            m_selectionCaptured = true;
        }
    }
    QListWidget::mousePressEvent(event);
}

void CPhotoListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QPoint moved = point - m_pressPoint;
    if (m_pressed && (std::abs(moved.x()) > kDragStartDistance || std::abs(moved.y()) > kDragStartDistance)) {
        // Other presses let the base class settle the selection first; it is captured once, when
        // the drag starts, and later moves cannot change it.
        if (!m_selectionCaptured) {
            m_dragged = GetSelectedRows();
            m_selectionCaptured = true;
        }
        m_dragging = true;
        m_refused = false;
        if (viewport()->rect().adjusted(0, -kDropMargin, 0, kDropMargin).contains(point)) {
            viewport()->setCursor(DragCursor());
        } else {
            viewport()->setCursor(Qt::ForbiddenCursor);
            m_refused = true;
        }
        const int insertion = InsertionIndexAt(point);
        // ResetDrag leaves -2, which no real insertion row equals, so the first move of a drag
        // repaints.
        if (insertion != m_insertion) {
            m_insertion = insertion;
            viewport()->update();
        }
    }
    QListWidget::mouseMoveEvent(event);
}

void CPhotoListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (m_selectionCaptured) {
        // After a plain click on one of several selected rows, only the row under the pointer
        // stays selected.
        clearSelection();
        SelectRow(indexAt(event->position().toPoint()).row());
        m_selectionCaptured = false;
        viewport()->update();
    }
    viewport()->unsetCursor();
    QListWidget::mouseReleaseEvent(event);
    if (m_dragging && !m_refused && !m_dragged.empty()) {
        // Copies, so that the owner's code run by OnMoveItems cannot change the values used after
        // it.
        const std::vector<int> dragged = m_dragged;
        const int insertion = m_insertion;
        OnMoveItems(insertion, dragged);
        // Rows dragged from above the insertion row leave gaps that shift the block up. Rows 1 and
        // 4 dropped before row 3: one lies above, so the block starts at 3 - 1 = 2 and rows 2 and
        // 3 are selected.
        const int below = int(std::count_if(dragged.begin(), dragged.end(), [insertion](int row) { return row < insertion; }));
        clearSelection();
        for (int row = insertion - below; row < insertion - below + int(dragged.size()); ++row) SelectRow(row);
        OnItemsChanged();
    }
    ResetDrag();
    viewport()->update();
}

void CPhotoListBox::ResetDrag()
{
    m_dragging = false;
    m_refused = false;
    m_selectionCaptured = false;
    m_dragged.clear();
    m_insertion = -2;
}

bool CPhotoListBox::IsDrawnSelected(int row, bool selected) const
{
    // From the capture to the release the highlight comes from m_dragged, not from the state the
    // view passes in.
    if (m_selectionCaptured) return std::binary_search(m_dragged.begin(), m_dragged.end(), row);
    return selected;
}

void CPhotoListBox::DrawItem(QPainter& painter, int row, const QRect& rect, bool selected) const
{
    if (row < 0 || row >= int(m_records.size())) return;
    const SRecord& record = m_records[size_t(row)];
    const bool drawnSelected = IsDrawnSelected(row, selected);
    const QPalette& colours = palette();
    const QColor background = drawnSelected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Base);
    const QColor text = drawnSelected ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text);
    painter.fillRect(rect, background);
    if (const CImage* thumbnail = record.thumbnail.Get())
        painter.drawPixmap(rect.left() + 4 + (m_thumbnailWidth - thumbnail->GetWidth()) / 2,
                           rect.top() + (m_itemHeight - thumbnail->GetHeight()) / 2, thumbnail->GetPixmap());
    QRect label = rect;
    // The label starts 8 pixels right of the thumbnail box, which itself starts at 4; the minimum
    // keeps that start inside a narrow row.
    label.setLeft(std::min(rect.left() + m_thumbnailWidth + 12, rect.right()));
    painter.setPen(text);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, record.label);
}

void CPhotoListBox::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so that the insertion line lies on top of them.
    QListWidget::paintEvent(event);
    if (!m_dragging && !m_refused) return;
    QPainter painter(viewport());
    DrawInsertionLine(painter);
}

void CPhotoListBox::DrawInsertionLine(QPainter& painter) const
{
    int y = 0;
    QRect row;
    // The line runs along the top of the row that follows the drop; for a drop after the last row
    // there is none, so the bottom of the last row serves.
    if (m_insertion >= 0 && m_insertion < count()) {
        row = visualRect(model()->index(m_insertion, 0));
        y = row.top();
    } else if (m_insertion - 1 >= 0 && m_insertion - 1 < count()) {
        row = visualRect(model()->index(m_insertion - 1, 0));
        y = row.bottom() + 1;
    } else {
        return;
    }
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(row.right(), y, row.left(), y);
    painter.drawLine(row.right() - 2, y - 2, row.right() - 2, y + 2);
    painter.drawLine(row.left(), y - 2, row.left(), y + 2);
}
