// What CProject adds to the execution of IProject: the execution copy and the flag positions it
// hands back, and the working pixel kind of a run.
#include "engine/project/ProjectBase.h"

namespace Vantor {

CSmartPtr<IProject> CProject::MakeExecutionCopy()
{
    CSmartPtr<CProject> copy = Clone();
    if (!copy) return nullptr;
    m_flags.MarkAllLocations();
    return copy;
}

void CProject::OnExecutionFinished(IProject* executed, bool runHadErrors, int32_t runKind)
{
    IProject::OnExecutionFinished(executed, runHadErrors, runKind);
    auto* run = dynamic_cast<CProject*>(executed);
    if (!run || run->IsTerminated() || runKind != kRunPreview) return;
    if (run->GetEffectiveNumberOfFlagsToUse() != 0) return;
    const uint32_t own = GetEffectiveNumberOfFlagsToUse();
    if (own != 0 && own != 1) return;
    if (runHadErrors || run->GetImageCount() == 0) return;

    FlagLocationList mine;
    FlagLocationList found;
    for (int32_t i = 0; i < run->GetImageCount(); ++i) {
        CImage* image = GetImage(i);
        if (!image) continue;
        image->GetFlagLocations(mine);
        run->GetImage(i)->GetFlagLocations(found);
        if (mine.size() != found.size()) continue;
        for (size_t j = 0; j < mine.size(); ++j) {
            CFlagLocation& location = *mine[j].location;
            const uint32_t state = location.GetState();
            if ((state & kFlagLocationExecuted) == 0) continue;
            location.SetPosition(found[j].location->GetPosition(), state & ~kFlagLocationExecuted);
        }
    }
}

bool CProject::HasImageAbove8Bits()
{
    for (const auto& image : m_images) {
        const CBitmapFileInformation information = image->GetFileInformation();
        if (information.bitsPerPixel != 0 && information.channelCount != 0 &&
            information.bitsPerPixel / information.channelCount > 8)
            return true;
    }
    return false;
}

PixelKind CProject::GetWorkingPixelKind()
{
    return GetWorkInternallyIn16Bits() || HasImageAbove8Bits() ? kPixelGrey16 : kPixelGrey8;
}

} // namespace Vantor
