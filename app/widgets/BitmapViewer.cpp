// The bitmap viewer's image, zoom, scrolling and layout.
#include "app/widgets/BitmapViewer.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <QApplication>
#include <QLayout>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Vantor;
using namespace BitmapViewerGeometry;

namespace {

// The smallest client side taken for fitting.
constexpr int kSmallestFitSide = 30;

} // namespace

CBitmapViewer::CBitmapViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Qt does not erase the viewport before painting, so the painting code must cover all of the
    // exposed area, including any margin around a centred image.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    m_pendingTimer.setInterval(kPendingTileInterval);
    connect(&m_pendingTimer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CBitmapViewer::~CBitmapViewer() = default;

void CBitmapViewer::SetBitmap(CSmartPtr<CMultiResolutionBitmap> bitmap)
{
    // SetImage clears m_bitmap, so the bitmap is stored only afterwards; the viewer image is made
    // before the move empties the parameter.
    SetImage(MakeViewerImage(bitmap));
    m_bitmap = std::move(bitmap);
}

void CBitmapViewer::SetImage(std::unique_ptr<IViewerImage> image)
{
    // The level view and pending tiles belong to the old image and go before it is replaced. Zoom
    // and extents stay as they were until the next SetZoom, which does not return early because
    // m_view is now null.
    m_bitmap = nullptr;
    m_view.reset();
    m_pending.clear();
    m_image = std::move(image);
}

void CBitmapViewer::SetMarkers(std::vector<CFlagLocationRef> markers, std::vector<CDoublePoint> positions)
{
    // Gives each marker exactly one position: missing ones become default points and surplus ones
    // are dropped, so a marker index is valid in both lists.
    positions.resize(markers.size());
    // Invalidated before and after the swap, so that both the old and the new places are
    // repainted. A drag ends because its index refers to the old list.
    InvalidateMarkers();
    m_dragged = -1;
    m_markers = std::move(markers);
    m_positions = std::move(positions);
    InvalidateMarkers();
}

// Zoom.

void CBitmapViewer::SetZoom(double zoom, bool force)
{
    if (zoom == m_zoom && m_view && !force) return;
    const QRect visible = GetVisibleRect();
    // The centre of the visible part is kept in image coordinates. With zoom 1, scroll 100 and a
    // viewport 400 wide, it is 300; at zoom 2 the new scroll position is 600 - 200 = 400.
    double cx = visible.left() + visible.width() / 2.0, cy = visible.top() + visible.height() / 2.0;
    if (m_zoom != 0) cx /= m_zoom, cy /= m_zoom;

    m_zoom = zoom;
    m_levelExtent = m_displayExtent = QRect(0, 0, 1, 1);
    bool shown = false;
    if (m_image) {
        const CIntPoint size = m_image->GetSize();
        const int64_t w = int64_t(size.x * zoom + 0.5), h = int64_t(size.y * zoom + 0.5);
        // The sizes are computed in 64 bits so that a product beyond the int range is caught here,
        // before the narrowing casts below.
        if (size.x > 1 && size.y > 1 && w > 1 && h > 1 && w <= INT32_MAX && h <= INT32_MAX) {
            const int32_t level = m_image->GetLevelForScale(zoom);
            const CIntPoint levelSize = m_image->GetLevelSize(level);
            // Zoom steps that land on a level of the same size keep the view and its pending
            // tiles; only the display extent changes.
            if (!m_view || m_view->GetLevel().width != levelSize.x || m_view->GetLevel().height != levelSize.y) {
                m_view = m_image->CreateLevel(level);
                m_pending.clear();
            }
            if (m_view) {
                m_levelExtent = QRect(0, 0, m_view->GetLevel().width, m_view->GetLevel().height);
                m_displayExtent = QRect(0, 0, int(w), int(h));
                shown = true;
            }
        }
    }
    if (!shown) {
        // Too small to show: nothing is drawn from a view of another size.
        m_view.reset();
        m_pending.clear();
    }
    // Only the lower bound is applied here. The bars must get their new ranges first, because
    // ScrollToPosition clamps to their maximum.
    const QPoint target(std::max(0, int(zoom * cx + 0.5) - visible.width() / 2),
                        std::max(0, int(zoom * cy + 0.5) - visible.height() / 2));
    RecalcScrollSizes();
    ScrollToPosition(target);
    viewport()->update();
}

double CBitmapViewer::GetFitZoom() const
{
    if (!m_image) return 1.0;
    // The viewport size without scroll bars, so that bars shown at the current zoom do not change
    // the fit.
    const QSize client = maximumViewportSize();
    const CIntPoint size = m_image->GetSize();
    if (size.x <= 0 || size.y <= 0) return 1.0;
    // The tighter side decides: a 4000 x 2000 image in an 800 x 600 client gives min(0.2, 0.3) =
    // 0.2.
    return std::min(double(std::max(client.width(), kSmallestFitSide)) / size.x,
                    double(std::max(client.height(), kSmallestFitSide)) / size.y);
}

void CBitmapViewer::ZoomToFit()
{
    RefitZoom(false);
}

void CBitmapViewer::RefitZoom(bool force)
{
    if (m_zoomLocked || !m_image) return;
    SetZoom(GetFitZoom(), force);
}

void CBitmapViewer::ZoomIn()
{
    if (m_zoomLocked || m_zoom >= kMaximumZoom) return;
    SetZoom(GetNextZoomIn(m_zoom), false);
    CenterOnMarker(FindCurrentMarker());
}

void CBitmapViewer::ZoomOut()
{
    if (m_zoomLocked || m_zoom <= kMinimumZoom) return;
    SetZoom(GetNextZoomOut(m_zoom), false);
}

void CBitmapViewer::ZoomToCurrentMarker()
{
    const int index = FindCurrentMarker();
    if (m_zoomLocked || index < 0 || index >= int(m_positions.size())) return;
    // At least one step above the fit zoom and at least 2; the check below means this command does
    // not zoom out.
    const double target = std::max(GetNextZoomIn(GetFitZoom()), 2.0);
    if (target > m_zoom) SetZoom(target, false);
    CenterOnMarker(index);
}

// Geometry.

QPoint CBitmapViewer::GetScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect CBitmapViewer::GetVisibleRect() const
{
    return QRect(GetScrollPosition(), viewport()->size());
}

QPoint CBitmapViewer::GetCenteringOffset() const
{
    if (!m_centreWhenSmaller) return {};
    const QSize client = viewport()->size();
    // Each axis is centred on its own: an image 300 wide in a client 500 wide gets 100, while an
    // axis that fills the client gets 0.
    return {m_displayExtent.width() < client.width() ? (client.width() - m_displayExtent.width()) / 2 : 0,
            m_displayExtent.height() < client.height() ? (client.height() - m_displayExtent.height()) / 2 : 0};
}

QRect CBitmapViewer::GetMarkerRect(int index) const
{
    return BitmapViewerGeometry::GetMarkerRect(m_positions[size_t(index)], m_zoom);
}

QRect CBitmapViewer::MarkerRectToClient(const QRect& display) const
{
    // Display coordinates start at the scaled image's corner, so the centring margin is added and
    // the scrolled distance taken off.
    return display.translated(GetCenteringOffset() - GetScrollPosition());
}

QPoint CBitmapViewer::ImageToClient(QPoint display) const
{
    return display + GetCenteringOffset() - GetScrollPosition();
}

QRect CBitmapViewer::DisplayToLevel(const QRect& display) const
{
    return ToQRect(BitmapViewerGeometry::DisplayToLevel(FromQRect(display), FromQRect(m_levelExtent),
                                                        FromQRect(m_displayExtent)));
}

QRect CBitmapViewer::LevelToDisplay(const QRect& level) const
{
    return ToQRect(BitmapViewerGeometry::LevelToDisplay(FromQRect(level), FromQRect(m_levelExtent),
                                                        FromQRect(m_displayExtent)));
}

// Scrolling and layout.

void CBitmapViewer::RecalcScrollSizes()
{
    // Changing a range can resize the viewport, and resizeEvent leads back here. The nested call
    // returns at once and the loop below picks up the new size.
    if (m_insideBarUpdate) return;
    m_insideBarUpdate = true;
    // Showing or hiding a bar changes the viewport: settle in a few passes.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize client = viewport()->size();
        m_pageSize = client;
        m_lineSize = QSize(client.width() / 8, client.height() / 8); // truncated, as QSize's division would round
        // A client without width would give useless steps, so a tenth of the image stands in for
        // it.
        if (client.width() == 0) m_pageSize.setWidth(m_displayExtent.width() / 10);
        if (m_lineSize.width() == 0) m_lineSize.setWidth(std::max(1, m_displayExtent.width() / 10));
        if (client.height() == 0) m_pageSize.setHeight(m_displayExtent.height() / 10);
        if (m_lineSize.height() == 0) m_lineSize.setHeight(std::max(1, m_displayExtent.height() / 10));
        QScrollBar* h = horizontalScrollBar();
        QScrollBar* v = verticalScrollBar();
        h->setPageStep(std::max(1, m_pageSize.width()));
        h->setSingleStep(m_lineSize.width());
        v->setPageStep(std::max(1, m_pageSize.height()));
        v->setSingleStep(m_lineSize.height());
        // The range ends where the image's far edge meets the viewport's: 1000 pixels in a page of
        // 400 scroll from 0 to 600.
        h->setRange(0, std::max(0, m_displayExtent.width() - m_pageSize.width()));
        v->setRange(0, std::max(0, m_displayExtent.height() - m_pageSize.height()));
        // Stops once the ranges no longer alter the viewport. The limit of three passes ends a
        // case where the bars keep switching.
        if (viewport()->size() == client) break;
    }
    m_insideBarUpdate = false;
    viewport()->update();
}

