#include "app/desktop/PrintGeometry.h"

#include <algorithm>
#include <cmath>

namespace PrintGeometry {

namespace {

int32_t Round(double value)
{
    return int32_t(value + 0.5);
}

int32_t SnapDown(int32_t value, int32_t step)
{
    return step > 1 ? value / step * step : value;
}

} // namespace

std::optional<SRect> ImageRect(int32_t scrollX, int32_t scrollY, int32_t clientWidth, int32_t clientHeight,
                               double zoom, int32_t imageWidth, int32_t imageHeight)
{
    if (!(zoom > 0) || imageWidth < 1 || imageHeight < 1) return std::nullopt;
    int32_t left = scrollX, top = scrollY, right = scrollX + clientWidth, bottom = scrollY + clientHeight;
    if (zoom > 1) {
        // Whole image pixels: the edges fall on multiples of the zoom's whole part.
        const int32_t whole = int32_t(zoom);
        left = SnapDown(left, whole);
        top = SnapDown(top, whole);
        right = int32_t(std::min(zoom * imageWidth + 0.5, SnapDown(right, whole) + zoom + 0.5));
        bottom = int32_t(std::min(zoom * imageHeight + 0.5, SnapDown(bottom, whole) + zoom + 0.5));
    }
    SRect rect;
    rect.left = std::max(0, Round(left / zoom));
    rect.top = std::max(0, Round(top / zoom));
    rect.right = std::min(Round(right / zoom), imageWidth);
    rect.bottom = std::min(Round(bottom / zoom), imageHeight);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return std::nullopt;
    return rect;
}

bool IsWide(const SRect& image, const SPage& page)
{
    return double(image.Width()) * page.HeightInches() >= double(image.Height()) * page.WidthInches();
}

double LargestScale(const SRect& image, const SPage& page)
{
    const double a = double(image.Width()) * page.HeightInches();
    const double b = double(image.Height()) * page.WidthInches();
    const double smaller = std::min(a, b);
    if (!(smaller > 0)) return 1;
    return std::max(1.0, std::max(a, b) / smaller);
}

int32_t PageCount(double scale)
{
    return std::max(1, int32_t(std::ceil(scale)));
}

SRect SourceRect(const SRect& image, const SPage& page, double scale, int32_t n)
{
    if (scale <= 1) return image;
    SRect rect = image;
    if (IsWide(image, page)) {
        const double w = image.Width();
        rect.left = std::max(0, Round(image.left + (n - 1) / scale * w));
        rect.right = std::min(Round(image.left + n / scale * w), image.right);
    } else {
        const double h = image.Height();
        rect.top = std::max(0, Round(image.top + (n - 1) / scale * h));
        rect.bottom = std::min(Round(image.top + n / scale * h), image.bottom);
    }
    return rect;
}

SRect PageRect(const SRect& image, const SPage& page, double scale, int32_t n)
{
    const double pw = page.widthPixels, ph = page.heightPixels;
    const double iw = page.WidthInches(), ih = page.HeightInches();
    const double w = image.Width(), h = image.Height();
    const bool partial = scale < n;
    const double fraction = scale - std::floor(scale);
    SRect rect;
    if (IsWide(image, page)) {
        const int32_t band = Round(std::min(scale * iw / w * h * page.dpiY, ph));
        const double width = partial ? std::min(fraction * iw * page.dpiX, pw) : pw;
        const double top = (ph - band) / 2;
        rect = {0, Round(top), Round(width), Round(top + band)};
    } else {
        const int32_t band = Round(std::min(w * (ih * scale / h) * page.dpiX, pw));
        const double height = partial ? std::min(fraction * ih * page.dpiY, ph) : ph;
        const double left = (pw - band) / 2;
        rect = {Round(left), 0, Round(left + band), Round(height)};
    }
    return rect;
}

} // namespace PrintGeometry
