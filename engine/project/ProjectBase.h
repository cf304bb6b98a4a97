// CProject: the base class of every project type. It holds what all types share beside the options
// of IProject: the lens, the source images in image-number order seen as a grid, the flags, the
// project's own roll and tilt and the preview image that carries the result.
//
// Image list and grid: the list is kept ordered by image number with no number twice; inserting
// a number that is taken renumbers the images after it along the row (or, in a one-column grid of
// several rows, down the column). A change that would push an image of a several-row grid past
// index 99 is refused with kMessageImageGridFull and leaves the project as it was. The grid size is
// derived from the images whenever the list or the type changed.
//
// Clones (CopyFrom) get new image objects with the same serial numbers, an independent lens and
// copies of the flags, so that a run changes nothing of the project the user edits.
//
// Main thread only (a run works on its own clone); each image has its own lock.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/Project.h"
#include "engine/project/lens/LensAngles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor {

class CAutoStitchOptions;
class CLens;
class CLensDistortion;

// "%1" the image number that would have to go past the last row or column of the grid.
inline constexpr int32_t kMessageImageGridFull = 10771;

// Panorama subtypes (GetPanoramaSubtype).
inline constexpr int32_t kSubtypeOneRow = 0;      // one row, or not a panorama
inline constexpr int32_t kSubtypeOneColumn = 1;   // numbered along the column index like a row
inline constexpr int32_t kSubtypeSeveralRows = 2;

// Grid directions as the user sees them.
enum EGridDirection : int32_t { kGridUp = 0, kGridDown = 1, kGridLeft = 2, kGridRight = 3 };

// The last index a several-row grid has in either direction.
inline constexpr uint32_t kLastGridIndex = 99;

class CProject : public IProject {
public:
    explicit CProject(uint32_t projectType, CApplication* application = nullptr);
    ~CProject() override;

    // A new project of the same class holding a copy of this one (CopyFrom).
    virtual CSmartPtr<CProject> Clone() const = 0;

    bool SetProjectType(uint32_t type, CError& report) override;

    // Null texts in the base; the batch cropping keeps its output folder and file suffix.
    virtual std::string GetOutputFolder() const { return {}; }
    virtual std::string GetFileSuffix() const { return {}; }
    virtual void SetOutputFolder(const std::string&) {}
    virtual void SetFileSuffix(const std::string&) {}

    // The lens a run applies: none when UseCorrectionLens is clear, and none for a mosaic whose
    // rectilinear lens has no distortion; otherwise the project lens.
    virtual CLens* GetEffectiveLens() const;
    // The same lens is kept as it is.
    virtual void SetLens(CLens* lens);
    CLens* GetLens() const override { return m_lens.Get(); }

    double GetProjectRoll() const { return m_projectRoll.Get(); }
    void SetProjectRoll(double degrees) { m_projectRoll.Set(degrees); }   // clamped to -15..15
    double GetProjectTilt() const { return m_projectTilt.Get(); }
    void SetProjectTilt(double degrees) { m_projectTilt.Set(degrees); }   // clamped to -75..75
    // ProjectRoll (ProjectTilt) when tiltRollOverwriteStockLens or overwriteFirstImagePosition is
    // set, else the lens's; a project without a lens has roll and tilt 0 then.
    virtual double GetEffectiveRoll() const;
    virtual double GetEffectiveTilt() const;

    // The stitching types return their options; null in the base.
    virtual CAutoStitchOptions* GetAutoStitchingOptions() { return nullptr; }
    const CAutoStitchOptions* GetAutoStitchingOptions() const
    {
        return const_cast<CProject*>(this)->GetAutoStitchingOptions();
    }

    // With stock lenses in the folder and a name, reads that stock lens into the project lens;
    // otherwise resets the lens (true).
    bool LoadLensByName(const std::string& name, CError& report) override;

    // Checks before a run (ProjectChecks.cpp). Validate: CheckBeforeExecution, then, when that
    // added no error, the flag checks (mode 3); callers judge the outcome by the report's errors.
    void Validate(CError& report) override;
    // Errors for a project that cannot run: no images (10027); with wrapping360 fewer than three
    // images along the wrapped direction, or a type that cannot wrap (10061); otherwise an image
    // without bits per pixel (10096) or one that differs from the first in bits per pixel or in
    // being grey (10028), stopping at the first.
    void CheckBeforeExecution(CError& report) override;
    // Moves the image's flag locations that lie outside it inside (to 1/8 or 7/8 of the size),
    // with warning 10221 for each; an image of unknown size keeps its locations. True in the base.
    virtual bool CheckImageFlagLocations(int32_t mode, CError& report, CImage& image);
    // Re-keys the flags from the images' numbers, warns (10223) about locations in images that left
    // the project and removes them with mode bit 2, then checks every image's locations. False, with
    // nothing done, while the flags are not bound to the images.
    virtual bool CheckFlags(int32_t mode, CError& report);
    bool CheckFlagsNoReport(int32_t mode) override;

    virtual void SetDefaults();
    // Clears tiltRollOverwriteStockLens and resets the lens.
    virtual void ResetLens();
    virtual void ResetSearchOptions() {}
    void ResetToDefaults() override;

    void SaveAllSettings() override;
    void LoadAllSettings(CError& report) override;
    virtual void SaveOptions() {}
    virtual void LoadOptions(CError&) {}
    virtual void SaveActiveStockLens() {}
    virtual void LoadActiveStockLens(CError&) {}
    virtual void LoadAutoStitchingOptions(CError&) {}
    virtual void SaveAutoStitchingOptions() {}

