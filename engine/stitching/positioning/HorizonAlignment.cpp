#include "engine/stitching/positioning/HorizonAlignment.h"

#include "engine/alignment/HorizonSearch.h"
#include "engine/foundation/Error.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <cmath>

namespace Vantor::Execution {
namespace {

constexpr double kLongitudeWindow = 270;

double RewrapLongitude(double longitude, double oldLongitude)
{
    if (!std::isfinite(oldLongitude)) return longitude;
    if (longitude + kLongitudeWindow < oldLongitude) {
        longitude += 360 * std::ceil((oldLongitude - kLongitudeWindow - longitude) / 360);
    } else if (longitude - kLongitudeWindow > oldLongitude) {
        longitude -= 360 * std::ceil((longitude - kLongitudeWindow - oldLongitude) / 360);
    }
    return longitude;
}

// An image's longitude before and after a turn.
struct SLongitudes {
    double before = 0;
    double after = 0;
};

// Turns one position. Without a neighbour the new longitude stays within 270 degrees of the old
// one; with one it keeps its distance from the neighbour modulo a full turn.
SLongitudes RotatePosition(CImageInfo& image, const CTransformMatrix& turn, double radius,
                           const SLongitudes* neighbour)
{
    CImagePosition& position = image.GetImagePosition();
    const double oldLongitude = position.GetCentre().x;
    const CHorizonImageRecord record =
        MakeHorizonImageRecord(oldLongitude, position.GetCentre().y, position.GetRoll(), radius);
    float length = 0, azimuth = 0, elevation = 0;
    CTransformMatrix::Transform(turn, record.vector).GetSpherical(length, azimuth, elevation);
    double longitude = azimuth * kHorizonRadiansToDegrees;
    if (neighbour && std::isfinite(oldLongitude)) {
        const double expected = neighbour->after + (oldLongitude - neighbour->before);
        longitude += 360 * std::round((expected - longitude) / 360);
    } else {
        longitude = RewrapLongitude(longitude, oldLongitude);
    }
    position.SetCentre(CDoublePoint{longitude, elevation * kHorizonRadiansToDegrees});
    const double roll = GetRollAfterRotation(record.roll, record.vector, turn);
    if (roll != position.GetRoll()) position.SetRoll(roll);
    return {oldLongitude, longitude};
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
    return std::isfinite(radius) && radius > 0 ? radius : 1.0;
}

void RotateImagePosition(CImageInfo& image, const CTransformMatrix& turn, double radius)
{
    RotatePosition(image, turn, radius, nullptr);
}

void RotateAllImagePositions(CContext& context, const CTransformMatrix& turn)
{
    // Each image follows on from its row neighbour (and a row's first image from the first row's
    // first image) as it did before the turn, so a row runs on across ±180 whatever the turn.
    const double radius = GetHorizonRadius(context);
    bool haveReference = false;
    SLongitudes reference;
    for (const auto& row : context.GetRows()) {
        SLongitudes previous = reference;
        for (const auto& info : row->entries) {
            if (!haveReference) {
                reference = RotatePosition(*info, turn, radius, nullptr);
                previous = reference;
                haveReference = true;
                continue;
            }
            previous = RotatePosition(*info, turn, radius, &previous);
        }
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
    if (!first || !std::isfinite(tilt) || !std::isfinite(roll)) return;
    const double radius = GetHorizonRadius(context);
    RotateAllImagePositions(context, BuildAttitudeRotation(first->GetImagePosition(), tilt, roll, radius));
}

} // namespace Vantor::Execution
