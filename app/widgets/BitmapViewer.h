// CBitmapViewer: a zoomable, scrollable display of a tiled multi-resolution bitmap with markers for
// flags that the user can drag. A QAbstractScrollArea: its viewport is the host it draws into. The
// image and result views derive from it; they attach the bitmap, the colour transform and the
// markers, supply the marker icons and react to drops.
//
// Coordinates: image (pixels of level 0, y downward; marker positions), display (the image at the
// current zoom, y downward; one unit a screen pixel), level (pixels of the pyramid level drawn
// from, y upward from the bottom row) and client (the viewport: display minus the scroll position
// plus the centring offset).
//
// Painting draws from the level that suits the zoom, tile by tile; with kDrawNoLoad it reads only
// tiles in memory, paints placeholders for the others and queues them: a timer (a child of the
// viewer, so it ends with it) loads each queued tile once while it is still visible and repaints
// it. Scrolling moves the pixels on screen and repaints only the uncovered strip.
//
// A dragged marker keeps the offset between the cursor and its hot spot, hides the cursor and stays
// inside the client area and the image; releasing the button, or losing the focus, the grab or the
// button meanwhile, drops it where it was last drawn (OnMarkerDropped). After a scroll during a drag
// the marker follows the cursor again.
#pragma once

#include "app/widgets/BitmapViewerGeometry.h"
#include "app/widgets/BitmapViewerImage.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/Flag.h"
#include "engine/render/ColorTransform.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPixmap>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantor {
class CMultiResolutionBitmap;
class CTileAccess;
} // namespace Vantor

class CPainterSurface;

class CBitmapViewer : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Drawing flags of Draw.
    static constexpr int32_t kDrawOutside = 1; // fill outside the image, placeholders for missing tiles
    static constexpr int32_t kDrawMarkers = 2; // markers after the image (all but the dragged one)
    static constexpr int32_t kDrawOverlay = 4; // OnDrawOverlay last
    static constexpr int32_t kDrawNoLoad = 8;  // read no tile from disk: missing tiles are queued

    static inline const QColor kOutsideColour{110, 110, 110};
    static inline const QColor kPlaceholderColour{255, 110, 110};
    static constexpr int kPendingTileInterval = 100; // ms

    explicit CBitmapViewer(QWidget* parent = nullptr);
    ~CBitmapViewer() override;

    // The image shown; null shows nothing. The view on it is made by the next SetZoom, so a new
    // image is followed by SetZoom with force (or ZoomToFit after a forced refit).
    void SetBitmap(Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> bitmap);
    void SetImage(std::unique_ptr<IViewerImage> image);
    Vantor::CMultiResolutionBitmap* GetBitmap() const { return m_bitmap.Get(); }
    bool HasImage() const { return m_image != nullptr; }
    void SetColorTransform(Vantor::CSmartPtr<Vantor::CColorTransform> transform) { m_transform = std::move(transform); }
    void SetPrintColorTransform(Vantor::CSmartPtr<Vantor::CColorTransform> transform)
    {
        m_printTransform = std::move(transform);
    }
    const Vantor::CSmartPtr<Vantor::CColorTransform>& GetPrintColorTransform() const { return m_printTransform; }
    void SetCentreWhenSmaller(bool centre) { m_centreWhenSmaller = centre; }
    void SetZoomLocked(bool locked) { m_zoomLocked = locked; }
    bool IsZoomLocked() const { return m_zoomLocked; }
    // The pending-tile timer's interval (tests shorten it).
    void SetPendingTileInterval(int milliseconds) { m_pendingTimer.setInterval(milliseconds); }
    // The flags the viewport's paint passes to Draw.
    void SetPaintFlags(int32_t flags) { m_paintFlags = flags; }

    // Markers: a flag location with its flag each (only kinds 2 and 3 are drawn, only kind 3 can be
    // dragged), and their image positions, same index.
    void SetMarkers(std::vector<Vantor::CFlagLocationRef> markers, std::vector<Vantor::CDoublePoint> positions);
    const std::vector<Vantor::CFlagLocationRef>& GetMarkers() const { return m_markers; }
    const std::vector<Vantor::CDoublePoint>& GetMarkerPositions() const { return m_positions; }
    int GetDraggedMarker() const { return m_dragged; }

    // Zoom.
    double GetZoom() const { return m_zoom; }
    virtual void SetZoom(double zoom, bool force);
    virtual void ZoomToFit();
    virtual void RefitZoom(bool force);
    double GetFitZoom() const;
    void ZoomIn();
    void ZoomOut();
    void ZoomToCurrentMarker();
    QString GetZoomText() const { return BitmapViewerGeometry::GetZoomText(m_zoom); }

    // Geometry.
    QRect GetLevelExtent() const { return m_levelExtent; }
    QRect GetDisplayExtent() const { return m_displayExtent; }
    QPoint GetScrollPosition() const;
    QRect GetVisibleRect() const;
    QPoint GetCenteringOffset() const;
    QRect GetMarkerRect(int index) const;
    QRect MarkerRectToClient(const QRect& display) const;
    QPoint ImageToClient(QPoint display) const;
    QRect DisplayToLevel(const QRect& display) const;
    QRect LevelToDisplay(const QRect& level) const;

    // Scrolling, in display coordinates: clamped to the scroll range.
    void ScrollToPosition(QPoint position);
    // By a distance; false when the position stays.
    bool OnScrollBy(QPoint distance);
    void RecalcScrollSizes();
    void RecalcLayout();
    // Resizes the frame holding the viewer so the whole image shows (only smaller with shrinkOnly).
    void ResizeParentToFit(bool shrinkOnly);
    // A wheel turn; false when nothing scrolled. Control with both bars scrolls across.
    bool OnMouseWheel(Qt::KeyboardModifiers modifiers, QPoint angleDelta);

    // Draws the part of the image inside the painter's clip (display coordinates once PrepareDC
    // has run) with the drawing flags.
    void Draw(QPainter& painter, int32_t flags);
    void InvalidateMarkers();

    // Markers.
    int HitTestMarker(QPoint client) const;
    void MoveMarkerTo(QPoint client, int index);
    int FindCurrentMarker() const;
    void CenterOnMarker(int index);
    void EndMarkerDrag(QPoint client);
    const std::vector<BitmapViewerGeometry::SPendingTile>& GetPendingTiles() const { return m_pending; }
    bool IsPendingTimerActive() const { return m_pendingTimer.isActive(); }

