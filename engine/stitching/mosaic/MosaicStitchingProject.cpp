// CProjectMosaicStitching: construction, settings, the options in the user's settings, the clone
// and the values of the position search.
#include "engine/stitching/mosaic/MosaicStitchingProject.h"

#include "engine/foundation/Configuration.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/StitchingOptionNames.h"

namespace Vantor {

namespace {

using namespace StitchingOptionNames;

constexpr char kAlignImages[] = "align images";

void WriteValue(IConfiguration& store, const char* name, int32_t value)
{
    store.WriteInt(kConfigCurrentUser, kMosaicOptionsKey, name, value);
}

// The store answers with an unsigned value; the bits are those of the signed one written.
int32_t ReadValue(IConfiguration& store, const char* name, int32_t current)
{
    return int32_t(store.ReadInt(kConfigCurrentUser, kMosaicOptionsKey, name, current));
}

} // namespace

void RegisterMosaicStitchingProjectType()
{
    RegisterBuiltInProjectType(PT_MOSAIC_STITCHING,
                               [](uint32_t) -> CSmartPtr<IProject> { return MakeCounted<CProjectMosaicStitching>(); });
}

CProjectMosaicStitching::CProjectMosaicStitching(CApplication* application)
    : CProjectPanoramaStitching(PT_MOSAIC_STITCHING, application)
{
    SetSharpenResultingImage(false);
    SetUseCorrectionLens(false);
}

CProjectMosaicStitching::~CProjectMosaicStitching() = default;

bool CProjectMosaicStitching::SetNumberOfFlagsToUse(uint32_t count)
{
    uint32_t stored = 0;
    switch (count) {
    case 0: case 1: case 2: case 100: case 101: stored = count; break;
    case 3: case 5: case 6: case 8: stored = 100; break;
    default: stored = 0; break;
    }
    return IProject::SetNumberOfFlagsToUse(stored);
}

void CProjectMosaicStitching::SaveOptions()
{
    IConfiguration& store = GetConfiguration();
    WriteValue(store, kStitchingOption, int32_t(GetEffectiveNumberOfFlagsToUse()));
    WriteValue(store, kBlending, int32_t(GetImageBlending() * 100.0));
    WriteValue(store, kAdjustColors, GetAdjustColors() ? 1 : 0);
    WriteValue(store, kAntiAliasing, GetAntiAliasing() ? 1 : 0);
    WriteValue(store, kAlignImages, GetAlignImages() ? 1 : 0);
    WriteValue(store, kAutoCrop, GetAutoCrop() ? 1 : 0);
}

void CProjectMosaicStitching::LoadOptions(CError&)
{
    IConfiguration& store = GetConfiguration();
    SetNumberOfFlagsToUse(uint32_t(ReadValue(store, kStitchingOption, int32_t(GetEffectiveNumberOfFlagsToUse()))));
    SetImageBlending(ReadValue(store, kBlending, int32_t(GetImageBlending() * 100.0)) / 100.0);
    SetAdjustColors(ReadValue(store, kAdjustColors, GetAdjustColors() ? 1 : 0) != 0);
    SetAntiAliasing(ReadValue(store, kAntiAliasing, GetAntiAliasing() ? 1 : 0) != 0);
    SetAlignImages(ReadValue(store, kAlignImages, GetAlignImages() ? 1 : 0) != 0);
    SetAutoCrop(ReadValue(store, kAutoCrop, GetAutoCrop() ? 1 : 0) != 0);
}

void CProjectMosaicStitching::SaveActiveStockLens()
{
    CLens* lens = GetLens();
    if (!lens) return;
    lens->SetUnchanged(false);
    SaveDistortionSettings(lens->GetDistortion(), kMosaicOptionsKey);
    GetConfiguration().WriteString(kConfigCurrentUser, kMosaicOptionsKey, kActiveStockLens, lens->GetName().c_str());
}

void CProjectMosaicStitching::LoadActiveStockLens(CError&)
{
    CLens* lens = GetLens();
    if (!lens) return;
    lens->SetUnchanged(false);
    LoadDistortionSettings(lens->GetDistortion(), kMosaicOptionsKey);
    lens->SetName(GetConfiguration().ReadString(kConfigCurrentUser, kMosaicOptionsKey, kActiveStockLens,
                                                lens->GetName().c_str()));
}

CSmartPtr<CProject> CProjectMosaicStitching::Clone() const
{
    CSmartPtr<CProjectMosaicStitching> copy = MakeCounted<CProjectMosaicStitching>(&GetApplication());
    *copy->GetAutoStitchingOptions() = *GetAutoStitchingOptions();
    copy->CopyFrom(*this);
    return copy;
}

bool CProjectMosaicStitching::IsNumberOutsideGrid(const CImageNumber& number) const
{
    // The grid size is brought up to date on request, which the const interface does not show.
    auto& self = const_cast<CProjectMosaicStitching&>(*this);
    return !(number.GetColumnIndex() <= self.GetColumnCount() && number.GetRowIndex() <= self.GetRowCount());
}

int32_t CProjectMosaicStitching::GetSamplePointCount(int32_t level) const
{
    const int32_t r = GetAutoStitchingOptions()->GetResolution();
    if (level == 0 || level == 1) return 105 * r + 420;
    return 300 * r + 600;
}

double CProjectMosaicStitching::GetTiltRewarpThreshold(int32_t, int32_t) const
{
    return 0.0;
}

double CProjectMosaicStitching::GetSearchStartRotation(const Execution::CImageInfo& image, int32_t level) const
{
    if (level == 0 || level == 1 || GetAlignImages()) return 0.0;
    return const_cast<Execution::CImageInfo&>(image).GetImagePosition().GetRoll();
}

double CProjectMosaicStitching::GetSearchRotationRange(int32_t level) const
{
    if (GetAlignImages()) return 0.0;
    if (level == 0 || level == 1) return GetAutoStitchingOptions()->GetRotation();
    return 0.75;
}

} // namespace Vantor
