// CImagePositionOptimizer: places the images of a run from their flags, tilt first.
//
// Every position starts at roll, tilt, longitude and latitude 0. The attitude is searched as a
// common tilt and a common roll over per-image delta tilts and rolls; the chain placement of the base
// puts the centres. With wrap set, the first image's delta tilt and roll also move the row's closing
// copy (which is then not searched itself); with align rows set, the first image's delta tilt moves
// the last image's tilt. The full variable list (what solutions hold) is: common tilt, tilt list,
// longitude list, common roll, roll list.
//
// Construction flags: bit 0 tilt, bit 1 roll (common), bit 2 tilt follows latitude, bit 3 per-image
// roll; 0x1000 align rows and 0x2000 wrap replace the project's values.
//
// Run searches the common tilt (OptimizeTilt), then, when any of bits 1 to 3 is set and the project
// is not stopping, the selected variables together (OptimizeAll). A search that refuses its start
// (a variable outside its bounds) gives the largest double as its cost; Run reports that as a
// warning (10898) and returns false, so the result is never taken for an optimised placement.
#pragma once

#include "engine/alignment/PositionVariables.h"
#include "engine/stitching/positioning/FlagsOptimizer.h"

#include <cstdint>
#include <vector>

namespace Vantor {
class IProgressNotifier;
}

namespace Vantor::Execution {

inline constexpr uint32_t kOptimizeTilt = 0x1;
inline constexpr uint32_t kOptimizeRoll = 0x2;
inline constexpr uint32_t kOptimizeTiltFollowsLatitude = 0x4;
inline constexpr uint32_t kOptimizeImageRolls = 0x8;
inline constexpr uint32_t kOptimizeAlignRows = 0x1000;
inline constexpr uint32_t kOptimizeWrap = 0x2000;

class CImagePositionOptimizer : public CFlagsOptimizer {
public:
    CImagePositionOptimizer(CContext& context, uint32_t flags);

    // False when the project asked to stop or a search refused its variables (warning 10898).
    bool Run();
    double OptimizeTilt(IProgressNotifier* notifier);
    double OptimizeAll(IProgressNotifier* notifier);

    const CSmartPtr<COptimCommonTiltVariable>& GetCommonTilt() const { return m_commonTilt; }
    const CSmartPtr<COptimCommonRollVariable>& GetCommonRoll() const { return m_commonRoll; }
    const std::vector<CSmartPtr<COptimDeltaTiltVariable>>& GetTiltList() const { return m_tiltList; }
    const std::vector<CSmartPtr<COptimDeltaRollVariable>>& GetRollList() const { return m_rollList; }
    const std::vector<CSmartPtr<COptimLongitudeVariable>>& GetLongitudeList() const { return m_longitudeList; }
    uint32_t GetPassesDone() const { return m_passesDone; }

protected:
    bool m_tiltSelected;
    bool m_rollSelected;
    bool m_tiltFollowsLatitude;
    bool m_imageRollsSelected;
    CSmartPtr<COptimCommonTiltVariable> m_commonTilt;
    CSmartPtr<COptimCommonRollVariable> m_commonRoll;
    std::vector<CSmartPtr<COptimDeltaTiltVariable>> m_tiltList;
    std::vector<CSmartPtr<COptimDeltaRollVariable>> m_rollList;
    std::vector<CSmartPtr<COptimLongitudeVariable>> m_longitudeList;
    uint32_t m_passesDone = 0;
};

} // namespace Vantor::Execution
