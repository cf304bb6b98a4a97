// CSecondaryRowOptimizer: places a further row of a several-row panorama against a row that is
// already placed (its reference), from the flags the new row shares with the reference row and
// within itself.
//
// Image i of the new row faces image i of the reference row. Every image centre of the new row is
// a search variable of its own (longitude and latitude, interleaved image by image), and one common
// tilt moves the tilts of images 1 onwards; the first image's tilt stays as the caller set it. In a
// wrapping row the first image's centre also carries the row's closing copy, kept at the offset the
// reference row's closing copy has from its first image; the copy's own centre variables are made
// but not searched. The reference row is never moved.
//
// The cost is the sum over all junctions (each image with the image facing it, each image with its
// left neighbour) of the squared great-circle distances between the mapped ends of their shared
// positioning flags, in pixels of the context's warp. Run minimises it with line searches and
// leaves the images where the search left them.
//
// During the search each longitude is carried on the turn that keeps it well inside its limits
// (the distances do not change by whole turns) and given back its own turn afterwards, so a row
// starting a little west of the panorama's first image is placed like any other. A search that
// refuses its start (a latitude beyond ±55°) leaves the row as the caller placed it and is
// reported as a warning (10900); a row that shares no flag with its reference row is reported too
// (10901), as nothing ties it to the rest of the panorama.
//
// Built, run once and destroyed for each further row on the thread of the execution.
#pragma once

#include "engine/alignment/OptimRunContext.h"
#include "engine/alignment/PositionVariables.h"
#include "engine/project/Flag.h"
#include "engine/stitching/positioning/FlagsOptimizer.h"

#include <vector>

namespace Vantor::Execution {

class CContext;
class CImageInfo;
class CImageRow;

// The flags shared by two images of the run (not owned), as parallel location lists, with the point
// pairs of the positioning flags among them.
struct CRowPairFlags {
    CImageInfo* first = nullptr;
    CImageInfo* second = nullptr;
    FlagLocationList firstLocations;
    FlagLocationList secondLocations;
    std::vector<CFlagPointPair> pairs;
};

// The first image's longitude; setting it also puts the linked position at this centre + offset.
class COptimFirstImageLongitudeVariable : public COptimLongitudeVariable {
public:
    COptimFirstImageLongitudeVariable(CImagePosition& position, double step, CImagePosition& linked,
                                      const CDoublePoint& offset);
    void SetValue(double value) override;

private:
    CImagePosition* m_position;
    CImagePosition* m_linked;
    CDoublePoint m_offset;
};

// The first image's latitude, with the same link.
class COptimFirstImageLatitudeVariable : public COptimLatitudeVariable {
public:
    COptimFirstImageLatitudeVariable(CImagePosition& position, double step, CImagePosition& linked,
                                     const CDoublePoint& offset);
    void SetValue(double value) override;

private:
    CImagePosition* m_position;
    CImagePosition* m_linked;
    CDoublePoint m_offset;
};

class CSecondaryRowOptimizer {
public:
    // The rows are the context's; wrap is the project's 360-degree wrapping.
    CSecondaryRowOptimizer(CContext& context, CImageRow& row, CImageRow& reference, bool wrap);
    CSecondaryRowOptimizer(const CSecondaryRowOptimizer&) = delete;
    CSecondaryRowOptimizer& operator=(const CSecondaryRowOptimizer&) = delete;
    virtual ~CSecondaryRowOptimizer() = default;

    // True when the search ran to its end. False when it refused its start (warning 10900) or the
    // run was stopped (the best placement so far stays).
    bool Run();

    // The cost of the current positions; the list is ignored.
    virtual double GetCost(const COptimVariableList& ignored);
    double GetPairCost(const CRowPairFlags& junction, double scale, double exponent);

    const CSmartPtr<COptimCommonTiltVariable>& GetCommonTilt() const { return m_commonTilt; }
    const COptimVariableList& GetSearchList() const { return m_search; }
    const COptimVariableList& GetFixedList() const { return m_fixed; }
    const COptimVariableList& GetVariables() const { return m_variables; }
    const std::vector<CRowPairFlags>& GetJunctions() const { return m_junctions; }
    // The cost before the search and the one it reached (the largest double when refused).
    double GetStartCost() const { return m_startCost; }
    double GetBestCost() const { return m_bestCost; }

private:
    void AddJunction(CImageInfo& first, CImageInfo& second);
    // Moves each searched longitude by whole turns into [45, 405); returns the turns moved.
    std::vector<double> CarryLongitudesInside();
    void GiveBackLongitudes(const std::vector<double>& turns);

    CContext* m_context;
    CImageRow* m_row;
    CSmartPtr<COptimRunContext> m_run;
    CSmartPtr<COptimCommonTiltVariable> m_commonTilt;
    COptimVariableList m_search;
    COptimVariableList m_fixed;
    COptimVariableList m_variables;
    std::vector<CRowPairFlags> m_junctions;
    // The searched longitudes, in search-list order.
    std::vector<CSmartPtr<COptimLongitudeVariable>> m_longitudes;
    bool m_sharesFlagsWithReference = false;
    double m_startCost = 0;
    double m_bestCost = 0;
};

} // namespace Vantor::Execution
