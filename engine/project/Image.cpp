#include "engine/project/Image.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/BitmapTileStore.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/ApplicationConfiguration.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectFileServices.h"

#include <cstring>

namespace Vantor {

namespace {

// After the libraries' messages of a failed load: "%1" the image, "%2" its file.
constexpr int32_t kMessageImageNotLoaded = 10954;

// An error from the first one on is the scratch disk's.
bool ScratchDiskFailed(const CError& report, size_t first)
{
    for (size_t i = first; i < report.GetErrorCount(); ++i) {
        const int32_t id = report.GetErrorIdAt(i);
        if (id == kMessageScratchDiskFull || id == kMessageScratchFileNotMade) return true;
    }
    return false;
}

int32_t NormaliseAngle(int32_t degrees)
{
    return ((degrees % 360) + 360) % 360;
}

// Writes all of level 0 of the bitmap with the arguments.
bool SaveWholeBitmap(CMultiResolutionBitmap& bitmap, CError& report, IProgressNotifier2* progress,
                     const CBitmapFileSaveArguments& arguments, const CImageNumber& number)
{
    CSmartPtr<CMultiResolutionBitmapView> view =
        bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    if (!view) {
        AddUnexpectedErrorIfNone(report, "SaveBitmap");
        return false;
    }
    return BitmapIO::SaveBitmap(*view, report, {0, 0}, {bitmap.GetWidth(), bitmap.GetHeight()}, progress,
                                arguments, &number);
}

} // namespace

// ---- CImageState ----

CImage::CImageState::CImageState(const CProject* project)
    : position(int32_t(project ? project->GetProjectType() : 0))
{
}

CImage::CImageState::CImageState(const CImageState& other)
    : CRefCount(), pixelKind(other.pixelKind), bitmap(other.bitmap), bitmapRotation(other.bitmapRotation),
      originalWidth(other.originalWidth), originalHeight(other.originalHeight), position(other.position),
      fileInformationRead(other.fileInformationRead), fileInformation(other.fileInformation),
      auxiliaryInformation(other.auxiliaryInformation)
{
}

void CImage::CImageState::Assign(const CImageState& other)
{
    if (&other == this) return;
    pixelKind = other.pixelKind;
    bitmap = other.bitmap;
    bitmapRotation = other.bitmapRotation;
    originalWidth = other.originalWidth;
    originalHeight = other.originalHeight;
    position.AssignPlacement(other.position);
    fileInformationRead = other.fileInformationRead;
    fileInformation = other.fileInformation;
    auxiliaryInformation = other.auxiliaryInformation;
}

void CImage::CImageState::SetBitmap(CMultiResolutionBitmap* newBitmap)
{
    if (newBitmap) {
        bitmap = newBitmap;
        pixelKind = newBitmap->GetPixelKind();
        const bool quarterTurned = bitmapRotation == 90 || bitmapRotation == 270;
        const int32_t width = newBitmap->GetWidth();
        const int32_t height = newBitmap->GetHeight();
        SetOriginalSize(quarterTurned ? height : width, quarterTurned ? width : height);
    } else if (bitmap) {
        bitmap.Reset();
        pixelKind = 0;
        SetOriginalSize(0, 0);
    }
}

void CImage::CImageState::SetOriginalSize(int32_t width, int32_t height)
{
    originalWidth = width;
    originalHeight = height;
}

// ---- CImage ----

CImage::CImage(CProject* owner)
    : m_owner(owner), m_serial(CSerialNumber::Next()), m_state(MakeCounted<CImageState>(owner))
{
}

void CImage::Assign(const CImage& other)
{
    if (&other == this) return;
    // Always the lock at the lower address first, so two opposite assignments cannot deadlock.
    CCriticalSection& first = this < &other ? m_lock : other.m_lock;
    CCriticalSection& second = this < &other ? other.m_lock : m_lock;
    CCriticalSectionGuard firstGuard(first);
    CCriticalSectionGuard secondGuard(second);
    m_serial = other.m_serial;
    m_number.Assign(other.m_number);
    m_path = other.m_path;
    m_state->Assign(*other.m_state);
}

CSerialNumber CImage::GetSerialNumber() const
{
    CCriticalSectionGuard guard(m_lock);
    return m_serial;
}

CImageNumber CImage::GetImageNumber() const
{
    CCriticalSectionGuard guard(m_lock);
    return m_number;
}

void CImage::SetImageNumber(const CImageNumber& number)
{
    CCriticalSectionGuard guard(m_lock);
    m_number.Assign(number);
    if (m_number == PreviewImageNumber()) m_serial = kPreviewImageSerial;
}

std::string CImage::GetFilePath() const
{
    CCriticalSectionGuard guard(m_lock);
    return m_path.GetFullPath();
}

void CImage::SetFileName(const std::string& path)
{
    CCriticalSectionGuard guard(m_lock);
    m_path.Set(path);
    m_state->fileInformationRead = false;
    ReadFileInformation();
}

void CImage::SetOriginalSize(int32_t width, int32_t height)
{
    CCriticalSectionGuard guard(m_lock);
    m_state->SetOriginalSize(width, height);
}

CIntPoint CImage::GetOriginalSize() const
{
    CCriticalSectionGuard guard(m_lock);
    return {m_state->originalWidth, m_state->originalHeight};
}

CIntPoint CImage::GetRotatedSize() const
{
    CCriticalSectionGuard guard(m_lock);
    const int32_t rotation = GetProjectRotation();
    if (rotation == 90 || rotation == 270) return {m_state->originalHeight, m_state->originalWidth};
    return {m_state->originalWidth, m_state->originalHeight};
}

int32_t CImage::GetProjectRotation() const
{
    if (!m_owner || m_serial == kPreviewImageSerial) return 0;
    return m_owner->GetSourceImageRotation();
}

void CImage::ReadFileInformation()
{
    if (m_state->fileInformationRead || m_path.GetFullPath().empty()) return;
    CImageState& state = *m_state;
    const std::string& path = m_path.GetFullPath();
    // An unreadable file leaves the record empty; the checks before a run report it.
    BitmapIO::TryGetFileInformation(path, state.fileInformation);
    state.auxiliaryInformation.Reset();
    state.auxiliaryInformation = ReadAuxiliaryInformationOfImage(path, state.fileInformation.metadata);
    state.fileInformationRead = true;
}

CBitmapFileInformation CImage::GetFileInformation()
{
    CCriticalSectionGuard guard(m_lock);
    ReadFileInformation();
    return m_state->fileInformation;
}

CSmartPtr<CAuxiliaryImageInformation> CImage::GetAuxiliaryInformation()
{
    CCriticalSectionGuard guard(m_lock);
    ReadFileInformation();
    return m_state->auxiliaryInformation;
}

void CImage::SetAuxiliaryInformation(CAuxiliaryImageInformation* information)
{
    CCriticalSectionGuard guard(m_lock);
    m_state->auxiliaryInformation = information;
}

void CImage::SetMetadata(const CTagMap& metadata)
{
    CCriticalSectionGuard guard(m_lock);
    CTagMap& own = m_state->fileInformation.metadata;
    if (&metadata != &own) own = metadata;
    if (m_serial == kPreviewImageSerial) SetSaveMetadata();
}

void CImage::SetSaveMetadata()
{
    CImageState& state = *m_state;
    CTagMap& metadata = state.fileInformation.metadata;
    metadata.SetStringTag(kTagSoftware, kProductTitle);
    metadata.SetDateTimeTagToNow(kTagDateTime);
    // Fails without changing the metadata when the document cannot be written.
    if (state.auxiliaryInformation) SetAuxiliaryInformationMakerNote(metadata, *state.auxiliaryInformation);
}

CSmartPtr<CMultiResolutionBitmap> CImage::GetBitmap(IProgressNotifier2* progress, CError& report,
                                                    int32_t extraRotation)
{
    CCriticalSectionGuard guard(m_lock);
    CImageState& state = *m_state;
    const int32_t wanted = NormaliseAngle(GetProjectRotation() + extraRotation);
    if (state.bitmap && state.bitmapRotation == wanted) return state.bitmap;

    if (!state.bitmap) {
        state.bitmapRotation = 0;
        const size_t errors = report.GetErrorCount();
        CSmartPtr<CMultiResolutionBitmap> loaded =
            BitmapIO::LoadBitmap(nullptr, 0, report, progress, m_path.GetFullPath(), &m_number,
                                 {state.originalWidth, state.originalHeight});
        // The libraries' messages say what is wrong; this one says with which image and file,
        // unless the scratch disk failed and the file is not at fault.
        if (!loaded && report.GetErrorCount() > errors && !ScratchDiskFailed(report, errors))
            report.AddErrorFormatted(kMessageImageNotLoaded, m_number.GetText(), m_path.GetFullPath());
        state.SetBitmap(loaded.Get());
    }
    if (state.bitmap && state.bitmapRotation != wanted) {
        if (progress) progress->Restart(CMessageText(kMessageTurningImage, m_number.GetText()));
        CSmartPtr<CMultiResolutionBitmap> turned =
            state.bitmap->Rotate((wanted - state.bitmapRotation + 360) % 360, state.bitmap->GetFlags(), report,
                                 progress);
        // A turn that failed or was stopped gives no bitmap, as a failed load does; the held one stays.
        if (!turned) return nullptr;
        state.bitmapRotation = wanted;
        state.bitmap = turned;
    }
    return state.bitmap;
}

bool CImage::HasBitmap() const
{
    CCriticalSectionGuard guard(m_lock);
    return bool(m_state->bitmap);
}

void CImage::SetBitmap(CMultiResolutionBitmap* bitmap)
{
    CCriticalSectionGuard guard(m_lock);
    m_state->SetBitmap(bitmap);
}

uint32_t CImage::GetPanoramaKind()
{
    int32_t projection = 2;
    bool fullTurn = false;
    if (IsPreviewImage()) {
        if (m_owner) {
            projection = m_owner->GetOutputProjection();
            fullTurn = m_owner->GetWrapping360();
        }
    } else if (CSmartPtr<CAuxiliaryImageInformation> information = GetAuxiliaryInformation()) {
        projection = information->GetProjectionKind();
        fullTurn = information->IsFull360();
    }
    if (projection == kAuxiliaryProjectionEquirectangular)
        return fullTurn ? kUsageEquirectangular360 : kUsageEquirectangular;
    if (projection == kAuxiliaryProjectionVerticalEquirectangular)
        return fullTurn ? kUsageVerticalEquirectangular360 : kUsageVerticalEquirectangular;
    return kUsageRectilinear;
}

void CImage::GetSaveArguments(CBitmapFileSaveArguments& arguments)
{
    const bool preview = IsPreviewImage();
    // The resolution of the result is that of the first source image; read before this image's
    // lock is taken, so no two image locks are held at once.
    CBitmapFileInformation resolutionSource;
    bool haveResolutionSource = false;
    if (preview && m_owner) {
        if (CImage* first = m_owner->GetImage(0)) {
            resolutionSource = first->GetFileInformation();
            haveResolutionSource = true;
        }
    }
    const uint32_t panoramaKind = GetPanoramaKind();

    CCriticalSectionGuard guard(m_lock);
    ReadFileInformation();
    CImageState& state = *m_state;
    const CBitmapFileInformation& own = state.fileInformation;
    const CBitmapFileInformation& resolution = haveResolutionSource ? resolutionSource : own;
    if (state.bitmap) arguments.InitFromBitmap(*state.bitmap);
    arguments.SetCompressionName(own.GetCompressionName());
    arguments.metadata = &own.metadata;
    arguments.horizontalDpi = resolution.horizontalDpi;
    arguments.verticalDpi = resolution.verticalDpi;
    arguments.usage = panoramaKind;

    if (!preview || !m_path.GetFullPath().empty()) {
        arguments.fileName = std::string(m_path.GetFileName());
    } else {
        const bool layersName = (arguments.dialogOptions & kSaveDialogLayersName) != 0;
        arguments.fileName = CMessageText(layersName ? kMessageDefaultLayersFileName : kMessageDefaultFileName).GetString();
    }
    if (preview && m_owner) arguments.layers = &m_owner->GetResult().layers;
    arguments.imageReference = state.auxiliaryInformation.Get();
}

bool CImage::SaveBitmap(IProgressNotifier2* progress, CBitmapFileSaveArguments& arguments, CError& report,
                        bool& keptFile)
{
    CCriticalSectionGuard guard(m_lock);
    const CSmartPtr<CImageState> saved = GetStateCopy();

    const CBitmapFileFormat* format = BitmapIO::FindFormat(arguments.GetFormatName());
    const bool readable = format && format->openFilterId != 0;
    keptFile = !readable;

    CImageState& state = *m_state;
    if (!state.bitmap) return false;

    CSmartPtr<CMultiResolutionBitmap> picture = state.bitmap;
    if (readable && state.bitmapRotation != 0) {
        // A file that can be read back always holds the unturned picture; the image keeps its own.
        if (progress) progress->Restart(CMessageText(kMessageTurningImage, m_number.GetText()));
        picture = state.bitmap->Rotate((360 - state.bitmapRotation) % 360, state.bitmap->GetFlags(), report,
                                       progress);
        if (!picture) return false;
    }

    const CTagMap* givenMetadata = arguments.metadata;
    if (givenMetadata == &state.fileInformation.metadata) {
        SetSaveMetadata();
        state.fileInformation.metadata.PrepareExifForSave(arguments.colourType);
    }
    // The profile goes into the file only when it fits the picture written: a grey profile with a
    // grey picture, a colour profile with a colour picture.
    CTagMap withoutProfile;
    if (givenMetadata && givenMetadata->GetTag(kTagIccProfile)) {
        const bool grey = IsGrayPixelKind(picture->GetPixelKind());
        const bool fits = (arguments.colourType == kColourTypeGrey && grey) ||
                          (arguments.colourType == kColourTypeTrueColour && !grey);
        if (!fits) {
            withoutProfile = *givenMetadata;
            withoutProfile.Erase(kTagIccProfile);
            arguments.metadata = &withoutProfile;
        }
    }
    const bool ok = SaveWholeBitmap(*picture, report, progress, arguments, m_number);
    arguments.metadata = givenMetadata;

    std::string outputName;
    if (ok) BitmapIO::GetOutputFileName(outputName, arguments);
    if (ok && state.auxiliaryInformation && !std::strstr(arguments.GetFormatName(), "mov"))
        WriteAuxiliaryInformationOfImage(outputName, *state.auxiliaryInformation, report);
    if (ok && readable) {
        m_path.Set(outputName);
        state.fileInformationRead = false;
        ReadFileInformation();
        if (arguments.reload) {
            state.SetBitmap(nullptr);
            GetBitmap(progress, report, 0);
        }
        return true;
    }
    // A failed save or a file that cannot be read back: the image stays as it was.
    m_state->Assign(*saved);
    return ok;
}

CSmartPtr<CImage::CImageState> CImage::GetStateCopy() const
{
    CCriticalSectionGuard guard(m_lock);
    return MakeCounted<CImageState>(*m_state);
}

void CImage::SetState(const CImageState* state)
{
    if (!state) return;
    CCriticalSectionGuard guard(m_lock);
    m_state->Assign(*state);
}

void CImage::GetFlagLocations(FlagLocationList& list) const
{
    list.clear();
    if (m_owner) m_owner->GetFlags().GetFlagsOfImage(GetSerialNumber(), list);
}

} // namespace Vantor
