// The arithmetic of the bitmap viewer, free of widgets: zoom steps and their text, the mapping
// between display coordinates (the zoomed image, y downward) and level coordinates (pixels of the
// pyramid level drawn from, y upward from the bottom row), the merging of pending tiles, marker
// rectangles and the tolerance of a dragged marker, and wheel distances.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace BitmapViewerGeometry {

inline constexpr double kMinimumZoom = 1.0 / 1024;
inline constexpr double kMaximumZoom = 16.0;
// A marker's icon and the icon pixel that lies on the marker's position.
inline constexpr int kMarkerSize = 32;
inline constexpr QPoint kMarkerHotSpot{23, 25};

// The next power of two above (below) the zoom, clamped to the limits.
double GetNextZoomIn(double zoom);
double GetNextZoomOut(double zoom);
// The zoom in percent with three, two, one or no decimals below 0.1, 1 and 10 percent.
QString GetZoomText(double zoom);

// Display and level rectangles of one image: level extent A = (0, 0, level width, level height),
// display extent D = (0, 0, zoomed width, zoomed height). The result covers every pixel the
// argument touches (rounded outwards). Rectangles are (left, top, right, bottom) with right and
// bottom exclusive.
struct SRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const SRect&) const = default;
};
SRect DisplayToLevel(const SRect& display, const SRect& levelExtent, const SRect& displayExtent);
SRect LevelToDisplay(const SRect& level, const SRect& levelExtent, const SRect& displayExtent);
inline QRect ToQRect(const SRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline SRect FromQRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A tile the viewer still has to draw: the flags of the paint that queued it, its number in the
// level (the largest int outside it) and the area wanted, in level coordinates.
struct SPendingTile {
    int32_t flags = 0;
    int32_t index = 0;
    SRect area;
    bool operator==(const SPendingTile&) const = default;
};
// Merges the new records into the list (both sorted by tile index, the result too): a tile in
// both keeps the listed record's flags and gets the smallest rectangle holding both areas. True
// when a tile was added.
bool MergePendingTiles(std::vector<SPendingTile>& pending, std::vector<SPendingTile> added);

// The display rectangle of a marker's icon for its image position.
QRect GetMarkerRect(const Vantor::CDoublePoint& position, double zoom);
// The image position of a marker whose hot spot lies at the display point: each coordinate of
// the old position is replaced only when the new one differs by more than 1/zoom - 1/32.
Vantor::CDoublePoint MoveMarker(const Vantor::CDoublePoint& old, QPoint display, double zoom);

// The scroll distance in pixels (positive: down or right) of a wheel turn of delta eighths of a
// degree (120 a notch) with lines per notch (negative: a page per notch). Fractions of a line are
// kept in remainder and add up over turns; a whole notch giving one line up is a page up, and a
// distance down is at most one page.
int32_t GetWheelDistance(int32_t delta, int32_t lines, int32_t lineSize, int32_t pageSize, int32_t& remainder);

} // namespace BitmapViewerGeometry
