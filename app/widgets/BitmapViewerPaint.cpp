// The bitmap viewer's painting: the image tile by tile, placeholders and the pending-tile timer,
// the markers.
#include "app/widgets/BitmapViewer.h"
#include "app/widgets/PainterSurface.h"

#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/TileAccess.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

using namespace Vantor;
using namespace BitmapViewerGeometry;

namespace {

CIntRect ToIntRect(const SRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Rounds down to a multiple of step, also below zero, where plain division would round towards
// zero: with step 256, 300 gives 256, -5 gives -256 and -256 stays. step must be positive.
int32_t FloorTo(int32_t value, int32_t step)
{
    return value >= 0 ? value / step * step : -((-value + step - 1) / step) * step;
}

// Rounds up by mirroring FloorTo: 300 with step 256 becomes -FloorTo(-300) = 512.
int32_t CeilTo(int32_t value, int32_t step)
{
    return -FloorTo(-value, step);
}

} // namespace

void CBitmapViewer::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Set before PrepareDC moves the origin, because the event's region is in viewport
    // coordinates.
    painter.setClipRegion(event->region());
    PrepareDC(painter);
    Draw(painter, m_paintFlags);
    // The dragged marker was left out by Draw and comes last, so it lies above the other markers
    // and the overlay.
    if (m_dragged >= 0 && (m_paintFlags & kDrawMarkers)) {
        OnDrawMarkerDrag(painter, true);
        DrawDraggedMarker(painter);
        OnDrawMarkerDrag(painter, false);
    }
}

void CBitmapViewer::PrepareDC(QPainter& painter) const
{
    // With a centering offset of (20, 0) and a scroll position of (0, 300), display point (0, 300)
    // lands on viewport point (20, 0).
    painter.translate(GetCenteringOffset() - GetScrollPosition());
}

// The pointer refers to the handle inside m_transform, so it is good only as long as that object;
// null means drawing without a transform.
const Platform::CIccTransform* CBitmapViewer::GetTransformHandle() const
{
    return m_transform && m_transform->GetHandle() ? &m_transform->GetHandle() : nullptr;
}

void CBitmapViewer::Draw(QPainter& painter, int32_t flags)
{
    CPainterSurface surface(painter);
    const CIntRect clip = surface.GetClipBox();
    const QRect area(clip.left, clip.top, clip.Width(), clip.Height());
    // Without a view the whole clip is filled whatever the flags say, and neither markers nor
    // overlay are drawn.
    if (!m_view) {
        painter.fillRect(area, kOutsideColour);
        return;
    }
    if (flags & kDrawOutside) FillOutsideImage(painter, area);

    const QRect shown = area.intersected(m_displayExtent);
    const SRect level = shown.isEmpty() ? SRect{} : FromQRect(DisplayToLevel(shown));
    if (!level.IsEmpty()) {
        const CBitmapLevel& record = m_view->GetLevel();
        const int32_t tw = record.tileWidth, th = record.tileHeight;
        std::vector<SPendingTile> queued;
        // Rows of tiles from the lowest y upwards, each from left to right.
        for (int32_t y = FloorTo(level.top, th); y < CeilTo(level.bottom, th); y += th) {
            for (int32_t x = FloorTo(level.left, tw); x < CeilTo(level.right, tw); x += tw) {
                // The tile's grid cell cut to the wanted area: with tiles 256 wide and an area
                // from 100 to 300, the cells at 0 and 256 give 100 to 256 and 256 to 300.
                const SRect tileArea{std::max(x, level.left), std::max(y, level.top), std::min(x + tw, level.right),
                                     std::min(y + th, level.bottom)};
                // The tile is drawn at once because the lock is only promised until the next
                // LockTileAt.
                if (const CTileAccess* tile = m_view->LockTileAt(CIntPoint(x, y), !(flags & kDrawNoLoad))) {
                    DrawTile(surface, *tile, tileArea);
                    continue;
                }
                // Cutting to the display extent keeps the placeholder off the strips that
                // FillOutsideImage has painted.
                if (flags & kDrawOutside)
                    painter.fillRect(LevelToDisplay(ToQRect(tileArea)).intersected(m_displayExtent), kPlaceholderColour);
                queued.push_back({flags, record.GetTileIndexAt(CIntPoint(x, y)), tileArea});
            }
        }
        if (!queued.empty()) {
            MergePendingTiles(m_pending, std::move(queued));
            // A running timer is left alone, since starting it again at each paint would keep
            // putting the tick off.
            if (!m_pendingTimer.isActive()) m_pendingTimer.start();
        }
    }
    if (flags & kDrawMarkers) DrawMarkers(painter, m_dragged);
    if (flags & kDrawOverlay) OnDrawOverlay(painter);
}

