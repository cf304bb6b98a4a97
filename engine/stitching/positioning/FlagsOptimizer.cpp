/*
 * Places a run's images one after another from their shared flags and scores how well the
 * positioning flags then coincide. The constructor flattens the context's rows into one list and
 * records a junction for each neighbouring pair with common flags. An evaluation first updates the
 * positions and then sums the junction costs, in that order, because the cost is read from the
 * images' current state. The window set by SetWindow limits both steps.
 */
#include "engine/stitching/positioning/FlagsOptimizer.h"

#include "engine/alignment/GreatCircle.h"
#include "engine/alignment/PositionVariables.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/positioning/FlagCentreCorrection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Vantor::Execution {

// Copies the coordinates out, so the cost loop needs no further flag lookups. Entries are matched
// by position in the two lists, and anything beyond the shorter list is ignored.
std::vector<CFlagPointPair> CollectPointPairs(const FlagLocationList& firstLocations,
                                              const FlagLocationList& secondLocations)
{
    std::vector<CFlagPointPair> pairs;
    const size_t count = std::min(firstLocations.size(), secondLocations.size());
    for (size_t j = 0; j < count; ++j) {
        const CFlagLocationRef& first = firstLocations[j];
        const CFlagLocationRef& second = secondLocations[j];
        if (!first.flag || first.flag->GetKind() != kFlagKindPositioning) continue;
        if (!first.location || !second.location) continue;
        pairs.push_back({first.location->GetX(), first.location->GetY(), second.location->GetX(),
                         second.location->GetY()});
    }
    return pairs;
}

double GetPointPairsCost(CImageInfo& first, CImageInfo& second, const std::vector<CFlagPointPair>& pairs,
                         double scale, double exponent)
{
    double sum = 0;
    for (const CFlagPointPair& pair : pairs) {
        CDoublePoint inFirst;
        CDoublePoint inSecond;
        if (!first.MapImageToOutput({pair.x1, pair.y1}, inFirst)) continue;
        if (!second.MapImageToOutput({pair.x2, pair.y2}, inSecond)) continue;
        const double angle = GetGreatCircleAngle(inFirst, inSecond);
        // A single NaN would turn the whole sum into NaN and make every later cost comparison
        // false.
        if (std::isnan(angle)) continue;
        // With scale 10, angle 0.3 and exponent 2 a pair adds 9; an empty list costs 0.
        sum += std::pow(scale * angle, exponent);
    }
    return sum;
}

CFlagsOptimizer::CFlagsOptimizer(CContext& context)
    : m_context(&context), m_bestCost(DBL_MAX), m_run(MakeCounted<COptimRunContext>())
{
    // These are plain pointers, so the context's rows must keep their entries for as long as the
    // optimiser is used.
    for (const auto& row : context.GetRows())
        for (const auto& entry : row->entries) m_images.push_back(entry.Get());
    m_count = static_cast<uint32_t>(m_images.size());

    CProject& project = context.GetProject();
    m_alignRows = project.GetAlignRowsHorizontally();
    m_wrap = project.GetWrapping360();
    const uint32_t flagsToUse = project.GetEffectiveNumberOfFlagsToUse();
    m_spreadLongitude = m_wrap && (flagsToUse == 5 || flagsToUse == 8);
    m_windowStart = 0;
    m_windowLength = m_count;

    const CFlagSet& flags = project.GetFlags();
    // Indices are added in ascending order, which the binary search in FindJunction relies on. The
    // last image of one row and the first of the next also count as neighbours here.
    for (uint32_t i = 1; i < m_count; ++i) {
        CImagePairFlags junction;
        flags.GetCommonFlags(m_images[i - 1]->GetImageSerial(), m_images[i]->GetImageSerial(),
                             junction.firstLocations, junction.secondLocations);
        if (junction.firstLocations.empty()) continue;
        junction.index = i;
        junction.first = m_images[i - 1];
        junction.second = m_images[i];
        // May come out empty when the shared flags are of other kinds; such a junction can still
        // place its image but adds nothing to the cost.
        junction.pairs = CollectPointPairs(junction.firstLocations, junction.secondLocations);
        m_junctions.push_back(std::move(junction));
    }
}

void CFlagsOptimizer::Trace(const char*, ...) {}

