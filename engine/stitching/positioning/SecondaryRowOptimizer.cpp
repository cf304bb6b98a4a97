/*
 * Sets up the search variables and flag junctions of one further row, then minimises the cost of
 * those junctions. The constructor settles all lists; Run only moves values. Variables write into
 * the image positions and the cost reads the same positions, which is why the variable list passed
 * to the cost function can be ignored. Run shifts the longitudes, takes the starting cost,
 * searches, and shifts them back before it looks at how the search ended.
 */
#include "engine/stitching/positioning/SecondaryRowOptimizer.h"

#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <cfloat>
#include <cmath>

namespace Vantor::Execution {

namespace {

constexpr int32_t kMessageOptimizingPositions = 10124;
constexpr int32_t kMessageRowSearchRefused = 10900;
constexpr int32_t kMessageRowWithoutFlags = 10901;

constexpr uint32_t kMaximumIterations = 1000;
// Longitudes are searched within [kInsideLow, kInsideLow + 360), well inside [0, 450].
constexpr double kInsideLow = 45;

using CCostFunctor = CFunctor<double, const COptimVariableList&, CSecondaryRowOptimizer>;

// Passes reports on and remembers whether one was refused (the run asked to stop).
class CStopRecorder final : public IProgressNotifier {
public:
    explicit CStopRecorder(IProgressNotifier* inner) : m_inner(inner) {}
    bool SetProgress(double fraction) override
    {
        // Without an inner notifier no report is refused. After one refusal every later report
        // returns false too, even if the inner notifier would accept it.
        if (m_inner && !m_inner->SetProgress(fraction)) m_stopped = true;
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    IProgressNotifier* m_inner;
    bool m_stopped = false;
};

// A context without a warp counts as scale 1, so the search step and the cost can still be
// computed.
double GetWarpScale(const CContext& context)
{
    const IWarp* warp = context.GetWarp();
    return warp ? warp->GetScale() : 1.0;
}

} // namespace

COptimFirstImageLongitudeVariable::COptimFirstImageLongitudeVariable(CImagePosition& position, double step,
                                                                     CImagePosition& linked,
                                                                     const CDoublePoint& offset)
    : COptimLongitudeVariable(position, step), m_position(&position), m_linked(&linked), m_offset(offset)
{
}

void COptimFirstImageLongitudeVariable::SetValue(double value)
{
    // The base call has to come first, because the linked centre is derived from the centre it has
    // just written. Both coordinates are rewritten, so the linked image keeps the full offset
    // whichever of the two variables moved.
    COptimLongitudeVariable::SetValue(value);
    m_linked->SetCentre(m_position->GetCentre() + m_offset);
}

COptimFirstImageLatitudeVariable::COptimFirstImageLatitudeVariable(CImagePosition& position, double step,
                                                                   CImagePosition& linked,
                                                                   const CDoublePoint& offset)
    : COptimLatitudeVariable(position, step), m_position(&position), m_linked(&linked), m_offset(offset)
{
}

void COptimFirstImageLatitudeVariable::SetValue(double value)
{
    COptimLatitudeVariable::SetValue(value);
    m_linked->SetCentre(m_position->GetCentre() + m_offset);
}

CSecondaryRowOptimizer::CSecondaryRowOptimizer(CContext& context, CImageRow& row, CImageRow& reference, bool wrap)
    : m_context(&context), m_row(&row), m_run(MakeCounted<COptimRunContext>())
{
    // Made first: building it sets the run's common tilt back to 0.
    m_commonTilt = MakeCounted<COptimCommonTiltVariable>(m_run);
    const size_t count = row.entries.size();
    // The step shrinks as the scale grows: at scale 10 it is 0.001 / 10 = 0.0001, which keeps its
    // size in warp pixels the same.
    const double step = 0.001 / GetWarpScale(context);
    for (size_t i = 0; i < count; ++i) {
        CImageInfo& image = *row.entries[i];
        CImagePosition& position = image.GetImagePosition();
        // Added inside the loop, so an empty row ends up with an empty search list; otherwise the
        // common tilt is its first entry.
        if (i == 0) m_search.push_back(m_commonTilt);
        // More than one image is required, as the closing copy must differ from the first image. A
        // wrapping row of 4 images with a filled reference gives 1 + 2 * 3 = 7 searched variables,
        // 2 fixed ones and 3 entries in m_longitudes.
        if (wrap && i == 0 && count > 1 && !reference.entries.empty()) {
            // The closing copy keeps the offset the reference row's closing copy has.
            const CDoublePoint offset = reference.entries.back()->GetImagePosition().GetCentre() -
                                        reference.entries.front()->GetImagePosition().GetCentre();
            CImagePosition& closing = row.entries.back()->GetImagePosition();
            auto longitude = MakeCounted<COptimFirstImageLongitudeVariable>(position, step, closing, offset);
            auto latitude = MakeCounted<COptimFirstImageLatitudeVariable>(position, step, closing, offset);
            m_search.push_back(longitude);
            m_search.push_back(latitude);
            m_longitudes.push_back(longitude);
            // Constructing the linked variables does not place the copy. Without this line it
            // would stay where it was until the first SetValue, and the starting cost could be
            // taken from a wrong offset.
            closing.SetCentre(position.GetCentre() + offset);
        } else if (wrap && i == count - 1 && i > 0) {
            m_fixed.push_back(MakeCounted<COptimLongitudeVariable>(position, step));
            m_fixed.push_back(MakeCounted<COptimLatitudeVariable>(position, step));
        } else {
            auto longitude = MakeCounted<COptimLongitudeVariable>(position, step);
            m_search.push_back(longitude);
            m_search.push_back(MakeCounted<COptimLatitudeVariable>(position, step));
            m_longitudes.push_back(longitude);
        }
        // The closing copy is a member as well, so it follows the common tilt like the images
        // before it.
        if (i >= 1) m_commonTilt->AddMember(MakeCounted<COptimDeltaTiltVariable>(m_run, i, position));

        // Images beyond the end of a shorter reference row get no facing junction. The size is
        // compared because AddJunction drops pairs without common flags.
        if (i < reference.entries.size()) {
            const size_t before = m_junctions.size();
            AddJunction(image, *reference.entries[i]);
            if (m_junctions.size() > before) m_sharesFlagsWithReference = true;
        }
        // In a wrapping row the last of these pairs joins the closing copy to the image before it,
        // which ties the row's end to its start.
        if (i >= 1) AddJunction(image, *row.entries[i - 1]);
    }
    m_variables = m_search;
    m_variables.insert(m_variables.end(), m_fixed.begin(), m_fixed.end());
}

void CSecondaryRowOptimizer::AddJunction(CImageInfo& first, CImageInfo& second)
{
    CRowPairFlags junction;
    m_context->GetProject().GetFlags().GetCommonFlags(first.GetImageSerial(), second.GetImageSerial(),
                                                      junction.firstLocations, junction.secondLocations);
    // Pairs without common flags are dropped here, so each stored junction has both image pointers
    // set and GetPairCost may dereference them.
    if (junction.firstLocations.empty()) return;
    junction.first = &first;
    junction.second = &second;
    junction.pairs = CollectPointPairs(junction.firstLocations, junction.secondLocations);
    m_junctions.push_back(std::move(junction));
}

double CSecondaryRowOptimizer::GetPairCost(const CRowPairFlags& junction, double scale, double exponent)
{
    return GetPointPairsCost(*junction.first, *junction.second, junction.pairs, scale, exponent);
}

double CSecondaryRowOptimizer::GetCost(const COptimVariableList&)
{
    const double scale = GetWarpScale(*m_context);
    double cost = 0;
    // The exponent 2 makes this a sum of squares. With no junctions the cost is 0 wherever the
    // images lie.
    for (const CRowPairFlags& junction : m_junctions) cost += GetPairCost(junction, scale, 2);
    return cost;
}

bool CSecondaryRowOptimizer::Run()
{
    CProgressNotifier* progress = m_context->GetProgress();
    if (progress) progress->RestartById(kMessageOptimizingPositions);
    const bool placeable = !m_row->entries.empty();
    // Only a warning: the search still runs, since flags within the row can place its images
    // relative to each other.
    if (placeable && !m_sharesFlagsWithReference)
        m_context->GetErrors().AddWarningFormatted(kMessageRowWithoutFlags,
                                                   m_row->entries.front()->GetImageNumber().GetText());

    const std::vector<double> turns = CarryLongitudesInside();
    m_startCost = GetCost({});
    CCostFunctor cost(this, &CSecondaryRowOptimizer::GetCost);
    uint32_t maxIterations = kMaximumIterations;
    uint32_t iterations = 0;
    CStopRecorder notifier(progress);
    m_bestCost = MinimizeByLineSearches(cost, kMinimize, maxIterations, iterations, m_search, &notifier);
    // Done ahead of the checks below, so a stopped or refused search also leaves the row on its
    // own turns.
    GiveBackLongitudes(turns);

    // Tested before the refusal, so a stopped run adds no warning about a refused start.
    if (notifier.Stopped() || m_context->IsTerminated()) return false;
    if (m_bestCost == DBL_MAX && placeable) {
        // The row keeps the placement it was given; it must not pass for an optimised one.
        m_context->GetErrors().AddWarningFormatted(kMessageRowSearchRefused,
                                                   m_row->entries.front()->GetImageNumber().GetText());
        return false;
    }
    return true;
}

std::vector<double> CSecondaryRowOptimizer::CarryLongitudesInside()
{
    std::vector<double> turns;
    for (const auto& longitude : m_longitudes) {
        const double value = longitude->GetValue();
        // A longitude of -10 gives floor(-55 / 360) = -1, a turn of -360 and the value 350; 420
        // gives a turn of 360 and the value 60. A value that is not finite stays as it is.
        const double turn = std::isfinite(value) ? 360 * std::floor((value - kInsideLow) / 360) : 0;
        if (turn != 0) longitude->SetValue(value - turn);
        // Zero turns are stored too, which keeps the list parallel to m_longitudes for
        // GiveBackLongitudes.
        turns.push_back(turn);
    }
    return turns;
}

void CSecondaryRowOptimizer::GiveBackLongitudes(const std::vector<double>& turns)
{
    // The turn is added to the value the search reached, not to the old one: 351 with a turn of
    // -360 becomes -9. Setting the first longitude of a linked row takes the closing copy along.
    for (size_t i = 0; i < turns.size(); ++i)
        if (turns[i] != 0) m_longitudes[i]->SetValue(m_longitudes[i]->GetValue() + turns[i]);
}

} // namespace Vantor::Execution