// Four strips that do not overlap: above and below take the full width, left and right only the
// height of the image, whose display extent is taken to begin at (0, 0). Strips the area does not
// reach come out empty and are skipped.
void CBitmapViewer::FillOutsideImage(QPainter& painter, const QRect& area)
{
    const SRect a = FromQRect(area), d = FromQRect(m_displayExtent);
    const SRect parts[] = {
        {a.left, a.top, a.right, std::min(a.bottom, 0)},                                           // above
        {a.left, std::max(a.top, 0), std::min(a.right, 0), std::min(a.bottom, d.bottom)},          // left
        {std::max(a.left, d.right), std::max(a.top, 0), a.right, std::min(a.bottom, d.bottom)},    // right
        {a.left, std::max(a.top, d.bottom), a.right, a.bottom},                                    // below
    };
    for (const SRect& part : parts)
        if (!part.IsEmpty()) painter.fillRect(ToQRect(part), kOutsideColour);
}

// Cuts the area to the tile's own bounds first, as the grid cell asked for may be larger than the
// tile, then maps the same piece to the display so that source and destination match.
void CBitmapViewer::DrawTile(CPainterSurface& surface, const CTileAccess& tile, const SRect& area)
{
    const SRect piece{std::max(tile.left, area.left), std::max(tile.top, area.top), std::min(tile.right, area.right),
                      std::min(tile.bottom, area.bottom)};
    if (piece.IsEmpty()) return;
    const SRect destination = FromQRect(LevelToDisplay(ToQRect(piece)));
    DrawBitmapTiles(surface, GetTransformHandle(), tile, ToIntRect(piece), ToIntRect(destination));
}

// The timer keeps running after a load and stops on the first tick that finds nothing queued.
void CBitmapViewer::OnTimer()
{
    if (m_pending.empty()) {
        m_pendingTimer.stop();
        return;
    }
    DrawPendingTiles();
}

void CBitmapViewer::DrawPendingTiles()
{
    // Each queued tile still in sight is loaded once and its area repainted; the paint then finds
    // it in memory. Tiles scrolled out of sight are dropped.
    std::vector<SPendingTile> records = std::move(m_pending);
    // The queue is emptied before any loading, so tiles queued from here on wait for the next
    // tick.
    m_pending.clear();
    const QRect visible = GetVisibleRect().translated(-GetCenteringOffset());
    for (const SPendingTile& record : records) {
        if (!m_view) break;
        const QRect display = LevelToDisplay(ToQRect(record.area)).intersected(visible);
        if (display.isEmpty()) continue;
        // A tile that still cannot be had is neither repainted nor queued again, which ends the
        // retries until the next paint of that area.
        if (m_view->LockTileAt(CIntPoint(record.area.left, record.area.top), true))
            viewport()->update(MarkerRectToClient(display));
    }
}

// Runs from the last marker to the first, so that marker 0 ends up on top. Only flags of kind 2
// and 3 have an icon here; skipped is the index of the dragged marker, or negative for none.
void CBitmapViewer::DrawMarkers(QPainter& painter, int skipped)
{
    for (int i = int(m_markers.size()) - 1; i >= 0; --i) {
        const CFlag* flag = m_markers[size_t(i)].flag.Get();
        if (i == skipped || !flag || (flag->GetKind() != 2 && flag->GetKind() != 3)) continue;
        const QPixmap icon = GetMarkerBitmap(flag->GetMarkerCode(), flag->GetKind() == 2);
        if (!icon.isNull()) painter.drawPixmap(GetMarkerRect(i).topLeft(), icon);
    }
}

// Draws at m_dragPosition instead of the marker's own rectangle. m_dragged must be the index of a
// marker that has a flag.
void CBitmapViewer::DrawDraggedMarker(QPainter& painter)
{
    const CFlag* flag = m_markers[size_t(m_dragged)].flag.Get();
    const QPixmap icon = GetMarkerBitmap(flag->GetMarkerCode(), flag->GetKind() == 2);
    if (!icon.isNull()) painter.drawPixmap(m_dragPosition, icon);
}

void CBitmapViewer::OnDrawOverlay(QPainter&) {}

void CBitmapViewer::InvalidateMarkers()
{
    for (int i = int(m_positions.size()) - 1; i >= 0; --i) viewport()->update(MarkerRectToClient(GetMarkerRect(i)));
}