void CBitmapViewer::RecalcLayout()
{
    // The scroll ranges and the parent's layout are settled first, since the resize measures the
    // client they produce.
    RecalcScrollSizes();
    if (QWidget* parent = parentWidget(); parent && parent->layout()) parent->layout()->activate();
    ResizeParentToFit(true);
}

void CBitmapViewer::ResizeParentToFit(bool shrinkOnly)
{
    QWidget* frame = this;
    // Climbs to the enclosing MDI subwindow or top-level window, since that is what has to change
    // size, not this widget.
    while (!frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame) && frame->parentWidget())
        frame = frame->parentWidget();
    const QSize client = maximumViewportSize();
    QSize wanted = m_displayExtent.size();
    // Bounded by the client on both axes, so the difference is zero or negative and the frame
    // cannot grow.
    if (shrinkOnly) wanted = wanted.boundedTo(client);
    const QSize difference = wanted - client;
    // Resizing by the difference keeps the space that borders and neighbouring widgets take in the
    // frame.
    if (!difference.isNull()) frame->resize(frame->size() + difference);
}

void CBitmapViewer::ScrollToPosition(QPoint position)
{
    horizontalScrollBar()->setValue(std::clamp(position.x(), 0, horizontalScrollBar()->maximum()));
    verticalScrollBar()->setValue(std::clamp(position.y(), 0, verticalScrollBar()->maximum()));
}