    // ProjectRoll and ProjectTilt as integer hundredths of a degree ("first image roll" and "first
    // image tilt") under the key, rounded half away from zero so that negative angles come back
    // unchanged; a missing value keeps the current angle, a value read is clamped.
    void SaveProjectRollAndTilt(const char* key) const;
    void LoadProjectRollAndTilt(const char* key);
    // "distortionK1".."distortionK3" of a lens distortion under the key of the user's settings;
    // reading keeps the current values where none is stored.
    static void LoadDistortionSettings(CLensDistortion& distortion, const char* key);
    static void SaveDistortionSettings(const CLensDistortion& distortion, const char* key);

    // Image list and grid.
    uint32_t GetRowCount();
    uint32_t GetColumnCount();
    // Gives every entry its grid place: several-row panoramas fill rows of ceil(n / rows) columns
    // (rows below 1 count as 1), every other project puts all entries into row 0.
    virtual void SplitImagesIntoGrid(std::vector<CImageListEntry>& entries, int32_t& rows, int32_t& columns);
    int32_t GetImageCount() const { return int32_t(m_images.size()); }
    virtual int32_t GetMaximumImageCount() const { return 10000; }
    // The unknown number for an empty list.
    CImageNumber GetLastImageNumber() const;
    CImage* GetImageAt(int32_t index) const { return GetImage(index); }
    CImage* GetImage(int32_t index) const;
    // The image of the list with the serial; for the preview serial the preview image when it has
    // a file.
    CImage* FindImage(CSerialNumber serial) const override;
    // The neighbour's number when an image has it, else the unknown number.
    CImageNumber GetNeighbourImageNumber(const CImageNumber& number, int32_t direction);
    int32_t GetNeighbourImageIndex(const CImageNumber& number, int32_t direction);
    // The larger of the row and column distances; across the seam with wrapping360.
    uint32_t GetImageDistance(const CImageNumber& a, const CImageNumber& b);
    int32_t GetImageIndex(const CImageNumber& number) const;
    // Removes the image (the preview serial: the preview image) and numbers the remaining images
    // into the grid again. False for a serial no image has.
    bool RemoveImage(CSerialNumber serial);
    void GetImageList(std::vector<CImageListEntry>& entries) const;
    // Makes the project's images those of the entries (kNoImageSerial: a new image of the entry's
    // file and size; else the project's image of that serial), in number order, then checks the
    // flags. False, with kMessageImageGridFull and nothing changed, when the numbers cannot all be
    // placed.
    bool SetImages(const std::vector<CImageListEntry>& entries, CError& report);
    // Inserts the image in number order, renumbering the images after it when its number is taken.
    // False, with nothing changed, when that would push an image past index 99.
    bool InsertImage(CImage* image);
    int32_t FindInsertPosition(const CImageNumber& number) const;
    int32_t FindImageIndexBySerial(CSerialNumber serial) const;
    void UpdateGridSize();
    void ForgetGridSize() { m_rowCount = m_columnCount = 0; }
    // The grid place next to the number in the direction (it may hold no image).
    CImageNumber GetNeighbourNumber(const CImageNumber& number, int32_t direction);

    // IImageNumberInformation.
    CSerialNumber GetImageSerial(const CImageNumber& number) const override;
    bool IsNumberOutsideGrid(const CImageNumber&) const override { return true; }

    CImage* CreatePreviewImage();
    // Null while the project holds no result; otherwise the preview image fed with the result.
    CImage* GetPreviewImage();
    CImage* GetExistingPreviewImage() const { return m_previewImage.Get(); }
    CFlagSet& GetFlags() { return m_flags; }
    const CFlagSet& GetFlags() const { return m_flags; }
    virtual int32_t GetDefaultPreviewDimension() const { return 700; }
    // 15 r^2 + 315 pixels for the options' resolution r; 315 without options.
    int32_t GetReducedImageSize() const;

    // Moves every flag location by the change, then keeps (angle mod 360) when it is a multiple of
    // 90; false, with nothing changed, for any other angle.
    bool SetSourceImageRotation(int32_t degrees) override;
    // Turns every image's flag locations by the difference (90, 180 or 270).
    void RotateFlagLocations(int32_t difference);

    // Some image's file gives more than 8 bits per channel.
    bool HasImageAbove8Bits();
    // The grey kind of the work: 16 bits with workInternallyIn16Bits or an image above 8 bits,
    // else 8 bits.
    PixelKind GetWorkingPixelKind();

protected:
    CSmartPtr<IProject> MakeExecutionCopy() override;
    // After the base's take-over: unless the executed copy was terminated, for a preview run whose
    // copy searched the positions automatically (and this project uses automatic search or flags)
    // and that ended without errors, the marked flag locations take the copy's positions, image by
    // image where both images have as many locations.
    void OnExecutionFinished(IProject* executed, bool runHadErrors, int32_t runKind) override;

    // Copies settings, lens, grid counts, roll and tilt, images, preview image and flags; nothing
    // when the source is this project.
    void CopyFrom(const CProject& source);

private:
    std::vector<CSmartPtr<CImage>> m_images;
    CFlagSet m_flags;
    uint32_t m_rowCount = 0;
    uint32_t m_columnCount = 0;
    CSmartPtr<CLens> m_lens;
    CLensRoll m_projectRoll;
    CLensTilt m_projectTilt;
    CSmartPtr<CImage> m_previewImage;
};

} // namespace Vantor
