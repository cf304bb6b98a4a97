// CProjectLensWizard: construction, settings, the checks before a run and the hand-back of the
// fitted lens.
#include "engine/stitching/lenswizard/LensWizardProject.h"

#include "engine/bitmapio/ImageNumber.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"

namespace Vantor {

namespace {

constexpr double kInitialFieldOfView = 1.0;
constexpr uint32_t kFlagsForTwoImages = 8;
constexpr uint32_t kFlagsForThreeImages = 5;

// Any type not named here counts as a three-image type in the flag count and in the maximum image
// count.
bool HasTwoImages(uint32_t type)
{
    return type == PT_LENS_WIZARD_1_COL_2_IMAGES || type == PT_LENS_WIZARD_1_ROW_2_IMAGES;
}

} // namespace

void RegisterLensWizardProjectTypes()
{
    // The maker captures nothing and builds from the type number the factory passes in, so one
    // function serves all four types.
    for (uint32_t type : {PT_LENS_WIZARD_1_COL_2_IMAGES, PT_LENS_WIZARD_1_ROW_2_IMAGES, PT_LENS_WIZARD_1_COL_3_IMAGES,
                          PT_LENS_WIZARD_1_ROW_3_IMAGES})
        RegisterBuiltInProjectType(type, [](uint32_t made) -> CSmartPtr<IProject> {
            return MakeCounted<CProjectLensWizard>(made);
        });
}

CProjectLensWizard::CProjectLensWizard(uint32_t projectType, CApplication* application)
    : CProjectPanoramaStitching(projectType, application)
{
    if (CLens* lens = GetLens()) lens->SetFieldOfView(kInitialFieldOfView);
    // The qualified name runs CProject's own version, whatever the classes between define.
    CProject::SetDefaults();
}

CProjectLensWizard::~CProjectLensWizard() = default;

// The argument is dropped and the project type alone decides the count, so callers cannot set
// another one.
bool CProjectLensWizard::SetNumberOfFlagsToUse(uint32_t)
{
    const uint32_t stored = HasTwoImages(GetProjectType()) ? kFlagsForTwoImages : kFlagsForThreeImages;
    // The panorama's mapping knows only its own types.
    return CProjectStitching::SetNumberOfFlagsToUse(stored);
}

int32_t CProjectLensWizard::GetPanoramaSubtype() const
{
    const uint32_t type = GetProjectType();
    return type == PT_LENS_WIZARD_1_COL_2_IMAGES || type == PT_LENS_WIZARD_1_COL_3_IMAGES ? kSubtypeOneColumn
                                                                                            : kSubtypeOneRow;
}

// CheckBeforeExecution also uses this as the exact count a run needs, not just as an upper limit.
int32_t CProjectLensWizard::GetMaximumImageCount() const
{
    return HasTwoImages(GetProjectType()) ? 2 : 3;
}

// The class adds no data members, so the shared project data is all there is to copy; a member
// added later must be copied here as well.
CSmartPtr<CProject> CProjectLensWizard::Clone() const
{
    CSmartPtr<CProjectLensWizard> copy = MakeCounted<CProjectLensWizard>(GetProjectType(), &GetApplication());
    copy->CProjectStitching::CopyFrom(*this);
    return copy;
}

// Calls CProject's checks directly, passing over the grid check of CProjectStitching, whose two
// messages are given here by the wizard's own rule.
void CProjectLensWizard::CheckBeforeExecution(CError& report)
{
    // The report may already hold errors from elsewhere, so only a rise in the count shows that
    // the base checks failed.
    const size_t errorsBefore = report.GetErrorCount();
    CProject::CheckBeforeExecution(report);
    if (report.GetErrorCount() != errorsBefore) return;

    const int32_t count = GetImageCount();
    if (count == GetMaximumImageCount()) {
        for (int32_t i = 0; i < count; ++i) {
            // A plain number shown as i + 1; a row-and-column number of the same place is the same.
            if (GetImage(i)->GetImageNumber() == CImageNumber(EImageNumberKind::Number, 0, uint32_t(i))) continue;
            // One message is enough: images numbered 1, 3, 2 fail at the second and the loop ends.
            report.AddError(kMessageImagesNotInGridOrder);
            break;
        }
    } else {
        // Two images in a three-image project end up here, as does an empty project that passed
        // the base checks.
        report.AddError(kMessageImageGridNotFilled);
    }

    // The size check also runs after an order or count error, so it needs its own guard: there
    // must be a first image and one to compare with it.
    if (count < 2) return;
    const CIntPoint size = GetImage(0)->GetRotatedSize();
    for (int32_t i = 1; i < count; ++i) {
        const CIntPoint other = GetImage(i)->GetRotatedSize();
        if (other.x == size.x && other.y == size.y) continue;
        // Only a warning, given once at the first image that differs.
        report.AddWarning(kMessageLensWizardImageSizesDiffer);
        return;
    }
}

void CProjectLensWizard::OnExecutionFinished(IProject* executed, bool runHadErrors, int32_t runKind)
{
    IProject::OnExecutionFinished(executed, runHadErrors, runKind);
    // The cast gives null for a project not derived from CProject. The stop is asked of the
    // executed copy, not of this project.
    auto* run = dynamic_cast<CProject*>(executed);
    // A stopped or failed run leaves a half-fitted lens: the user's stays as it was.
    if (!run || runHadErrors || run->IsTerminated()) return;
    const CLens* fitted = run->GetEffectiveLens();
    // Without a fitted lens the roll and tilt stay unchanged too, so the three values are handed
    // back together or not at all.
    if (!fitted) return;
    // A lens of the user's own, shared with nothing of the finished run.
    SetLens(MakeCounted<CLens>(*fitted).Get());
    SetProjectRoll(run->GetProjectRoll());
    SetProjectTilt(run->GetProjectTilt());
}

} // namespace Vantor
