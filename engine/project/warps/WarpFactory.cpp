// CreateWarp: the warp class for the project's output projection and effective lens.
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/EquirectangularWarp.h"
#include "engine/project/warps/FisheyeToRectilinearWarp.h"
#include "engine/project/warps/RectilinearWarps.h"

namespace Vantor {

namespace {

constexpr int32_t kOutputEquirectangular = 1;
constexpr int32_t kOutputPlanar = 2;
constexpr int32_t kOutputVerticalEquirectangular = 4;

} // namespace

// Picks by projection first and by lens type second. The caller gets a warp without position or
// source size and at scale 1, so these must be set before it maps anything.
CSmartPtr<IWarp> CreateWarp(CProject& project, CError& errors, CLens* fallbackLens)
{
    switch (project.GetOutputProjection()) {
    case kOutputEquirectangular:
    case kOutputVerticalEquirectangular:
        // Both equirectangular outputs share one class, and only this one receives the fallback
        // lens.
        return MakeCounted<CFisheyeOrRectilinearToEquirectangularWarp>(project, errors, fallbackLens);
    case kOutputPlanar: {
        const CLens* lens = project.GetEffectiveLens();
        if (!lens) return MakeCounted<CRectilinearToRectilinearWithoutDistortionWarp>(project, errors);
        switch (lens->GetType()) {
        case ELensType::Rectilinear: return MakeCounted<CRectilinearToRectilinearWithDistortionWarp>(project, errors);
        case ELensType::FullFrameFisheye:
        case ELensType::CircularFisheye: return MakeCounted<CFisheyeToRectilinearWarp>(project, errors);
        }
        // Reached when the lens type is none of the three above; callers must be ready for null.
        return nullptr;
    }
    default: return nullptr;
    }
}

} // namespace Vantor
