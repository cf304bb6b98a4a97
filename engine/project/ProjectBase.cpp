/*
 * Implements the project state that the project types share: lens, source images, flags, own roll
 * and tilt, and the preview image. Settings and angles pass between members and the configuration
 * store, flag checks compare locations with the image list, and a rotation change moves every
 * location with its image. The lens pointer may be null, so its users test it or create a lens
 * first. Copying a project builds new lens and image objects owned by the target.
 */
#include "engine/project/ProjectBase.h"

#include "engine/foundation/Configuration.h"
#include "engine/project/Application.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/ProjectFileServices.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/LensDistortion.h"

#include <cmath>
#include <set>

namespace Vantor {

namespace {

constexpr int32_t kOutputProjectionRectilinear = 2;

constexpr char kFirstImageRoll[] = "first image roll";
constexpr char kFirstImageTilt[] = "first image tilt";

// Warning: "%1" the flag's key, "%2" the serial of the image that left the project.
constexpr int32_t kMessageFlagInRemovedImage = 10223;

// Hundredths of a degree, half away from zero: -1.235 gives -124 as 1.235 gives 124.
int32_t ToHundredths(double degrees)
{
    return int32_t(std::lround(degrees * 100.0));
}

} // namespace

CProject::CProject(uint32_t projectType, CApplication* application)
    : IProject(projectType, application), m_flags(this), m_lens(MakeCounted<CLens>())
{
    m_lens->Reset();
    // Inside the constructor this virtual call reaches CProject's own version, even while a
    // derived type is being built.
    SetSourceImageRotation(0); // no image yet: nothing moves
}

// Members go in reverse order: preview image, lens, flags, images.
CProject::~CProject() = default;

bool CProject::SetProjectType(uint32_t type, CError& report)
{
    const bool result = IProject::SetProjectType(type, report);
    // Done even when the base refuses the type; the caller still gets the base's answer.
    ForgetGridSize();
    return result;
}

CLens* CProject::GetEffectiveLens() const
{
    if (!GetUseCorrectionLens() || !m_lens) return nullptr;
    // All three conditions must hold: with any other output projection, even a distortion-free
    // rectilinear lens is returned.
    if (GetOutputProjection() == kOutputProjectionRectilinear && m_lens->GetType() == ELensType::Rectilinear &&
        m_lens->GetDistortion().IsNull())
        return nullptr;
    return m_lens.Get();
}

// Null is accepted and leaves the project without a lens until LoadLensByName makes a new one.
void CProject::SetLens(CLens* lens)
{
    m_lens = lens;
}

double CProject::GetEffectiveRoll() const
{
    if (GetTiltRollOverwriteStockLens() || GetOverwriteFirstImagePosition()) return GetProjectRoll();
    return m_lens ? m_lens->GetRoll().Get() : 0.0;
}

double CProject::GetEffectiveTilt() const
{
    if (GetTiltRollOverwriteStockLens() || GetOverwriteFirstImagePosition()) return GetProjectTilt();
    return m_lens ? m_lens->GetTilt().Get() : 0.0;
}

bool CProject::LoadLensByName(const std::string& name, CError& report)
{
    // Both paths below dereference the lens, which SetLens or CopyFrom may have left null.
    if (!m_lens) m_lens = MakeCounted<CLens>();
    if (!name.empty()) {
        CApplication& application = GetApplication();
        if (!application.IsStockLensFolderEmpty(this)) return LoadLensFile(name, *m_lens, application, this, report);
    }
    m_lens->Reset();
    return true;
}

bool CProject::CheckFlags(int32_t mode, CError& report)
{
    if (!m_flags.IsBound()) return false;
    m_flags.UpdateKeys();

    std::set<CSerialNumber> present;
    for (const auto& image : m_images) present.insert(image->GetSerialNumber());
    std::vector<CSerialNumber> serials;
    for (const auto& [key, flag] : m_flags.GetFlags()) {
        flag->AddImageSerialsTo(serials);
        for (CSerialNumber serial : serials) {
            if (present.count(serial)) continue;
            report.AddWarningFormatted(kMessageFlagInRemovedImage, flag->GetKey().GetText(), serial.GetValue());
            // Mode 3 contains bit 2 and removes, mode 1 only warns. A flag can have several
            // locations in one image, so the search repeats until it finds none; the loop runs
            // over the collected serials, which the removal leaves alone.
            if (mode & 2)
                while (CFlagLocation* location = flag->FindLocation(serial)) flag->RemoveLocation(location);
        }
    }

    // A failing image does not end the loop, so the report covers the remaining images too.
    bool result = true;
    const CFlagSet::CImageIndex index(m_flags); // each image changes only its own locations
    for (const auto& image : m_images)
        if (!CheckImageFlagLocations(mode, report, *image)) result = false;
    return result;
}

bool CProject::CheckFlagsNoReport(int32_t mode)
{
    // Only the messages are discarded; with mode bit 2 the locations are still removed.
    CError dropped;
    return CheckFlags(mode, dropped);
}

void CProject::SetDefaults()
{
    SetAntiAliasing(true);
    SetAdjustColors(true);
    SetAlignImages(false);
    SetAlignRowsHorizontally(false);
    SetWrapping360(false);
    SetImageBlending(0.4);
    SetLockFlags(false);
    SetTimer(false);
    SetNumberOfFlagsToUse(0);
    SetOverwriteFirstImagePosition(false);
    SetWorkInternallyIn16Bits(false);
    SetSharpenResultingImage(true);
    SetAutoCrop(true);
    SetProjectRoll(0.0);
    SetProjectTilt(0.0);
}

void CProject::ResetLens()
{
    // With this flag clear, the effective roll and tilt come from the lens again, unless
    // overwriteFirstImagePosition is set.
    SetTiltRollOverwriteStockLens(false);
    if (m_lens) m_lens->Reset();
}

void CProject::ResetToDefaults()
{
    SetDefaults();
    ResetLens();
    ResetSearchOptions();
}

void CProject::SaveAllSettings()
{
    SaveActiveStockLens();
    SaveOptions();
    SaveAutoStitchingOptions();
}

void CProject::LoadAllSettings(CError& report)
{
    LoadActiveStockLens(report);
    LoadOptions(report);
    LoadAutoStitchingOptions(report);
}

void CProject::SaveProjectRollAndTilt(const char* key) const
{
    IConfiguration& store = GetConfiguration();
    store.WriteInt(kConfigCurrentUser, key, kFirstImageRoll, ToHundredths(GetProjectRoll()));
    store.WriteInt(kConfigCurrentUser, key, kFirstImageTilt, ToHundredths(GetProjectTilt()));
}

void CProject::LoadProjectRollAndTilt(const char* key)
{
    IConfiguration& store = GetConfiguration();
    // The store answers with an unsigned value; the bits are those of the signed one written.
    const auto read = [&](const char* name, double current) {
        // A stored -2.5 degrees is -250, read back as 4294967046; the cast restores -250 and the
        // division by 100.0 gives -2.5. The fallback takes the same path, so without a stored
        // value a current angle of 1.234 becomes 1.23.
        return int32_t(store.ReadInt(kConfigCurrentUser, key, name, ToHundredths(current))) / 100.0;
    };
    SetProjectRoll(read(kFirstImageRoll, GetProjectRoll()));
    SetProjectTilt(read(kFirstImageTilt, GetProjectTilt()));
}

void CProject::LoadDistortionSettings(CLensDistortion& distortion, const char* key)
{
    IConfiguration& store = GetConfiguration();
    // Coefficients are stored as unscaled integers; the cast brings back the sign of negative
    // ones.
    distortion.SetK1(int32_t(store.ReadInt(kConfigCurrentUser, key, "distortionK1", distortion.GetK1())));
    distortion.SetK2(int32_t(store.ReadInt(kConfigCurrentUser, key, "distortionK2", distortion.GetK2())));
    distortion.SetK3(int32_t(store.ReadInt(kConfigCurrentUser, key, "distortionK3", distortion.GetK3())));
}

void CProject::SaveDistortionSettings(const CLensDistortion& distortion, const char* key)
{
    IConfiguration& store = GetConfiguration();
    store.WriteInt(kConfigCurrentUser, key, "distortionK1", distortion.GetK1());
    store.WriteInt(kConfigCurrentUser, key, "distortionK2", distortion.GetK2());
    store.WriteInt(kConfigCurrentUser, key, "distortionK3", distortion.GetK3());
}

CImage* CProject::CreatePreviewImage()
{
    // Created on first use and then reused; the project keeps ownership of the returned pointer.
    if (!m_previewImage) {
        CSmartPtr<CImage> preview = MakeCounted<CImage>(this);
        preview->SetImageNumber(PreviewImageNumber());
        m_previewImage = preview;
    }
    return m_previewImage.Get();
}

CImage* CProject::GetPreviewImage()
{
    const CProjectResult& result = GetResult();
    // Tested first, so that asking without a result creates no preview image.
    if (!result.bitmap) return nullptr;
    CImage* preview = CreatePreviewImage();
    if (!preview) return nullptr;
    preview->SetBitmap(result.bitmap.Get());
    preview->SetAuxiliaryInformation(result.auxiliaryInformation.Get());
    // With an empty image list the preview keeps the metadata it had.
    if (!m_images.empty()) preview->SetMetadata(m_images.front()->GetFileInformation().metadata);
    return preview;
}

int32_t CProject::GetReducedImageSize() const
{
    const CAutoStitchOptions* options = GetAutoStitchingOptions();
    if (!options) return 315;
    const int32_t r = options->GetResolution();
    // Resolution 3 gives 15 * 9 + 315 = 450; resolution 0 gives the same 315 as missing options.
    return 15 * r * r + 315;
}

bool CProject::SetSourceImageRotation(int32_t degrees)
{
    // The remainder keeps the sign of a negative angle, hence the second step: -90 becomes 270,
    // and 450 becomes 90.
    const int32_t angle = ((degrees % 360) + 360) % 360;
    if (angle % 90 != 0) return false;
    // Must precede the store, because the difference needs the old angle: from 270 to 90 it is (90
    // - 270 + 360) % 360 = 180.
    RotateFlagLocations((angle - GetSourceImageRotation() + 360) % 360);
    StoreSourceImageRotation(angle);
    return true;
}

void CProject::RotateFlagLocations(int32_t difference)
{
    if (difference == 0 || m_images.empty()) return;
    FlagLocationList locations;
    for (const auto& image : m_images) {
        const CIntPoint size = image->GetRotatedSize();
        const double w = size.x;
        const double h = size.y;
        image->GetFlagLocations(locations);
        for (const CFlagLocationRef& ref : locations) {
            const double x = ref.location->GetX();
            const double y = ref.location->GetY();
            // Width and height are those before the turn, and pixels count from 0, hence the -1.
            // In a 100 x 50 image, (10, 5) moves to (44, 10) for 90, (89, 44) for 180 and (5, 89)
            // for 270.
            CDoublePoint moved{x, y};
            if (difference == 90) moved = {h - 1 - y, x};
            else if (difference == 180) moved = {w - 1 - x, h - 1 - y};
            else if (difference == 270) moved = {y, w - 1 - x};
            ref.location->SetPosition(moved, ref.location->GetState());
        }
    }
}

void CProject::CopyFrom(const CProject& source)
{
    // Without this test the new lens made below would be copied onto itself and the old values
    // lost.
    if (&source == this) return;
    CopySettingsFrom(source);
    if (source.m_lens) {
        m_lens = MakeCounted<CLens>();
        *m_lens = *source.m_lens;
    } else {
        m_lens.Reset();
    }
    m_rowCount = source.m_rowCount;
    m_columnCount = source.m_columnCount;
    m_projectRoll = source.m_projectRoll;
    m_projectTilt = source.m_projectTilt;

    // The copies are built aside and swapped in whole; the former images are released when this
    // local list goes at the end of the function.
    std::vector<CSmartPtr<CImage>> images;
    images.reserve(source.m_images.size());
    for (const auto& sourceImage : source.m_images) {
        CSmartPtr<CImage> image = MakeCounted<CImage>(this);
        image->Assign(*sourceImage);
        images.push_back(image);
    }
    m_images.swap(images);

    // Dropped first, so that a source without a preview image leaves none here.
    m_previewImage.Reset();
    if (source.m_previewImage) {
        m_previewImage = MakeCounted<CImage>(this);
        m_previewImage->Assign(*source.m_previewImage);
    }
    // Flags come last: their locations name images by serial number, and the copies carrying those
    // serials are now in the list.
    m_flags.Assign(source.m_flags);
}

} // namespace Vantor
