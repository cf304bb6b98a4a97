// Where an image window's print goes: the part of the image visible in the window (the image
// rectangle, level-0 pixels, y downward), the part of it one page prints (the source rectangle)
// and where that lands on the page (the page rectangle, printer pixels). The print spreads the
// image rectangle over ceil(scale) pages along its relatively longer side; a scale below 1 prints
// it smaller than one page. Rectangles are half-open: right and bottom lie just outside. Pure
// arithmetic, no Qt.
#pragma once

#include <cstdint>
#include <optional>

namespace PrintGeometry {

struct SRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const SRect&) const = default;
};

// A printer page: its printable size in pixels and its resolution in dots per inch.
struct SPage {
    double widthPixels = 0, heightPixels = 0;
    int32_t dpiX = 1, dpiY = 1;
    double WidthInches() const { return widthPixels / dpiX; }
    double HeightInches() const { return heightPixels / dpiY; }
    // False for a page or resolution below 1 (nothing can be laid out).
    bool IsUsable() const { return widthPixels >= 1 && heightPixels >= 1 && dpiX >= 1 && dpiY >= 1; }
};

// The visible part of the image: the scroll position (top-left of the visible area, zoomed
// pixels), the client size, the zoom and the level-0 size. Above zoom 1 the edges snap to whole
// image pixels. Empty: none.
std::optional<SRect> ImageRect(int32_t scrollX, int32_t scrollY, int32_t clientWidth, int32_t clientHeight,
                               double zoom, int32_t imageWidth, int32_t imageHeight);

// The rectangle fills the page's width before its height.
bool IsWide(const SRect& image, const SPage& page);
// The scale at which one band fills the page both ways (at least 1).
double LargestScale(const SRect& image, const SPage& page);
// ceil(scale), at least 1.
int32_t PageCount(double scale);

// Page n (from 1) at the scale.
SRect SourceRect(const SRect& image, const SPage& page, double scale, int32_t n);
SRect PageRect(const SRect& image, const SPage& page, double scale, int32_t n);

} // namespace PrintGeometry
