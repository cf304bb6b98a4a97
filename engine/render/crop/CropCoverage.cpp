// Scanning a result for its covered parts: the box of its non-void pixels and the largest fully
// covered rectangle. Every test is a run of FindVoidBoundary, which skips uniform blocks of a tile;
// a run that would leave the bitmap never counts as covered.
#include "engine/render/crop/CropResultingImage.h"

#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantor {

namespace {

constexpr int32_t kDown = 0, kUp = 1, kRight = 3;
constexpr int32_t kSeekNonVoid = 0, kSeekVoid = 1;
constexpr int32_t kNoBottomYet = 134217727;

class CCoverage {
public:
    explicit CCoverage(CMultiResolutionBitmap& bitmap)
        : m_view(bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0)),
          m_width(bitmap.GetWidth()),
          m_height(bitmap.GetHeight())
    {
    }

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    // Row y holds no void pixel from x0 to x1 (inclusive).
    bool IsRowCovered(int32_t y, int32_t x0, int32_t x1)
    {
        if (y < 0 || y >= m_height || x0 < 0 || x1 >= m_width || x0 > x1) return false;
        return !Find(x0, y, kRight, kSeekVoid, x1 - x0 + 1);
    }
    // Column x holds no void pixel from y0 to y1 (inclusive).
    bool IsColumnCovered(int32_t x, int32_t y0, int32_t y1)
    {
        if (x < 0 || x >= m_width || y0 < 0 || y1 >= m_height || y0 > y1) return false;
        return !Find(x, y0, kDown, kSeekVoid, y1 - y0 + 1);
    }
    // The first pixel of the sought state from (x, y) in the direction over at most n pixels.
    bool Find(int32_t x, int32_t y, int32_t direction, int32_t sought, int32_t n)
    {
        return m_view->FindVoidBoundary(x, y, direction, m_foundX, m_foundY, sought, n);
    }
    int32_t FoundY() const { return m_foundY; }

private:
    CSmartPtr<CMultiResolutionBitmapView> m_view;
    int32_t m_width, m_height;
    int32_t m_foundX = 0, m_foundY = 0;
};

// left, top inclusive; right, bottom exclusive.
struct SRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t Area() const { return int64_t(right - left) * int64_t(bottom - top); }
};

void SetRectangle(const SRect& r, CQuadrilateral& quadrilateral, int32_t& width, int32_t& height)
{
    quadrilateral = CQuadrilateral::FromRect(r.left, r.top, r.right, r.bottom);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

// The last row after start that is covered from x0 to x1, when the covered rows form one run.
int32_t SearchLastCoveredRow(CCoverage& coverage, int32_t start, int32_t end, int32_t x0, int32_t x1)
{
    int32_t good = start, bad = end, probe = end;
    while (probe != good) {
        if (coverage.IsRowCovered(probe, x0, x1)) good = probe;
        else bad = probe;
        probe = good + (bad - good) / 2;
    }
    return good;
}

// The first row before start that is covered from x0 to x1.
int32_t SearchFirstCoveredRow(CCoverage& coverage, int32_t start, int32_t end, int32_t x0, int32_t x1)
{
    int32_t good = start, bad = end, probe = end;
    while (probe != good) {
        if (coverage.IsRowCovered(probe, x0, x1)) good = probe;
        else bad = probe;
        probe = good - (good - bad) / 2;
    }
    return good;
}

// Whole pixel position inside [low, high]; false for a position that is not finite.
bool ToColumn(double v, int32_t low, int32_t high, int32_t& out)
{
    if (!std::isfinite(v)) return false;
    out = int32_t(std::clamp(std::trunc(v), double(low), double(high)));
    return true;
}

// How far the covered run through row t reaches in column x: the lowest covered row above the first
// void pixel below t and the highest one below the first void pixel above it.
struct SColumnProfile {
    int32_t minBottom = kNoBottomYet;
    int32_t maxTop = 0;

    void Add(CCoverage& coverage, int32_t x, int32_t t, int32_t top, int32_t bottomEx)
    {
        const int32_t colBottom = coverage.Find(x, t, kDown, kSeekVoid, bottomEx - t) ? coverage.FoundY() - 1
                                                                                     : bottomEx - 1;
        const int32_t colTop = coverage.Find(x, t, kUp, kSeekVoid, t - top + 1) ? coverage.FoundY() + 1 : top;
        minBottom = std::min(minBottom, colBottom);
        maxTop = std::max(maxTop, colTop);
    }
};

struct SProfileRecord {
    int32_t minBottom, maxTop, x;
};

} // namespace

