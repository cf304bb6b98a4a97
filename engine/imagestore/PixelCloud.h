// Pixel clouds: sample points of one image with the luminance found there, on the 16-bit scale.
//
// CPixelCloud keeps its points in the order they were added. Translate moves the origin to the
// offset (every position minus it), Scale multiplies positions; both do nothing for the neutral
// argument. Update is the hook by which a search tells a cloud its trial offset; a plain cloud
// ignores it. Clouds belong to one thread at a time and have no locks.
//
// SampleNeighbourhood fills a cloud with the points of a fixed 81-point pattern around a centre
// (the centre, its four diagonal neighbours and a checkerboard within 6.71 pixels) whose luminance
// exists, in pattern order; the pattern stays inside a 13 x 13 square, so it touches at most four
// tiles of the view.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Vantor {

class CMultiResolutionBitmapView;

struct CPixelCloudPoint {
    int32_t tag = 0;       // 0 for sampled points; the sample placement marks feature spots with 1
    int32_t luminance = 0; // 0..65535
    CDoublePoint position; // pixels of the sampled level
};

class CPixelCloud {
public:
    CPixelCloud() = default;
    CPixelCloud(const CPixelCloud&) = default;
    CPixelCloud& operator=(const CPixelCloud&) = default;
    virtual ~CPixelCloud() = default;

    // The trial offset of a search; nothing here.
    virtual void Update(double value);

    void Add(const CPixelCloudPoint& point) { m_points.push_back(point); }
    void Clear() { m_points.clear(); }
    void Reserve(size_t count) { m_points.reserve(count); }
    size_t GetCount() const { return m_points.size(); }
    std::span<const CPixelCloudPoint> GetPoints() const { return m_points; }
    std::span<CPixelCloudPoint> GetPoints() { return m_points; }
    // Replaces the points by a copy of the other cloud's.
    void AssignPoints(const CPixelCloud& other) { m_points = other.m_points; }
    // Keeps the first count points (all of them when there are no more).
    void Truncate(size_t count)
    {
        if (count < m_points.size()) m_points.resize(count);
    }

    // Subtracts the offset from every position: the offset becomes the new origin.
    void Translate(const CDoublePoint& offset);
    void Scale(double factor);

private:
    std::vector<CPixelCloudPoint> m_points;
};

inline constexpr size_t kNeighbourhoodPatternSize = 81;

// The pattern's offsets in sampling order.
const std::array<CIntPoint, kNeighbourhoodPatternSize>& GetNeighbourhoodPattern();

// Appends centre + (dx, dy) with its luminance (GetLuminanceAt) and tag 0, unless that is -1.
void SampleLuminanceAt(int32_t dx, int32_t dy, CPixelCloud& cloud, CMultiResolutionBitmapView& view,
                       const CDoublePoint& centre);

// Empties the cloud and samples the pattern around the centre.
void SampleNeighbourhood(CMultiResolutionBitmapView& view, const CDoublePoint& centre, CPixelCloud& cloud);

} // namespace Vantor