bool CBitmapViewer::OnScrollBy(QPoint distance)
{
    if (verticalScrollBar()->maximum() <= 0) distance.setY(0);
    if (horizontalScrollBar()->maximum() <= 0) distance.setX(0);
    const QPoint old = GetScrollPosition();
    const QPoint target(std::clamp(old.x() + distance.x(), 0, horizontalScrollBar()->maximum()),
                        std::clamp(old.y() + distance.y(), 0, verticalScrollBar()->maximum()));
    // False tells the caller that nothing moved, for example at the end of the range; wheelEvent
    // then ignores the event.
    if (target == old) return false;
    ScrollToPosition(target);
    return true;
}

bool CBitmapViewer::OnMouseWheel(Qt::KeyboardModifiers modifiers, QPoint angleDelta)
{
    const bool vertical = verticalScrollBar()->maximum() > 0;
    const bool horizontal = horizontalScrollBar()->maximum() > 0;
    if (!vertical && !horizontal) return false;
    // The wheel moves sideways when only the horizontal bar can scroll, or with Ctrl when both
    // can.
    const bool across = (vertical && horizontal && (modifiers & Qt::ControlModifier)) || !vertical;
    // Falls back to the horizontal angle for input that reports no vertical turn.
    const int delta = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    const int32_t distance =
        GetWheelDistance(delta, QApplication::wheelScrollLines(), across ? m_lineSize.width() : m_lineSize.height(),
                         across ? m_pageSize.width() : m_pageSize.height(), m_wheelRemainder);
    if (distance == 0) return false;
    return OnScrollBy(across ? QPoint(distance, 0) : QPoint(0, distance));
}

void CBitmapViewer::OnSize()
{
    RecalcScrollSizes();
}

// Qt's side.

void CBitmapViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    OnSize();
}

void CBitmapViewer::scrollContentsBy(int dx, int dy)
{
    // Moves the pixels already painted, so only the uncovered strip needs painting.
    viewport()->scroll(dx, dy);
    if (m_dragged >= 0) {
        // The cursor stays where it is on the screen: the marker follows it onto the new part.
        MoveMarkerTo(m_lastCursor + m_cursorToHotSpot, m_dragged);
        UpdateMarkerDrag();
    }
}

void CBitmapViewer::wheelEvent(QWheelEvent* event)
{
    // An ignored event goes on to the parent widget, which may scroll instead.
    if (OnMouseWheel(event->modifiers(), event->angleDelta())) event->accept();
    else event->ignore();
}