bool CCropResultingImage::FindNonVoidBounds(CMultiResolutionBitmap& bitmap, CQuadrilateral& quadrilateral,
                                            int32_t& width, int32_t& height)
{
    CCoverage coverage(bitmap);
    const int32_t w = coverage.Width(), h = coverage.Height();
    const auto rowHasPixel = [&](int32_t y) { return coverage.Find(0, y, kRight, kSeekNonVoid, w); };
    int32_t top = 0;
    while (top < h && !rowHasPixel(top)) ++top;
    if (top == h) return false;
    int32_t bottom = h - 1;
    while (bottom > top && !rowHasPixel(bottom)) --bottom;

    const auto columnHasPixel = [&](int32_t x) { return coverage.Find(x, top, kDown, kSeekNonVoid, bottom - top + 1); };
    int32_t left = 0;
    while (left < w - 1 && !columnHasPixel(left)) ++left;
    int32_t right = w - 1;
    while (right > left && !columnHasPixel(right)) --right;

    SetRectangle({left, top, right + 1, bottom + 1}, quadrilateral, width, height);
    return true;
}

bool CCropResultingImage::FindCoveredRectangle(CMultiResolutionBitmap& bitmap, CQuadrilateral& quadrilateral,
                                               int32_t& width, int32_t& height, const CDoublePoint& a,
                                               const CDoublePoint& b, bool wrap)
{
    CCoverage coverage(bitmap);
    // Inclusive bounds of the rectangle, kept inside the bitmap.
    int32_t l0, r0, t0, b0;
    if (!ToColumn(quadrilateral.topLeft.x + 0.01, 0, coverage.Width() - 1, l0) ||
        !ToColumn(quadrilateral.bottomRight.x - 0.01, 0, coverage.Width() - 1, r0) ||
        !ToColumn(quadrilateral.topLeft.y + 0.01, 0, coverage.Height() - 1, t0) ||
        !ToColumn(quadrilateral.bottomRight.y - 0.01, 0, coverage.Height() - 1, b0) || l0 > r0 || t0 > b0)
        return false;

    if (wrap) {
        const int32_t m = t0 + (b0 - t0) / 2;
        if (!coverage.IsRowCovered(m, l0, r0)) return false;
        const int32_t bottom = SearchLastCoveredRow(coverage, m, b0, l0, r0);
        const int32_t top = SearchFirstCoveredRow(coverage, m, t0, l0, r0);
        SetRectangle({l0, top, r0 + 1, bottom + 1}, quadrilateral, width, height);
        return true;
    }

    // The central block: the row between the centres, the columns between them.
    int32_t xa, xb, t;
    if (!ToColumn(a.x, l0, r0, xa) || !ToColumn(b.x, l0, r0, xb) || !ToColumn((a.y + b.y) / 2, t0, b0, t))
        return false;
    if (xa > xb) std::swap(xa, xb);
    if (!coverage.IsRowCovered(t, xa, xb)) return false;
    const int32_t bottom = SearchLastCoveredRow(coverage, t, b0, xa, xb);
    const int32_t top = SearchFirstCoveredRow(coverage, t, t0, xa, xb);
    const int32_t bottomEx = bottom + 1;
    int32_t right = r0;
    for (int32_t x = xb + 1; x <= r0; ++x)
        if (!coverage.IsColumnCovered(x, top, bottom)) {
            right = x - 1;
            break;
        }
    int32_t left = l0;
    for (int32_t x = xa - 1; x >= l0; --x)
        if (!coverage.IsColumnCovered(x, top, bottom)) {
            left = x + 1;
            break;
        }
    const int32_t rightEx = right + 1;
    SRect best{left, top, rightEx, bottomEx};
    int64_t bestArea = best.Area();

    // Trade height for width: how far the covered run reaches in each column beyond the block,
    // sampled every step columns on the left, tried against every sample on the right.
    std::vector<SProfileRecord> records;
    SColumnProfile leftProfile;
    const int32_t leftStep = std::max((left - l0 + 50) / 100, 1);
    for (int32_t x = left - 1; x >= l0; --x) {
        leftProfile.Add(coverage, x, t, top, bottomEx);
        if (x % leftStep == 0) records.push_back({leftProfile.minBottom, leftProfile.maxTop, x});
    }
    SColumnProfile rightProfile;
    const int32_t rightStep = std::max((r0 - rightEx + 50) / 100, 1);
    for (int32_t x = rightEx; x <= r0; ++x) {
        rightProfile.Add(coverage, x, t, top, bottomEx);
        if (x % rightStep != 0) continue;
        for (const SProfileRecord& record : records) {
            const SRect candidate{record.x, std::max(rightProfile.maxTop, record.maxTop), x + 1,
                                  std::min(rightProfile.minBottom, record.minBottom) + 1};
            if (candidate.bottom <= candidate.top) continue;
            if (const int64_t area = candidate.Area(); area > bestArea) {
                best = candidate;
                bestArea = area;
            }
        }
    }
    SetRectangle(best, quadrilateral, width, height);
    return true;
}

} // namespace Vantor
