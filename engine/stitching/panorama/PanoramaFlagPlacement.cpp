// CProjectPanoramaStitching: positions from the flags alone. The main row is laid out image by
// image from its left neighbour, levelled when the rows are aligned, and every other row is laid
// out from the row next to it toward the main row.
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/ImagePosition.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "engine/stitching/positioning/FlagCentreCorrection.h"
#include "engine/stitching/positioning/SecondaryRowOptimizer.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

// Turns the flags that neighbouring images share into rolls, tilts and centres. Every step writes
// straight into the image positions held by the context's rows, and later steps read what earlier
// ones left there, so the order is fixed: main row, levelling, then the other rows outward from
// it. An offset measured from shared flags is a correction to an image's current centre, and its
// reference image must already be in place. Positions are stored and the result rendered only if
// the run was not stopped.
constexpr int32_t kMaximumRepetitions = 100;
constexpr double kRowSettled = 0.05; // degrees
constexpr double kDegrees = 180.0 / M_PI;

// Moves the centre when it changes beyond the point tolerance; a linked tilt follows the latitude.
void MoveCentre(CImagePosition& position, const CDoublePoint& centre)
{
    if (position.IsTiltLinkedToLatitude()) position.SetCentreLinked(centre);
    else if (!(centre == position.GetCentre())) position.SetCentre(centre);
}

CDoublePoint Sum(const CDoublePoint& a, const CDoublePoint& b)
{
    return {a.x + b.x, a.y + b.y};
}

} // namespace

// The order of the arguments matters: a is the image that stays, b the one to move, and callers
// add the result to b's own centre, not to a's.
CDoublePoint CProjectPanoramaStitching::ComputeFlagOffset(Execution::CImageInfo& a, Execution::CImageInfo& b,
                                                          bool* far)
{
    FlagLocationList inA;
    FlagLocationList inB;
    GetFlags().GetCommonFlags(a.GetImageSerial(), b.GetImageSerial(), inA, inB);
    return Execution::ComputeFlagOffset(a, b, inA, inB, far);
}

void CProjectPanoramaStitching::PlaceImageFromNeighbour(Execution::CImageInfo& image, Execution::CImageInfo& reference)
{
    CImagePosition& position = image.GetImagePosition();
    MoveCentre(position, Sum(position.GetCentre(), ComputeFlagOffset(reference, image)));
}

void CProjectPanoramaStitching::PlaceImageBetweenNeighbours(Execution::CImageInfo& image, Execution::CImageInfo& left,
                                                           Execution::CImageInfo& reference)
{
    // Both offsets are taken before the image moves, so they correct the same centre and can be
    // averaged. With (1.0, 0.2) from the left and (0.6, 0) from the reference, the centre moves by
    // (0.8, 0.1).
    const CDoublePoint fromLeft = ComputeFlagOffset(left, image);
    const CDoublePoint fromReference = ComputeFlagOffset(reference, image);
    CImagePosition& position = image.GetImagePosition();
    const CDoublePoint mean{(fromLeft.x + fromReference.x) / 2, (fromLeft.y + fromReference.y) / 2};
    MoveCentre(position, Sum(position.GetCentre(), mean));
}

void CProjectPanoramaStitching::IterateCentreCorrection(Execution::CImageInfo& moved, Execution::CImageInfo& reference,
                                                       const FlagLocationList& movedLocations,
                                                       const FlagLocationList& referenceLocations, bool horizontalOnly)
{
    Execution::IterateCentreCorrection(moved, reference, movedLocations, referenceLocations, horizontalOnly);
}

bool CProjectPanoramaStitching::PositionFromFlags(Execution::CContext& context)
{
    Execution::CImageRow* mainRow = context.GetMainRow();
    if (!mainRow || mainRow->entries.empty()) return false;
    PlaceMainRowFromFlags(context, *mainRow);
    // The return value is ignored because false only means that no roll was changed, not that
    // positioning failed.
    LevelMainRow(context);
    PlaceSecondaryRowsFromMain(context);
    if (IsTerminated()) return false;
    context.StorePositions();
    // Mode 0 renders without the refining searches that mode 1 runs for each image.
    return RenderResult(context, 0);
}

void CProjectPanoramaStitching::PlaceMainRowFromFlags(Execution::CContext&, Execution::CImageRow& row)
{
    if (row.entries.empty()) return;
    const double roll = GetEffectiveRoll();
    const double tilt = GetEffectiveTilt();
    CImagePosition& first = row.entries.front()->GetImagePosition();
    first.SetRoll(roll);
    first.SetTilt(tilt);
    // Flags only relate images to each other, so the first image is pinned at longitude 0 and the
    // rest of the row chains from it.
    first.SetCentre({0, tilt});
    for (size_t i = 1; i < row.entries.size(); ++i) {
        CImagePosition& position = row.entries[i]->GetImagePosition();
        position.SetRoll(roll);
        position.SetTilt(tilt); // a linked latitude follows (code 8), else the tilt alone (code 5)
        PlaceImageFromNeighbour(*row.entries[i], *row.entries[i - 1]);
    }
}

