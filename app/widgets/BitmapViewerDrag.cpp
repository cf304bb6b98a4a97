// The bitmap viewer's markers: hit tests, dragging and dropping, the current marker.
#include "app/widgets/BitmapViewer.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

using namespace Vantor;
using namespace BitmapViewerGeometry;

int CBitmapViewer::HitTestMarker(QPoint client) const
{
    for (size_t i = 0; i < m_markers.size(); ++i) {
        const CFlag* flag = m_markers[i].flag.Get();
        if (flag && flag->GetKind() == 3 && MarkerRectToClient(GetMarkerRect(int(i))).contains(client)) return int(i);
    }
    return -1;
}

void CBitmapViewer::MoveMarkerTo(QPoint client, int index)
{
    // The hot spot stays inside the client area and the image.
    const QRect visible = GetVisibleRect();
    QPoint display = client + GetScrollPosition() - GetCenteringOffset();
    display.setX(std::clamp(display.x(), std::max(0, visible.left()),
                            std::max(0, std::min(m_displayExtent.width(), visible.left() + visible.width()))));
    display.setY(std::clamp(display.y(), std::max(0, visible.top()),
                            std::max(0, std::min(m_displayExtent.height(), visible.top() + visible.height()))));
    m_dragPosition = display - kMarkerHotSpot;
    CDoublePoint& position = m_positions[size_t(index)];
    position = MoveMarker(position, display, m_zoom);
}

QPoint CBitmapViewer::DragHotSpotClient() const
{
    return ImageToClient(m_dragPosition + kMarkerHotSpot);
}

void CBitmapViewer::OnLButtonDown(Qt::KeyboardModifiers, QPoint client)
{
    m_dragged = HitTestMarker(client);
    if (m_dragged < 0) return;
    OnMarkerDragStart();
    m_dragPosition = m_previousDragPosition = GetMarkerRect(m_dragged).topLeft();
    // The cursor cannot be moved onto the hot spot everywhere: the offset is kept instead.
    m_cursorToHotSpot = DragHotSpotClient() - client;
    m_lastCursor = client;
    viewport()->setCursor(Qt::BlankCursor);
    // Moves without the button reach the viewport too: they tell that the release went elsewhere.
    viewport()->setMouseTracking(true);
    UpdateMarkerDrag();
}

void CBitmapViewer::OnMouseMove(Qt::KeyboardModifiers, QPoint client)
{
    if (m_dragged < 0) return;
    m_lastCursor = client;
    MoveMarkerTo(client + m_cursorToHotSpot, m_dragged);
    UpdateMarkerDrag();
}

void CBitmapViewer::UpdateMarkerDrag()
{
    const QSize icon(kMarkerSize, kMarkerSize);
    viewport()->update(MarkerRectToClient(QRect(m_previousDragPosition, icon)));
    viewport()->update(MarkerRectToClient(QRect(m_dragPosition, icon)));
    m_previousDragPosition = m_dragPosition;
}

void CBitmapViewer::OnLButtonUp(Qt::KeyboardModifiers, QPoint client)
{
    EndMarkerDrag(client + m_cursorToHotSpot);
}

void CBitmapViewer::OnCaptureChanged()
{
    if (m_dragged >= 0) EndMarkerDrag(DragHotSpotClient());
}

void CBitmapViewer::EndMarkerDrag(QPoint client)
{
    if (m_dragged < 0) return;
    const int index = m_dragged;
    m_dragged = -1;
    viewport()->unsetCursor();
    viewport()->setMouseTracking(false);
    UpdateMarkerDrag();
    MoveMarkerTo(client, index);
    viewport()->update(MarkerRectToClient(GetMarkerRect(index)));
    OnMarkerDropped(index);
}

CFlagID CBitmapViewer::GetMarkerIdentifier() const
{
    if (m_dragged >= 0 && m_markers[size_t(m_dragged)].flag) return m_markers[size_t(m_dragged)].flag->GetKey();
    return CFlagID();
}

int CBitmapViewer::FindCurrentMarker() const
{
    const CFlagID key = GetMarkerIdentifier();
    for (size_t i = 0; i < m_markers.size(); ++i) {
        const CFlag* flag = m_markers[i].flag.Get();
        if (flag && flag->GetKind() == 3 && flag->GetKey() == key) return int(i);
    }
    return -1;
}

void CBitmapViewer::CenterOnMarker(int index)
{
    if (index < 0 || index >= int(m_positions.size())) return;
    const CDoublePoint& p = m_positions[size_t(index)];
    const QSize client = viewport()->size();
    ScrollToPosition(QPoint(int(std::max(0.0, p.x * m_zoom - client.width() / 2)),
                            int(std::max(0.0, p.y * m_zoom - client.height() / 2))));
}

// Qt's side.

void CBitmapViewer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->modifiers(), event->position().toPoint());
}

void CBitmapViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->modifiers(), event->position().toPoint());
}

void CBitmapViewer::mouseMoveEvent(QMouseEvent* event)
{
    // A drag whose button is no longer held has lost its release somewhere else.
    if (m_dragged >= 0 && !(event->buttons() & Qt::LeftButton)) {
        OnCaptureChanged();
        return;
    }
    OnMouseMove(event->modifiers(), event->position().toPoint());
}

void CBitmapViewer::focusOutEvent(QFocusEvent* event)
{
    OnCaptureChanged();
    QAbstractScrollArea::focusOutEvent(event);
}

bool CBitmapViewer::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate) OnCaptureChanged();
    return QAbstractScrollArea::viewportEvent(event);
}