double CFlagsOptimizer::GetCost(const double& exponent)
{
    IWarp* warp = m_context->GetWarp();
    const double scale = warp ? warp->GetScale() : 1.0;
    // Added in 64 bits so that a large start plus length cannot wrap round to a small end.
    const uint64_t end = uint64_t(m_windowStart) + m_windowLength;
    double cost = 0;
    // A junction belongs to the window only if both its images do: start 2 and length 3 cover
    // images 2 to 4, hence junctions 3 and 4.
    for (const CImagePairFlags& junction : m_junctions)
        if (junction.index > m_windowStart && junction.index < end) cost += GetPairCost(junction, scale, exponent);
    return cost;
}

double CFlagsOptimizer::Evaluate(const COptimVariableList&)
{
    UpdateImagePositions(0);
    return GetCost(2.0);
}

double CFlagsOptimizer::EvaluateMode1(const COptimVariableList&)
{
    UpdateImagePositions(1);
    return GetCost(2.0);
}

double CFlagsOptimizer::EvaluateForVariable(CSmartPtr<IOptimVariable> variable)
{
    // The name is read only after the null check; a null variable gets the ordinary evaluation.
    if (variable && std::strcmp(variable->GetName(), "dt") == 0) return DBL_MAX;
    return Evaluate(m_variables);
}

const CImagePairFlags* CFlagsOptimizer::FindJunction(uint32_t index) const
{
    const auto found = std::lower_bound(m_junctions.begin(), m_junctions.end(), index,
                                        [](const CImagePairFlags& junction, uint32_t i) { return junction.index < i; });
    return found != m_junctions.end() && found->index == index ? &*found : nullptr;
}

// Goes upwards so that each image is corrected against a predecessor that is already in place. The
// window's first image is the anchor and is not moved by this loop. An image without a junction
// keeps its centre.
void CFlagsOptimizer::UpdateImagePositions(int32_t mode)
{
    // Clamped to the image count, since the window is stored unchecked and may reach past the
    // list.
    const uint64_t end = std::min<uint64_t>(uint64_t(m_windowStart) + m_windowLength, m_count);
    for (uint64_t i = uint64_t(m_windowStart) + 1; i < end; ++i) {
        if (const CImagePairFlags* junction = FindJunction(static_cast<uint32_t>(i)))
            IterateCentreCorrection(*junction->second, *junction->first, junction->secondLocations,
                                    junction->firstLocations, mode == 1);
        // Runs only when the window reaches the last image, because closing needs the finished
        // chain.
        if (i == m_count - 1 && (m_alignRows || m_wrap)) CloseRow();
    }
}

// Works on the whole list, not just the window, and leaves the first image where it is. With five
// images, the last at longitude 352 and spreading on, the step is (360 - 352) / 4 = 2, so the
// images shift by 2, 4, 6 and 8 and the last lands on 360.
void CFlagsOptimizer::CloseRow()
{
    // UpdateImagePositions gets here only with at least two images, so this divisor is not zero.
    const double steps = m_count - 1;
    const CDoublePoint first = m_images.front()->GetImagePosition().GetCentre();
    const CDoublePoint last = m_images.back()->GetImagePosition().GetCentre();
    const double dLatitude = (first.y - last.y) / steps;
    const double dLongitude = m_spreadLongitude ? (360 - last.x) / steps : 0;
    for (uint32_t j = 1; j < m_count; ++j) {
        CImagePosition& position = m_images[j]->GetImagePosition();
        const CDoublePoint centre = position.GetCentre();
        SetPositionCentre(position, centre.x + j * dLongitude, centre.y + j * dLatitude);
    }
}

double CFlagsOptimizer::GetPairCost(const CImagePairFlags& junction, double scale, double exponent)
{
    return GetPointPairsCost(*junction.first, *junction.second, junction.pairs, scale, exponent);
}

// Stores the recorded best cost, not a freshly computed one, so the caller must have set it to
// match the current variable values.
void CFlagsOptimizer::CaptureSolution(COptimSolution& solution)
{
    solution.cost = m_bestCost;
    solution.values.clear();
    solution.steps.clear();
    for (const auto& variable : m_variables) {
        solution.values.push_back(variable->GetValue());
        solution.steps.push_back(variable->GetStep());
    }
}

// Matches values to variables by list order; variables beyond the stored values keep what they
// have. No placement is run here, so the images' centres follow only at the next
// UpdateImagePositions.
void CFlagsOptimizer::ApplySolution(const COptimSolution& solution)
{
    m_bestCost = solution.cost;
    const size_t count = std::min(solution.values.size(), m_variables.size());
    for (size_t i = 0; i < count; ++i) m_variables[i]->SetValue(solution.values[i]);
}

void CFlagsOptimizer::SetWindow(uint32_t start, uint32_t length)
{
    m_windowStart = start;
    m_windowLength = length;
}

} // namespace Vantor::Execution
