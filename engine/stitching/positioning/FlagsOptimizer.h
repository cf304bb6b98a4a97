// CFlagsOptimizer: the base of the optimisers that place the images of a run from their flags.
//
// The images are those of every row of the context, row after row. Each pair of consecutive images
// that shares flags is a junction (no record when they share none); a junction keeps the shared
// flags' locations in both images and the point pairs of the shared positioning flags (kind 3).
// UpdateImagePositions places every image of the window from its predecessor through the shared
// flags (kinds 2 and 3); when the last image of the list is placed and the rows are aligned or
// wrap around, the row is closed: the last image is brought to the first image's latitude (and,
// when spreading longitudes, to longitude 360), the difference spread linearly over the images.
// The cost is the sum over the junctions of the window of pow(k * angle, e), angle the great-circle
// angle between the two mapped ends of a positioning flag and k the pixels per degree of the
// context's warp; ends that map to no point are skipped.
//
// Derived optimisers fill the variable list and run the minimisers on Evaluate. All their roll and
// tilt variables share the optimiser's run context (common roll and tilt). An optimiser is a local
// object of one run; it changes image positions (and, through lens variables, the lens), never the
// project.
#pragma once

#include "engine/alignment/OptimRunContext.h"
#include "engine/alignment/OptimVariable.h"
#include "engine/project/Flag.h"

#include <cstdint>
#include <vector>

namespace Vantor::Execution {

class CContext;
class CImageInfo;

// The two ends of one flag: (x1, y1) in the first image, (x2, y2) in the second (image pixels).
struct CFlagPointPair {
    double x1;
    double y1;
    double x2;
    double y2;
};

// The flags shared by images index - 1 (first) and index (second) of the optimiser's list.
struct CImagePairFlags {
    uint32_t index = 0;
    CImageInfo* first = nullptr;
    CImageInfo* second = nullptr;
    FlagLocationList firstLocations;
    FlagLocationList secondLocations;
    std::vector<CFlagPointPair> pairs;
};

// The point pairs of the positioning flags (kind 3) among shared flags given as parallel lists.
std::vector<CFlagPointPair> CollectPointPairs(const FlagLocationList& firstLocations,
                                              const FlagLocationList& secondLocations);

// Sum over the pairs of pow(k * angle, e), angle the great-circle angle between the pair's two ends
// mapped through their images; ends that map to no point are skipped.
double GetPointPairsCost(CImageInfo& first, CImageInfo& second, const std::vector<CFlagPointPair>& pairs,
                         double scale, double exponent);

// A snapshot of an optimiser's variables, in the order of its variable list.
struct COptimSolution {
    double cost = 0;
    std::vector<double> values;
    std::vector<double> steps;

    // Every value of this one within the smaller of the two steps of the other's (a shorter other
    // is never alike).
    bool IsAlike(const COptimSolution& other) const;
};

class CFlagsOptimizer {
public:
    explicit CFlagsOptimizer(CContext& context);
    CFlagsOptimizer(const CFlagsOptimizer&) = delete;
    CFlagsOptimizer& operator=(const CFlagsOptimizer&) = delete;
    virtual ~CFlagsOptimizer() = default;

    // A diagnostic hook (printf-style); writes nothing.
    virtual void Trace(const char* format, ...);
    virtual double GetCost(const double& exponent);
    // Places the images (mode 0) and returns the cost with exponent 2.
    virtual double Evaluate(const COptimVariableList& ignored);
    // The same with the longitudes alone placed.
    virtual double EvaluateMode1(const COptimVariableList& ignored);
    // The largest finite double for a variable named exactly "dt", else Evaluate.
    virtual double EvaluateForVariable(CSmartPtr<IOptimVariable> variable);

    // Mode 0 moves longitude and latitude, mode 1 the longitude only.
    void UpdateImagePositions(int32_t mode);
    double GetPairCost(const CImagePairFlags& junction, double scale, double exponent);
    void CaptureSolution(COptimSolution& solution);
    // The cost, then every variable's value in list order (steps are not applied).
    void ApplySolution(const COptimSolution& solution);

    // Images [start, start + length).
    void SetWindow(uint32_t start, uint32_t length);
    uint32_t GetWindowStart() const { return m_windowStart; }
    uint32_t GetWindowLength() const { return m_windowLength; }

    CContext& GetContext() const { return *m_context; }
    const std::vector<CImageInfo*>& GetImages() const { return m_images; }
    uint32_t GetCount() const { return m_count; }
    const std::vector<CImagePairFlags>& GetJunctions() const { return m_junctions; }
    COptimVariableList& GetVariables() { return m_variables; }
    const CSmartPtr<COptimRunContext>& GetRunContext() const { return m_run; }
    double GetBestCost() const { return m_bestCost; }
    void SetBestCost(double cost) { m_bestCost = cost; }
    bool GetAlignRows() const { return m_alignRows; }
    bool GetWrap() const { return m_wrap; }
    bool GetSpreadLongitude() const { return m_spreadLongitude; }

protected:
    // The junction whose second image is index, or null.
    const CImagePairFlags* FindJunction(uint32_t index) const;
    // The last image at the first image's latitude (and at 360 when spreading), linearly spread.
    void CloseRow();

    CContext* m_context;
    std::vector<CImageInfo*> m_images;
    uint32_t m_count = 0;
    COptimVariableList m_variables;
    std::vector<CImagePairFlags> m_junctions;
    double m_bestCost;
    bool m_alignRows = false;
    bool m_wrap = false;
    bool m_spreadLongitude = false;
    uint32_t m_windowStart = 0;
    uint32_t m_windowLength = 0;
    CSmartPtr<COptimRunContext> m_run;
};

} // namespace Vantor::Execution
