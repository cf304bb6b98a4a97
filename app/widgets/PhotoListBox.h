// CPhotoListBox: a multiple-selection list with one row per photograph: a thumbnail on the left and
// a one-line label beside it, rows of one fixed size. The user drags the selected rows to another
// place with the mouse (our own press, move and release, not Qt's drag and drop): a drag starts
// once the pointer moved more than 4 pixels, a black insertion line shows where the rows would go,
// and outside the list (15 pixels of slack above and below) the drop is refused under the "no"
// cursor. A drop only reports itself (OnMoveItems, then OnItemsChanged) and selects the rows where
// the moved ones now stand: moving the records is the owner's business.
//
// Thumbnails (CPhotoListBox::CImage) are small screen pictures shared by reference count between
// the list and its owner's cache. Main thread only.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <QListWidget>
#include <QPixmap>
#include <QPoint>

#include <span>
#include <vector>

namespace Vantor {
class CColorTransform;
class CMultiResolutionBitmapView;
} // namespace Vantor

inline constexpr int32_t kCursorPhotoDrag = 1001;

class CPhotoListBox : public QListWidget {
public:
    class CImage : public Vantor::CRefCount {
    public:
        explicit CImage(QPixmap pixmap) : m_pixmap(std::move(pixmap)) {}
        const QPixmap& GetPixmap() const { return m_pixmap; }
        int GetWidth() const { return m_pixmap.width(); }
        int GetHeight() const { return m_pixmap.height(); }

    private:
        QPixmap m_pixmap;
    };

    // Pixels the pointer moves before a drag starts (more than this), and the slack above and
    // below the list within which a drop is taken.
    static constexpr int kDragStartDistance = 4;
    static constexpr int kDropMargin = 15;

    explicit CPhotoListBox(QWidget* parent = nullptr);
    ~CPhotoListBox() override;

    // False, with nothing changed, when the thumbnail box does not fit the item box.
    bool SetItemSize(int itemWidth, int itemHeight, int thumbnailWidth, int thumbnailHeight);
    QSize GetItemSize() const { return {m_itemWidth, m_itemHeight}; }
    QSize GetThumbnailBox() const { return {m_thumbnailWidth, m_thumbnailHeight}; }

    // Row 0 .. the item count; the thumbnail may be null.
    bool InsertItem(const QString& label, CImage* thumbnail, int row);
    void AddItem(const QString& label, CImage* thumbnail) { InsertItem(label, thumbnail, count()); }
    bool RemoveItem(int row);
    void RemoveAllItems();
    void SetItemLabel(int row, const QString& label);
    QString GetItemLabel(int row) const;
    CImage* GetItemThumbnail(int row) const;

    // The size of a thumbnail of a view W x H in a box w x h: it keeps its aspect and fits.
    static Vantor::CIntPoint ThumbnailSize(Vantor::CIntPoint view, Vantor::CIntPoint box);
    // The whole view drawn into a thumbnail of that size on grey (the transform may be null); null
    // without a view.
    Vantor::CSmartPtr<CImage> MakeThumbnail(Vantor::CMultiResolutionBitmapView* view,
                                            const Vantor::CColorTransform* transform) const;

    // The selected rows, ascending.
    std::vector<int> GetSelectedRows() const;
    void SelectRow(int row, bool select = true);

    // The drag as it stands (tests).
    bool IsDragging() const { return m_dragging; }
    bool IsDropRefused() const { return m_refused; }
    int GetInsertionIndex() const { return m_insertion; }
    // The row before which a drop at the point (viewport coordinates) puts the rows.
    int InsertionIndexAt(QPoint point) const;

protected:
    // The dragged rows (ascending) were dropped before the row.
    virtual void OnMoveItems(int insertion, std::span<const int> rows);
    // After a drop was reported and the moved rows selected.
    virtual void OnItemsChanged() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class CDelegate;
    struct SRecord {
        QString label;
        Vantor::CSmartPtr<CImage> thumbnail;
    };

    void DrawItem(QPainter& painter, int row, const QRect& rect, bool selected) const;
    bool IsDrawnSelected(int row, bool selected) const;
    void DrawInsertionLine(QPainter& painter) const;
    void ResetDrag();

    int m_itemWidth = 400;
    int m_itemHeight = 62;
    int m_thumbnailWidth = 85;
    int m_thumbnailHeight = 60;
    std::vector<SRecord> m_records;
    bool m_pressed = false; // the left button went down on a list with a selection
    bool m_selectionCaptured = false;
    bool m_dragging = false;
    bool m_refused = false;
    std::vector<int> m_dragged;
    int m_insertion = -2;
    QPoint m_pressPoint;
};
