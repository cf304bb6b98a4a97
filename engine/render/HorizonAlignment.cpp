/*
 * Turns all images of a run by one common rotation. The rotation comes either from a search over
 * records of the current positions, with the cost context type choosing what is minimised, or from
 * a tilt and roll given for the first image of the main row. Both ways end in
 * RotateAllImagePositions, which rewrites the centre and roll of each entry, using the same lens
 * radius as the records.
 */
#include "engine/render/HorizonAlignment.h"

#include "engine/alignment/HorizonSearch.h"
#include "engine/foundation/Error.h"
#include "engine/project/Lens.h"
#include "engine/render/ExecutionContext.h"
#include "engine/render/ExecutionImageInfo.h"

#include <cmath>

namespace Vantor::Execution {
namespace {

constexpr double kLongitudeWindow = 270;

// Shifts a longitude by whole turns until it lies within the window around the old one, so an
// image crossing the wrap does not jump: with an old value of 170, -175 becomes 185, while -60
// against 200 stays, being only 260 away.
double RewrapLongitude(double longitude, double oldLongitude)
{
    // An infinite old longitude would keep one of the loops below running for ever.
    if (!std::isfinite(oldLongitude)) return longitude;
    while (longitude + kLongitudeWindow < oldLongitude) longitude += 360;
    while (longitude - kLongitudeWindow > oldLongitude) longitude -= 360;
    return longitude;
}

CImageInfo* FirstOfMainRow(const CContext& context)
{
    const CImageRow* row = context.GetMainRow();
    return row && !row->entries.empty() ? row->entries.front().Get() : nullptr;
}

// The rows' records from the current positions; referenceRow receives the index of the main row.
// False when the first row holds fewer than two images.
bool BuildRecords(const CContext& context, CHorizonCostContext& costContext, size_t& referenceRow)
{
    const auto& rows = context.GetRows();
    if (rows.empty() || rows.front()->entries.size() < 2) return false;
    const double radius = GetHorizonRadius(context);
    referenceRow = 0;
    for (size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].Get() == context.GetMainRow()) referenceRow = index;
        // Each row gets a list, even an empty one, so that referenceRow means the same index in
        // both containers.
        auto& records = costContext.rows.emplace_back();
        for (const auto& info : rows[index]->entries) {
            const CImagePosition& position = info->GetImagePosition();
            records.push_back(MakeHorizonImageRecord(position.GetCentre().x, position.GetCentre().y,
                                                     position.GetRoll(), radius));
        }
    }
    // The final turn needs a first record of the main row.
    if (costContext.rows[referenceRow].empty()) referenceRow = 0;
    return true;
}

template <class TCostContext>
void TurnBySearch(CContext& context)
{
    TCostContext costContext;
    size_t referenceRow = 0;
    // Too few images end the work silently; the warning below is kept for a search that ran and
    // answered Flat.
    if (!BuildRecords(context, costContext, referenceRow)) return;
    CTransformMatrix turn;
    if (FindHorizonRotation(costContext, referenceRow, turn) == EHorizonSearchResult::Flat) {
        context.GetErrors().AddWarning(kMessageHorizonUndetermined);
        return;
    }
    RotateAllImagePositions(context, turn);
}

} // namespace

double GetHorizonRadius(const CContext& context)
{
    const CLens* lens = context.GetLens();
    const double radius = lens ? lens->GetFocalLengthInPixels() : 0.0;
    // A missing lens, or a focal length that is zero, negative or not finite, gives radius 1, so
    // the record vectors do not collapse to nothing.
    return std::isfinite(radius) && radius > 0 ? radius : 1.0;
}

void RotateImagePosition(CImageInfo& image, const CTransformMatrix& turn, double radius)
{
    CImagePosition& position = image.GetImagePosition();
    // The old longitude is kept before SetCentre replaces it, because the azimuth of the turned
    // vector has lost any whole turns.
    const double oldLongitude = position.GetCentre().x;
    const CHorizonImageRecord record =
        MakeHorizonImageRecord(oldLongitude, position.GetCentre().y, position.GetRoll(), radius);
    float length = 0, azimuth = 0, elevation = 0;
    CTransformMatrix::Transform(turn, record.vector).GetSpherical(length, azimuth, elevation);
    const double longitude = RewrapLongitude(azimuth * kHorizonRadiansToDegrees, oldLongitude);
    position.SetCentre(CDoublePoint{longitude, elevation * kHorizonRadiansToDegrees});
    // The new roll is worked out from the record taken before the turn, so the centre set above
    // does not disturb it.
    const double roll = GetRollAfterRotation(record.roll, record.vector, turn);
    if (roll != position.GetRoll()) position.SetRoll(roll);
}

void RotateAllImagePositions(CContext& context, const CTransformMatrix& turn)
{
    const double radius = GetHorizonRadius(context);
    // The closing clone of a wrapping row has a position of its own, so it is turned here like the
    // others and its source is not turned twice.
    for (const auto& row : context.GetRows()) {
        for (const auto& info : row->entries) RotateImagePosition(*info, turn, radius);
    }
}

void AlignHorizontally(CContext& context)
{
    TurnBySearch<CAlignHorizontallyInfo>(context);
}

void MinimizeRoll(CContext& context)
{
    TurnBySearch<CMinimizeRoll>(context);
}

void ApplyProjectRollAndTilt(CContext& context, double tilt, double roll)
{
    CImageInfo* first = FirstOfMainRow(context);
    if (!first) return;
    const double radius = GetHorizonRadius(context);
    // The rotation is built from the first image's position before any image moves; that image is
    // then turned along with the rest.
    RotateAllImagePositions(context, BuildAttitudeRotation(first->GetImagePosition(), tilt, roll, radius));
}

} // namespace Vantor::Execution
