// CLensAndImagePositionOptimizer: estimates the lens (type, focal length, K2 distortion coefficient,
// optical-centre misalignment) together with the image positions from the flags.
//
// The lens is the one of the context's warp, through which every image of the run is mapped, so a
// lens variable moves every image at once. The variable list is: lens type, focal, K2, HC, VC, then
// the image position optimiser's list. The search runs four phases over a short list of candidate
// solutions ordered by cost: a coarse K2 scan on a window of three images chosen by flag spread, a
// finer scan around the best candidates, a refinement on all images and a long final polish. Each
// local search places the images for its best point before its result is kept as a candidate, so a
// candidate's cost is the cost of its placement; Run applies the best candidate.
//
// Construction flags: those of CImagePositionOptimizer, plus 0x100 K2, 0x200 focal, 0x400
// misalignment, 0x800 both lens types (rectilinear and full-frame fisheye).
//
// No messages are reported. A stop request ends Run after the current phase (searches stop early
// through their notifiers); no solution is then applied and the lens and positions hold what the
// last evaluation left. Runs on the thread of the execution, once, as a local object.
#pragma once

#include "engine/alignment/LensVariables.h"
#include "engine/alignment/OptimIntVariableWithGetAndSet.h"
#include "engine/project/lens/LensDistortion.h"
#include "engine/project/lens/LensMisalignment.h"
#include "engine/stitching/positioning/ImagePositionOptimizer.h"

#include <cstdint>
#include <vector>

namespace Vantor {
class CLens;
class IProgressNotifier;
} // namespace Vantor

namespace Vantor::Execution {

inline constexpr uint32_t kOptimizeK2 = 0x100;
inline constexpr uint32_t kOptimizeFocal = 0x200;
inline constexpr uint32_t kOptimizeMisalignment = 0x400;
inline constexpr uint32_t kOptimizeBothLensTypes = 0x800;

// The spread of the positioning flags shared by two images: the summed distances of each image's
// flag ends from their centroid, both images added; 0 when they share no flag.
double ComputeFlagSpread(CContext& context, CImageInfo& first, CImageInfo& second);

class CLensAndImagePositionOptimizer : public CImagePositionOptimizer {
public:
    using CK2Variable = COptimIntVariableWithGetAndSet<ILensDistortion>;
    using CMisalignmentVariable = COptimIntVariableWithGetAndSet<ILensMisalignment>;

    CLensAndImagePositionOptimizer(CContext& context, uint32_t flags);

    void Run(IProgressNotifier* notifier);

    // Keeps the snapshot of the current state with the given cost among the best candidates; false
    // when it is not cheap enough or a near copy of one held.
    bool AddSolution(double cost);
    // Drops the candidates of another lens type (applying each to read its type); returns the count kept.
    uint32_t KeepSolutionsOfType(double lensType);

    void SetupRectilinear();
    void SetupFisheye();

    // One pattern search: mode 1 over the first local list (phase 1 resets the attitude first),
    // mode 0 over the second. The cost is offered as a candidate; DBL_MAX when stopping or refused.
    double LocalOptimize(uint32_t maxPasses, IProgressNotifier* notifier, int32_t mode);

    void RunPhase1(IProgressNotifier* notifier);
    void RunPhase2(IProgressNotifier* notifier);
    void RunPhase3(IProgressNotifier* notifier);
    void RunPhase4(IProgressNotifier* notifier);

    // The window of the first two phases: three images whose two junctions have the largest spread.
    void SelectScanWindow();

    const CSmartPtr<COptimLensTypeVariable>& GetLensType() const { return m_lensType; }
    const CSmartPtr<CK2Variable>& GetK2() const { return m_k2; }
    const CSmartPtr<CMisalignmentVariable>& GetHorizontalCentre() const { return m_horizontalCentre; }
    const CSmartPtr<CMisalignmentVariable>& GetVerticalCentre() const { return m_verticalCentre; }
    const CSmartPtr<COptimLensFocalVariable>& GetFocal() const { return m_focal; }
    const COptimVariableList& GetScanList() const { return m_scanList; }
    const COptimVariableList& GetFirstLocalList() const { return m_firstLocalList; }
    const COptimVariableList& GetSecondLocalList() const { return m_secondLocalList; }
    const std::vector<COptimSolution>& GetSolutions() const { return m_solutions; }
    uint32_t GetMaxSolutions() const { return m_maxSolutions; }
    void SetMaxSolutions(uint32_t count) { m_maxSolutions = count; }
    int32_t GetPhase() const { return m_phase; }
    void SetPhase(int32_t phase) { m_phase = phase; }
    double GetBestRectilinearCost() const { return m_bestRectilinearCost; }
    double GetBestFisheyeCost() const { return m_bestFisheyeCost; }
    // The lens the variables change.
    CLens& GetLens() const { return *m_lens; }

private:
    // The grid callbacks: phases 1 and 2 search the first local list briefly, phase 3 the second.
    void ScanPointPhase12(const COptimVariableList& ignored);
    void ScanPointPhase3(const COptimVariableList& ignored);
    // Takes the candidate list as seeds and empties it.
    std::vector<COptimSolution> TakeSeeds();
    void SetFocalBounds();
    void SetK2Range(double halfWidth);
    void ResetAttitudes(bool tilts, bool rolls);
    bool IsStopping() const;

    bool m_bothTypes;
    bool m_k2Selected;
    bool m_misalignmentSelected;
    bool m_focalSelected;
    int32_t m_phase = 1;
    double m_bestRectilinearCost;
    double m_bestFisheyeCost;
    CSmartPtr<CLens> m_lens;
    CSmartPtr<COptimLensTypeVariable> m_lensType;
    CSmartPtr<CK2Variable> m_k2;
    CSmartPtr<CMisalignmentVariable> m_horizontalCentre;
    CSmartPtr<CMisalignmentVariable> m_verticalCentre;
    CSmartPtr<COptimLensFocalVariable> m_focal;
    COptimVariableList m_scanList;
    COptimVariableList m_firstLocalList;
    COptimVariableList m_secondLocalList;
    uint32_t m_maxSolutions = 4;
    std::vector<COptimSolution> m_solutions;
};

} // namespace Vantor::Execution