protected:
    // The icon of a marker number; kind2 for a flag of kind 2. A null pixmap draws nothing.
    virtual QPixmap GetMarkerBitmap(int32_t markerNumber, bool kind2) const = 0;
    // Sets the painter's transform so display coordinates land at their client positions.
    virtual void PrepareDC(QPainter& painter) const;
    virtual void DrawMarkers(QPainter& painter, int skipped);
    virtual void OnDrawOverlay(QPainter& painter);
    virtual void OnTimer();
    virtual void OnSize();
    virtual void OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint client);
    virtual void OnLButtonUp(Qt::KeyboardModifiers modifiers, QPoint client);
    virtual void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint client);
    // The drag lost its grab (focus, window or button gone): the marker drops where it was drawn.
    virtual void OnCaptureChanged();
    virtual Vantor::CFlagID GetMarkerIdentifier() const;
    virtual void OnMarkerDragStart() {}
    virtual void OnMarkerDropped(int /*index*/) {}
    virtual void OnDrawMarkerDrag(QPainter& /*painter*/, bool /*before*/) {}

    // Qt's side.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void FillOutsideImage(QPainter& painter, const QRect& area);
    void DrawTile(CPainterSurface& surface, const Vantor::CTileAccess& tile, const BitmapViewerGeometry::SRect& area);
    void DrawPendingTiles();
    void DrawDraggedMarker(QPainter& painter);
    void UpdateMarkerDrag();
    QPoint DragHotSpotClient() const;
    const Platform::CIccTransform* GetTransformHandle() const;

    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> m_bitmap;
    std::unique_ptr<IViewerImage> m_image;
    std::unique_ptr<IViewerLevel> m_view;
    Vantor::CSmartPtr<Vantor::CColorTransform> m_transform;
    Vantor::CSmartPtr<Vantor::CColorTransform> m_printTransform;
    bool m_centreWhenSmaller = false;
    bool m_zoomLocked = false;
    double m_zoom = 0;
    QRect m_levelExtent{0, 0, 1, 1};
    QRect m_displayExtent{0, 0, 1, 1};
    std::vector<Vantor::CFlagLocationRef> m_markers;
    std::vector<Vantor::CDoublePoint> m_positions;
    int m_dragged = -1;
    QPoint m_dragPosition;         // the dragged icon's top-left, display coordinates
    QPoint m_previousDragPosition; // where it was drawn last
    QPoint m_cursorToHotSpot;      // from the cursor to the dragged marker's hot spot
    QPoint m_lastCursor;           // the cursor's last client position during a drag
    bool m_insideBarUpdate = false;
    QSize m_pageSize, m_lineSize;
    int32_t m_wheelRemainder = 0;
    int32_t m_paintFlags = kDrawOutside | kDrawMarkers | kDrawNoLoad;
    std::vector<BitmapViewerGeometry::SPendingTile> m_pending;
    QTimer m_pendingTimer;
};