// True only if at least one turn was applied; false when rows are not aligned, the row has fewer
// than two images or it is already level.
bool CProjectPanoramaStitching::LevelMainRow(Execution::CContext& context)
{
    if (!AlignsRows()) return false;
    Execution::CImageRow* row = context.GetMainRow();
    if (!row || row->entries.size() < 2) return false;
    Execution::CImageInfo& first = *row->entries.front();
    Execution::CImageInfo& last = *row->entries.back();
    const double span =
        (last.GetImagePosition().GetCentre().x - first.GetImagePosition().GetCentre().x) * first.GetEffectiveScale(1.0);
    // The smallest turn worth making, from the row's scaled length. A reduced scale of 10 and a
    // span of 1000 give atan(0.000001), about 0.00006 degrees.
    const double tolerance = std::atan(0.0001 * context.GetReducedScale() / std::fabs(span)) * kDegrees;
    double roll = GetEffectiveRoll();
    bool changed = false;
    for (int32_t pass = 0; pass < kMaximumRepetitions; ++pass) {
        const CDoublePoint a = first.GetImagePosition().GetCentre();
        const CDoublePoint b = last.GetImagePosition().GetCentre();
        // The slope of the line from first to last centre, negated to cancel it. Centres (0, 0)
        // and (100, 1) give a turn of about -0.57 degrees.
        const double turn = -std::atan2(b.y - a.y, b.x - a.x) * kDegrees;
        if (!(std::fabs(turn) >= tolerance)) break; // also ends on a value that is not a number
        roll += turn;
        for (const auto& entry : row->entries) entry->GetImagePosition().SetRoll(roll);
        // A new roll changes the offsets, so the row is laid out again from its second image, left
        // to right; the next pass measures the slope that remains.
        for (size_t i = 1; i < row->entries.size(); ++i) PlaceImageFromNeighbour(*row->entries[i], *row->entries[i - 1]);
        changed = true;
    }
    return changed;
}

void CProjectPanoramaStitching::PlaceSecondaryRowsFromMain(Execution::CContext& context)
{
    if (!HasSeveralRows()) return;
    const auto& rows = context.GetRows();
    size_t main = 0;
    while (main < rows.size() && rows[main].Get() != context.GetMainRow()) ++main;
    if (main == rows.size()) return;
    for (size_t r = main + 1; r < rows.size(); ++r) PlaceSecondaryRows(context, *rows[r], *rows[r - 1]);
    // Counts down without the unsigned index passing zero: with main at 2 it visits rows 1 and 0,
    // with main at 0 none. Each row's reference has been placed just before it.
    for (size_t r = main; r-- > 0;) PlaceSecondaryRows(context, *rows[r], *rows[r + 1]);
}

void CProjectPanoramaStitching::PlaceSecondaryRows(Execution::CContext& context, Execution::CImageRow& row,
                                                   Execution::CImageRow& reference)
{
    if (row.entries.empty() || reference.entries.empty()) return;
    const CImagePosition& referenceFirst = reference.entries.front()->GetImagePosition();
    const double roll = referenceFirst.GetRoll();
    double latitude = referenceFirst.GetTilt();

    Execution::CImageInfo& first = *row.entries.front();
    CImagePosition& position = first.GetImagePosition();
    position.SetRoll(roll);
    // Tilt and latitude depend on each other: the tilt affects the offset, and the offset gives a
    // new latitude to use as tilt. The loop ends when both parts of the offset are within 0.05
    // degrees, or keeps the last placement after 100 passes.
    for (int32_t pass = 0; pass < kMaximumRepetitions; ++pass) {
        position.SetTilt(latitude);
        const CDoublePoint offset = ComputeFlagOffset(*reference.entries.front(), first);
        MoveCentre(position, Sum(position.GetCentre(), offset));
        latitude = position.GetCentre().y;
        if (std::fabs(offset.x) <= kRowSettled && std::fabs(offset.y) <= kRowSettled) break;
    }

    for (size_t i = 1; i < row.entries.size(); ++i) {
        CImagePosition& next = row.entries[i]->GetImagePosition();
        next.SetRoll(roll);
        next.SetTilt(latitude);
        // Images are paired by index, and a longer row reuses the reference's last image: five
        // images against three pair images 1 to 4 with 1, 2, 2 and 2.
        Execution::CImageInfo& above = *reference.entries[std::min(i, reference.entries.size() - 1)];
        PlaceImageBetweenNeighbours(*row.entries[i], *row.entries[i - 1], above);
    }

    // Runs once every image in the row has a flag placement, and before the next row outward takes
    // this one as its reference.
    Execution::CSecondaryRowOptimizer optimizer(context, row, reference, GetWrapping360());
    optimizer.Run();
}

} // namespace Vantor
