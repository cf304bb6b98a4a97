// The two searches of the horizon alignment over a rigid turn of the whole panorama: levelling
// (the centres of each row as nearly as possible in one horizontal plane) and roll minimisation
// (the images' rolls as small as possible). Both search a turn by Rot about the horizontal axis at
// azimuth Pan, each in [-90, 90] degrees: a grid scan in steps of 2, then a pattern search within
// 2 degrees of the grid's best point.
//
// Among equally good turns the smallest Rot wins (a vanishing multiple of Rot² is added to the cost
// the searches see), so centres that do not fix the plane (a two-image row, a row already level)
// are never tipped over. A cost that is the same for every turn of the grid carries no information:
// the search then reports it and proposes no turn.
#pragma once

#include "engine/alignment/HorizonRotation.h"
#include "engine/alignment/OptimVariable.h"

#include <cstddef>
#include <vector>

namespace Vantor::Execution {

// The records of every row and the two search variables, set by the search before the first
// evaluation. GetCost ignores the list it is given and reads rot and pan.
class CHorizonCostContext {
public:
    std::vector<std::vector<CHorizonImageRecord>> rows;
    CSmartPtr<IOptimVariable> rot;
    CSmartPtr<IOptimVariable> pan;

protected:
    CTransformMatrix GetCurrentRotation() const;
};

// Sum over the rows of the squared spread of the turned centres' heights about the row's mean.
class CAlignHorizontallyInfo : public CHorizonCostContext {
public:
    double GetCost(const std::vector<CSmartPtr<IOptimVariable>>& ignored);
};

// Sum over all images of their squared roll after the turn.
class CMinimizeRoll : public CHorizonCostContext {
public:
    double GetCost(const std::vector<CSmartPtr<IOptimVariable>>& ignored);
};

enum class EHorizonSearchResult {
    Turned, // turn holds the final rotation
    Flat,   // the cost does not depend on the turn; turn is the identity
};

// Searches Rot and Pan; the final rotation also brings the first record of rows[referenceRow]
// (which must exist) back to azimuth 0.
EHorizonSearchResult FindHorizonRotation(CAlignHorizontallyInfo& costContext, size_t referenceRow,
                                         CTransformMatrix& turn);
EHorizonSearchResult FindHorizonRotation(CMinimizeRoll& costContext, size_t referenceRow, CTransformMatrix& turn);

CTransformMatrix IdentityTransform();

} // namespace Vantor::Execution
