// CImage: one image of a project: a source photograph, or the project's preview image that carries
// the stitched result. It knows its project, its serial number (kept for life, so flags follow it
// through renumbering), its image number and file, and a state: the loaded bitmap, the image's
// position, the file information with the metadata and the auxiliary image information.
//
// The file information and the auxiliary information (the ".xii" file beside the image, else the
// EXIF maker note) are read on first use; the bitmap is loaded into the tiled store on demand and
// turned by the project's source image rotation. Saving writes the bitmap through the image file
// libraries, always unturned for a format that can be read back, and points the image at what was
// written; a failed save, or a write-only format, leaves the image as it was.
//
// Every operation holds the image's own lock, so a run's worker thread and the main thread may use
// one image. The owner may be null (an image outside any project: no rotation, no flags).
#pragma once

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/files/PathName.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/AuxiliaryImageInformation.h"
#include "engine/project/Flag.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/SerialNumber.h"

#include <cstdint>
#include <string>

namespace Vantor {

class CBitmapFileSaveArguments;
class CProject;
class CTagMap;
class IProgressNotifier2;

class CImage : public CRefCount {
public:
    class CImageState : public CRefCount {
    public:
        explicit CImageState(const CProject* project);
        CImageState(const CImageState& other);
        CImageState& operator=(const CImageState&) = delete;

        // Everything but the position's listeners.
        void Assign(const CImageState& other);
        // A bitmap is taken with its kind and sets the original size from level 0 (swapped back when
        // the held rotation is 90 or 270); null releases a held bitmap and zeroes kind and sizes.
        void SetBitmap(CMultiResolutionBitmap* bitmap);
        void SetOriginalSize(int32_t width, int32_t height);
        void ClearFileInformationRead() { fileInformationRead = false; }

        PixelKind pixelKind{};
        CSmartPtr<CMultiResolutionBitmap> bitmap;
        int32_t bitmapRotation = 0; // degrees the held bitmap is turned from the file
        int32_t originalWidth = 0;  // in the file's orientation
        int32_t originalHeight = 0;
        CImagePosition position;
        bool fileInformationRead = false;
        CBitmapFileInformation fileInformation;
        CSmartPtr<CAuxiliaryImageInformation> auxiliaryInformation;
    };

    explicit CImage(CProject* owner);
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Serial, number, path and state of the other image; both locks taken, lower address first.
    virtual void Assign(const CImage& other);

    CProject* GetProject() const { return m_owner; }
    CSerialNumber GetSerialNumber() const;
    bool IsPreviewImage() const { return GetSerialNumber() == kPreviewImageSerial; }
    CImageNumber GetImageNumber() const;
    // The preview image's reserved number also gives the preview serial.
    void SetImageNumber(const CImageNumber& number);
    std::string GetFilePath() const;
    // Stores the path and reads its file information at once.
    void SetFileName(const std::string& path);

    void SetOriginalSize(int32_t width, int32_t height);
    CIntPoint GetOriginalSize() const;
    // The size as the user sees it: swapped when the project turns its images by 90 or 270.
    CIntPoint GetRotatedSize() const;

    // A copy of the file information, read first when it has not been (and there is a path).
    CBitmapFileInformation GetFileInformation();
    CSmartPtr<CAuxiliaryImageInformation> GetAuxiliaryInformation();
    void SetAuxiliaryInformation(CAuxiliaryImageInformation* information);
    // Replaces the metadata by a copy; the preview image then prepares it for saving.
    void SetMetadata(const CTagMap& metadata);

    // The bitmap turned by the project's rotation plus the extra one: loaded when none is held,
    // turned from the held rotation when that differs. Null when loading failed (the loader's
    // messages in the report).
    CSmartPtr<CMultiResolutionBitmap> GetBitmap(IProgressNotifier2* progress, CError& report,
                                                int32_t extraRotation = 0);
    bool HasBitmap() const;
    void SetBitmap(CMultiResolutionBitmap* bitmap);

    // The place of the image in the result. Changed by one thread at a time (see ImagePosition.h).
    CImagePosition& GetPosition() { return m_state->position; }

    // Fills the save arguments for saving this image (the bitmap, compression, metadata,
    // resolution, panorama kind, output name, layers of the result for the preview image, and the
    // auxiliary information). The arguments refer to this image's metadata and auxiliary
    // information: they must not outlive the image.
    void GetSaveArguments(CBitmapFileSaveArguments& arguments);
    // Saves the bitmap with the arguments. keptFile tells that the format cannot be read back, so
    // the image keeps its own file. True on success.
    bool SaveBitmap(IProgressNotifier2* progress, CBitmapFileSaveArguments& arguments, CError& report,
                    bool& keptFile);
    // The usage bits of the picture: equirectangular (2, or 4 for a full turn), vertical
    // equirectangular (8, or 16), rectilinear (1) otherwise.
    uint32_t GetPanoramaKind();

    CSmartPtr<CImageState> GetStateCopy() const;
    // Nothing for null.
    void SetState(const CImageState* state);

    // The (location, flag) pairs of the project's flags in this image.
    void GetFlagLocations(FlagLocationList& list) const;

private:
    void SetSaveMetadata(); // under the lock
    void ReadFileInformation(); // under the lock, when not read yet
    int32_t GetProjectRotation() const; // 0 for the preview image and without a project

    mutable CCriticalSection m_lock;
    CProject* m_owner; // the project holds the image, not the reverse
    CSerialNumber m_serial;
    CImageNumber m_number;
    CPathName m_path;
    CSmartPtr<CImageState> m_state; // never null
};

} // namespace Vantor
