// Flags laid by automatic positioning: the flags two neighbouring images share are spread along the
// middle line of their overlap (across a junction between columns, along one between rows), 0.7 of
// the overlap long, and each location is set to where that point lies in its image. Nine flags go
// centre first, then the ends, then the quarters.
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <array>

namespace Vantor {

namespace {

using Execution::CContext;
using Execution::CImageInfo;

constexpr std::array<size_t, 9> kNineFlagSlots = {4, 0, 8, 2, 6, 1, 7, 3, 5};

// The neighbour of a single mask bit other than the column before; across the seam of a 360-degree
// row the closing copy stands for the row's first image.
CImageInfo* FindMaskNeighbour(CProject& project, CContext& context, CImageInfo& image, int32_t mask)
{
    int32_t direction = 0;
    if (mask == kMaskColumnAfter) direction = kGridRight;
    else if (mask == kMaskRowBefore) direction = kGridUp;
    else if (mask == kMaskRowAfter) direction = kGridDown;
    else return nullptr;
    const CImageNumber number = project.GetNeighbourImageNumber(image.GetImageNumber(), direction);
    if (number.GetKind() == EImageNumberKind::Unknown) return nullptr;
    const bool skipFirst = number.GetColumnIndex() < image.GetImageNumber().GetColumnIndex() ||
                           ((mask == kMaskRowBefore || mask == kMaskRowAfter) && image.IsClone());
    return context.FindImageInfo(number, skipFirst);
}

void MoveLocation(CImageInfo& image, CFlagLocation& location, const CDoublePoint& output)
{
    CDoublePoint source;
    if (image.MapOutputToImage(output, source)) location.SetPosition(source, location.GetState());
}

} // namespace

void CProjectPanoramaStitching::ProcessNeighbourPairs(CContext& context)
{
    const auto& rows = context.GetRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& entries = rows[r]->entries;
        for (size_t i = 1; i < entries.size(); ++i)
            PlaceFlagsBetween(context, *entries[i], entries[i - 1].Get(),
                              r == 0 ? kMaskColumnBefore : kMaskColumnBefore | kMaskRowBefore);
    }
}

void CProjectPanoramaStitching::PlaceFlagsBetween(CContext& context, CImageInfo& image, CImageInfo* neighbour,
                                                  int32_t mask)
{
    // A combined mask takes its sides one at a time: the row first, then the columns.
    if (mask == 5 || mask == 7 || mask == 9 || mask == 11) {
        for (const int32_t side : {kMaskRowBefore, kMaskRowAfter, kMaskColumnBefore, kMaskColumnAfter})
            if (mask & side) PlaceFlagsBetween(context, image, neighbour, side);
        return;
    }
    CImageInfo* other = mask == kMaskColumnBefore ? neighbour : FindMaskNeighbour(*this, context, image, mask);
    if (!other) return;
    const CDoubleRect overlap = image.GetExtent().Intersect(other->GetExtent());
    if (context.GetProject().IsTerminated()) return;

    FlagLocationList own, theirs;
    GetFlags().GetCommonFlags(image.GetImageSerial(), other->GetImageSerial(), own, theirs);
    const size_t m = own.size();
    if (m == 0 || theirs.size() != m) return;
    // Across a junction between columns the flags run along y, between rows along x.
    const bool alongY = mask == kMaskColumnBefore || mask == kMaskColumnAfter;
    const double length = alongY ? overlap.bottom - overlap.top : overlap.right - overlap.left;
    const double spacing = m > 1 ? 0.7 * length / double(m - 1) : 0;
    const CDoublePoint middle((overlap.left + overlap.right) / 2, (overlap.top + overlap.bottom) / 2);
    for (size_t k = 0; k < m; ++k) {
        const size_t slot = m == 9 ? kNineFlagSlots[k] : k;
        const double shift = spacing * (double(slot) - double(m - 1) / 2);
        const CDoublePoint point = alongY ? CDoublePoint(middle.x, middle.y + shift) : CDoublePoint(middle.x + shift, middle.y);
        if (own[k].location) MoveLocation(image, *own[k].location, point);
        if (theirs[k].location) MoveLocation(*other, *theirs[k].location, point);
    }
}

} // namespace Vantor
