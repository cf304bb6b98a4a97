// CProjectPanoramaStitching: construction, settings, the options in the user's settings, the
// exchange of rows and columns and the clone.
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include "engine/foundation/Configuration.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/StitchingOptionNames.h"

#include <algorithm>

namespace Vantor {

namespace {

using namespace StitchingOptionNames;

// The degree sign as the program writes text (UTF-8).
constexpr char kWrapping360[] = "360\u00B0 wrapping";
// These strings are the keys of the stored settings. Changing one leaves the values users have
// already saved unread, and loading then keeps the current setting instead.
constexpr char kAlignRows[] = "align rows horizontally";
constexpr char kSharpen[] = "sharpen resulting image";
constexpr char kWork16Bits[] = "work internally in 16 bits";
constexpr char kOverwriteFirstImage[] = "overwrite first image position";

void WriteFlag(IConfiguration& store, const char* name, bool value)
{
    store.WriteInt(kConfigCurrentUser, kPanoramaOptionsKey, name, value ? 1 : 0);
}

// Passes the current setting as the default, so an absent entry changes nothing. Any stored value
// other than 0 counts as true.
bool ReadFlag(IConfiguration& store, const char* name, bool current)
{
    return store.ReadInt(kConfigCurrentUser, kPanoramaOptionsKey, name, current ? 1 : 0) != 0;
}

} // namespace

// One maker serves all three types, because the factory hands it the type to make. The projects it
// makes are given no application, so the constructor's null default applies.
void RegisterPanoramaStitchingProjectTypes()
{
    for (uint32_t type : {PT_PANORAMA_STITCHING_1_COL, PT_PANORAMA_STITCHING_1_ROW, PT_PANORAMA_STITCHING_N_ROWS})
        RegisterBuiltInProjectType(type, [](uint32_t made) -> CSmartPtr<IProject> {
            return MakeCounted<CProjectPanoramaStitching>(made);
        });
}

CProjectPanoramaStitching::CProjectPanoramaStitching(uint32_t projectType, CApplication* application)
    : CProjectStitching(projectType, application)
{
    m_autoStitchingOptions.SetDefaults(int32_t(projectType));
}

CProjectPanoramaStitching::~CProjectPanoramaStitching() = default;

int32_t CProjectPanoramaStitching::GetPanoramaSubtype() const
{
    switch (GetProjectType()) {
    case PT_PANORAMA_STITCHING_1_COL: return kSubtypeOneColumn;
    case PT_PANORAMA_STITCHING_N_ROWS: return kSubtypeSeveralRows;
    default: return kSubtypeOneRow;
    }
}

// The optimising methods 3, 5, 6 and 8 are open to a single row or column only. In a project of
// several rows a count of 5 is stored as 1, positioning from flags. Unknown counts end as 0, the
// automatic search, so a value read from the settings needs no check beforehand.
bool CProjectPanoramaStitching::SetNumberOfFlagsToUse(uint32_t count)
{
    const uint32_t type = GetProjectType();
    const bool oneRowOrColumn = type == PT_PANORAMA_STITCHING_1_COL || type == PT_PANORAMA_STITCHING_1_ROW;
    uint32_t stored = 0;
    switch (count) {
    case 0: case 1: stored = count; break;
    case 2: case 100: stored = 1; break;
    case 3: case 5: case 6: case 8: stored = oneRowOrColumn ? count : 1; break;
    default: stored = 0; break;
    }
    return CProjectStitching::SetNumberOfFlagsToUse(stored);
}

void CProjectPanoramaStitching::SwapRowsAndColumns()
{
    // Read before the flags are turned, so the 90 degrees are added to the earlier rotation. The
    // remainder keeps the sum below a full turn: 270 becomes 0.
    const int32_t rotation = GetSourceImageRotation();
    RotateFlagLocations(90);
    StoreSourceImageRotation((rotation + 90) % 360);

    // The setters clamp each value into the range of its new place.
    CAutoStitchOptions& options = m_autoStitchingOptions;
    // The exchange needs this copy: each setter overwrites a value that a later line still has to
    // read for the other direction.
    const CAutoStitchOptions old = options;
    options.SetHorizontalPerpendicularOverlap(old.GetVerticalPerpendicularOverlap());
    options.SetVerticalPerpendicularOverlap(old.GetHorizontalPerpendicularOverlap());
    options.SetVerticalOverlapFrom(old.GetHorizontalOverlapFrom());
    options.SetVerticalOverlapTo(old.GetHorizontalOverlapTo());
    options.SetHorizontalOverlapFrom(old.GetVerticalOverlapFrom());
    options.SetHorizontalOverlapTo(old.GetVerticalOverlapTo());

    // Both tests look at the code read here, so a width just changed to a height is not changed
    // back. The percentage codes have no direction and stay as they are, while codes outside the
    // known range fall back to the default.
    const int32_t preview = GetPreviewSize();
    if (preview == kPreviewFixedWidth) SetPreviewSize(kPreviewFixedHeight);
    else if (preview == kPreviewFixedHeight) SetPreviewSize(kPreviewFixedWidth);
    else if (preview < kPreviewDefault || preview > kPreviewFixedHeight) SetPreviewSize(kPreviewDefault);
}

void CProjectPanoramaStitching::ResetSearchOptions()
{
    m_autoStitchingOptions.SetDefaults(int32_t(GetProjectType()));
}

void CProjectPanoramaStitching::SaveOptions()
{
    IConfiguration& store = GetConfiguration();
    store.WriteInt(kConfigCurrentUser, kPanoramaOptionsKey, kStitchingOption, int32_t(GetEffectiveNumberOfFlagsToUse()));
    // Stored as a whole percentage with finer fractions cut off: 0.5 is written as 50, and 0.255
    // as 25, which loads as 0.25.
    store.WriteInt(kConfigCurrentUser, kPanoramaOptionsKey, kBlending, int32_t(GetImageBlending() * 100.0));
    WriteFlag(store, kAdjustColors, GetAdjustColors());
    WriteFlag(store, kAntiAliasing, GetAntiAliasing());
    WriteFlag(store, kAutoCrop, GetAutoCrop());
    WriteFlag(store, kWrapping360, GetWrapping360());
    WriteFlag(store, kAlignRows, GetAlignRowsHorizontally());
    WriteFlag(store, kSharpen, GetSharpenResultingImage());
    WriteFlag(store, kWork16Bits, GetWorkInternallyIn16Bits());
    WriteFlag(store, kOverwriteFirstImage, GetOverwriteFirstImagePosition());
    SaveProjectRollAndTilt(kPanoramaOptionsKey);
}

void CProjectPanoramaStitching::LoadOptions(CError&)
{
    IConfiguration& store = GetConfiguration();
    // The store answers with an unsigned value; the bits are those of the signed one written.
    const auto readInt = [&](const char* name, int32_t current) {
        return int32_t(store.ReadInt(kConfigCurrentUser, kPanoramaOptionsKey, name, current));
    };
    // All three panorama types share one settings key, so the count may come from a project of
    // another type; the setter maps it to one this type allows. It is loaded before wrapping360,
    // whose setter checks the flags again, so that check already meets the loaded count.
    SetNumberOfFlagsToUse(uint32_t(readInt(kStitchingOption, int32_t(GetEffectiveNumberOfFlagsToUse()))));
    SetImageBlending(readInt(kBlending, int32_t(GetImageBlending() * 100.0)) / 100.0);
    SetAdjustColors(ReadFlag(store, kAdjustColors, GetAdjustColors()));
    SetAntiAliasing(ReadFlag(store, kAntiAliasing, GetAntiAliasing()));
    SetAutoCrop(ReadFlag(store, kAutoCrop, GetAutoCrop()));
    SetWrapping360(ReadFlag(store, kWrapping360, GetWrapping360())); // checks the flags again
    SetAlignRowsHorizontally(ReadFlag(store, kAlignRows, GetAlignRowsHorizontally()));
    SetSharpenResultingImage(ReadFlag(store, kSharpen, GetSharpenResultingImage()));
    SetWorkInternallyIn16Bits(ReadFlag(store, kWork16Bits, GetWorkInternallyIn16Bits()));
    SetOverwriteFirstImagePosition(ReadFlag(store, kOverwriteFirstImage, GetOverwriteFirstImagePosition()));
    LoadProjectRollAndTilt(kPanoramaOptionsKey);
}

void CProjectPanoramaStitching::SaveActiveStockLens()
{
    const CLens* lens = GetLens();
    if (!lens) return;
    GetConfiguration().WriteString(kConfigCurrentUser, kPanoramaOptionsKey, kActiveStockLens, lens->GetName().c_str());
}

// An absent entry gives the lens its own name back, and a project without a lens is left alone.
void CProjectPanoramaStitching::LoadActiveStockLens(CError&)
{
    CLens* lens = GetLens();
    if (!lens) return;
    lens->SetName(GetConfiguration().ReadString(kConfigCurrentUser, kPanoramaOptionsKey, kActiveStockLens,
                                                lens->GetName().c_str()));
}

// The search options have their own load and save, and SaveOptions does not write them. A caller
// that wants both sets kept must call both pairs.
void CProjectPanoramaStitching::LoadAutoStitchingOptions(CError&)
{
    m_autoStitchingOptions.Load();
}

void CProjectPanoramaStitching::SaveAutoStitchingOptions()
{
    m_autoStitchingOptions.Save();
}

// The copy has the same type and application. The constructor fills its search options with the
// type's defaults, which this project's options then replace. The count of weak placements is not
// carried over, so the copy begins its run at 0.
CSmartPtr<CProject> CProjectPanoramaStitching::Clone() const
{
    CSmartPtr<CProjectPanoramaStitching> copy = MakeCounted<CProjectPanoramaStitching>(GetProjectType(), &GetApplication());
    copy->m_autoStitchingOptions = m_autoStitchingOptions;
    copy->CopyFrom(*this);
    return copy;
}

// With a single column the first and last images of a row are the same one, which leaves nothing
// to level between them.
bool CProjectPanoramaStitching::AlignsRows()
{
    return (GetWrapping360() || GetAlignRowsHorizontally()) && GetColumnCount() > 1;
}

// Judged by where the last image lies, not by the project type: a project of type 8 whose images
// all stand in row 0 answers false.
bool CProjectPanoramaStitching::HasSeveralRows() const
{
    return GetLastImageNumber().GetRowIndex() > 0;
}

// On the reduced levels the count grows with the resolution option: 1 gives 525 points, and 4
// gives 840, the fixed number used at full resolution.
int32_t CProjectPanoramaStitching::GetSamplePointCount(int32_t level) const
{
    if (level == 0 || level == 1) return 105 * m_autoStitchingOptions.GetResolution() + 420;
    return 840;
}

// Only a search across rows on reduced images gets the fine limit of half a degree. 3600 is ten
// full turns, more than a tilt can change by, so in the other cases tilt causes no new warp.
double CProjectPanoramaStitching::GetTiltRewarpThreshold(int32_t direction, int32_t level) const
{
    const bool reduced = level == 0 || level == 1;
    const bool acrossRows = direction == 0 || direction == 1;
    return reduced && acrossRows ? 0.5 : 3600.0;
}

double CProjectPanoramaStitching::GetSearchStartRotation(const Execution::CImageInfo&, int32_t) const
{
    return 0.0;
}

// Together with the start rotation of 0 this leaves the search no turning of the image to try.
// Both methods are virtual, so a derived project can open a range.
double CProjectPanoramaStitching::GetSearchRotationRange(int32_t) const
{
    return 0.0;
}

} // namespace Vantor
