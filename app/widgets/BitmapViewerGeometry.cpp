#include "app/widgets/BitmapViewerGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace BitmapViewerGeometry {

namespace {

double NearestPowerOfTwo(double zoom)
{
    return std::exp2(std::floor(std::log2(zoom) + 0.5));
}

int32_t CeilDivide(int64_t numerator, int64_t denominator)
{
    return int32_t((numerator + denominator - 1) / denominator);
}

} // namespace

double GetNextZoomIn(double zoom)
{
    zoom = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
    double p = NearestPowerOfTwo(zoom);
    if (p < zoom + 0.0001) p *= 2;
    return std::clamp(p, kMinimumZoom, kMaximumZoom);
}

double GetNextZoomOut(double zoom)
{
    zoom = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
    double p = NearestPowerOfTwo(zoom);
    if (p > zoom - 0.0001) p /= 2;
    return std::clamp(p, kMinimumZoom, kMaximumZoom);
}

QString GetZoomText(double zoom)
{
    const double percent = zoom * 100;
    const int decimals = percent < 0.1 ? 3 : percent < 1 ? 2 : percent < 10 ? 1 : 0;
    return QString::number(percent, 'f', decimals);
}

SRect DisplayToLevel(const SRect& r, const SRect& a, const SRect& d)
{
    const int64_t aw = a.right - a.left, ah = a.bottom - a.top;
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    const int32_t left = int32_t(aw * r.left / dw);
    const int32_t top = int32_t(ah * r.top / dh);
    const int32_t right = CeilDivide(aw * r.right, dw);
    const int32_t bottom = CeilDivide(ah * r.bottom, dh);
    return {left, a.bottom - bottom, right, a.bottom - top};
}

SRect LevelToDisplay(const SRect& r, const SRect& a, const SRect& d)
{
    const int64_t aw = a.right - a.left, ah = a.bottom - a.top;
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    return {int32_t(dw * r.left / aw), d.bottom - CeilDivide(dh * r.bottom, ah), CeilDivide(dw * r.right, aw),
            d.bottom - int32_t(dh * r.top / ah)};
}

bool MergePendingTiles(std::vector<SPendingTile>& pending, std::vector<SPendingTile> added)
{
    const auto byIndex = [](const SPendingTile& a, const SPendingTile& b) { return a.index < b.index; };
    std::stable_sort(pending.begin(), pending.end(), byIndex);
    std::stable_sort(added.begin(), added.end(), byIndex);
    std::vector<SPendingTile> merged;
    merged.reserve(pending.size() + added.size());
    bool grew = false;
    auto old = pending.begin();
    for (const SPendingTile& tile : added) {
        while (old != pending.end() && old->index < tile.index) merged.push_back(*old++);
        if (!merged.empty() && merged.back().index == tile.index) {
            SRect& area = merged.back().area; // a tile listed twice among the new ones
            area = {std::min(area.left, tile.area.left), std::min(area.top, tile.area.top),
                    std::max(area.right, tile.area.right), std::max(area.bottom, tile.area.bottom)};
        } else if (old != pending.end() && old->index == tile.index) {
            SPendingTile joined = *old++;
            joined.area = {std::min(joined.area.left, tile.area.left), std::min(joined.area.top, tile.area.top),
                           std::max(joined.area.right, tile.area.right), std::max(joined.area.bottom, tile.area.bottom)};
            merged.push_back(joined);
        } else {
            merged.push_back(tile);
            grew = true;
        }
    }
    merged.insert(merged.end(), old, pending.end());
    pending = std::move(merged);
    return grew;
}

QRect GetMarkerRect(const Vantor::CDoublePoint& position, double zoom)
{
    const int left = int(std::floor(position.x * zoom - kMarkerHotSpot.x() + 0.5));
    const int top = int(std::floor(position.y * zoom - kMarkerHotSpot.y() + 0.5));
    return QRect(left, top, kMarkerSize, kMarkerSize);
}

Vantor::CDoublePoint MoveMarker(const Vantor::CDoublePoint& old, QPoint display, double zoom)
{
    const double tolerance = 1 / zoom - 1.0 / 32;
    const double x = display.x() / zoom, y = display.y() / zoom;
    return {std::abs(old.x - x) > tolerance ? x : old.x, std::abs(old.y - y) > tolerance ? y : old.y};
}

int32_t GetWheelDistance(int32_t delta, int32_t lines, int32_t lineSize, int32_t pageSize, int32_t& remainder)
{
    if (lines < 0) {
        // A page a notch: fractions add up to whole notches.
        remainder += delta;
        const int32_t notches = remainder / 120;
        remainder -= notches * 120;
        return notches == 0 ? 0 : notches > 0 ? -pageSize : pageSize;
    }
    const int64_t total = int64_t(remainder) - int64_t(delta) * lines;
    const int64_t n = total / 120;
    remainder = int32_t(total - n * 120);
    if (n == 0) return 0;
    if (n == -1 && std::abs(delta) >= 120) return -pageSize;
    return int32_t(std::min<int64_t>(n * lineSize, pageSize));
}

} // namespace BitmapViewerGeometry
