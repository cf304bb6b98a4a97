// CImageInfo: one image of a run as the run sees it: the project image, the image's own clone of
// the context's warp bound to its current position, and three caches of warped images (the
// rendered image, the colour-measurement image and the grey thumbnail), each kept with the
// position it was warped for and the lens it was warped with. A cache is reused while both still
// hold and warped again otherwise. An information made from an image works on that image's
// position (the run's copy of the project); a clone (the closing entry of a wrapping row) has a
// position of its own. The run releases the caches it no longer needs (the rendered image stays:
// it is corrected and cut in place, and the result's layers hold it). Once an image is made from
// the bitmap, the bitmap's tiles go to the scratch files until the next is made from it.
//
// Colour corrections of this image against others are kept by image number and never dropped
// during a run; a clone keeps them in its source's map. A correction against a reference image
// without usable overlap is chained along the path of neighbours toward it. Used by the thread
// executing the project only.
#pragma once

#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/SerialNumber.h"
#include "engine/project/lens/Lens.h"
#include "engine/render/colour/ColorCorrection.h"
#include "engine/render/colour/ColorCorrectionContext.h"

#include <map>
#include <optional>
#include <vector>

namespace Vantor {
class CError;
class CFlagLocation;
class CImage;
class IProgressNotifier;
class IWarp;
} // namespace Vantor

namespace Vantor::Execution {

class CContext;

class CImageInfo : public CRefCount, public IColorCorrectionImageInfo {
public:
    // A warped image and what it was warped for.
    struct CWarpedImageCache {
        explicit CWarpedImageCache(int32_t projectType) : position(projectType) {}
        CPlacedBitmap placed;
        CImagePosition position;
        std::optional<CLens> lens; // the warp's lens when warped; empty for a warp without one
    };
    // Kinds 1 and 2 of image numbers are one key.
    using CorrectionMap = std::map<CImageNumber, CSmartPtr<CColorCorrection>>;

    CImageInfo(CImage& image, IWarp& sourceWarp);
    // A clone: same image, own copy of the source's position, the source's warp cloned onto it.
    explicit CImageInfo(CImageInfo& source);
    CImageInfo& operator=(const CImageInfo&) = delete;
    ~CImageInfo() override;

    CImagePosition& GetImagePosition();
    CImagePosition& GetStoredPosition() { return m_storedPosition; }
    CImage& GetImage() const { return *m_image; }
    IWarp& GetWarp() const { return *m_warp; }
    CImageInfo* GetCloneSource() const { return m_cloneSource; }
    CImageNumber GetImageNumber() const override;
    bool IsClone() const override { return m_cloneSource != nullptr; }
    CSerialNumber GetImageSerial() const;
    // The size in the orientation of the project's rotation.
    CIntPoint GetImageSize() const;
    int32_t GetImageWidth() const { return GetImageSize().x; }
    int32_t GetImageHeight() const { return GetImageSize().y; }

    // The image's bitmap; a load that failed with a message is not tried again in the run, so its
    // message comes once.
    CSmartPtr<CMultiResolutionBitmap> GetBitmap(CContext& context);
    // The image at the reduced scale in the composite pixel kind; null without a bitmap.
    CMultiResolutionBitmap* GetThumbnailSourceBitmap(CContext& context);
    // Makes that image ahead of the run's asking, on any thread (one per information), with the
    // bitmap already loaded; a failure is left for GetThumbnailSourceBitmap to meet and report.
    void PrepareThumbnailSourceBitmap(CContext& context);

    // Source pixels: the lens's optical centre, or the middle of the image without a lens.
    virtual CDoublePoint GetDistortedCentre(CContext& context);
    // Copies sharing the cached bitmap; an empty placed bitmap, the project terminated (failure),
    // when none can be made. A null notifier uses the context's.
    virtual CPlacedBitmap GetWarpedImage(CContext& context, IProgressNotifier* progress);
    virtual CPlacedBitmap GetColorCorrectedImage(CContext& context, IProgressNotifier* progress);
    virtual CPlacedBitmap GetBWThumbnail(CContext& context, IProgressNotifier* progress);
    // Output units at scale 1.
    virtual CDoubleRect GetExtent();
    double GetEffectiveScale(double scale) const override;
    // False when the other side cannot show the point.
    virtual bool MapImageToOutput(const CDoublePoint& source, CDoublePoint& output);
    // The location's point (source pixels) in the output.
    virtual bool MapFlagLocation(const CFlagLocation& location, CDoublePoint& output);
    virtual bool MapOutputToImage(const CDoublePoint& output, CDoublePoint& source);
    bool TouchesNorthPole();
    bool TouchesSouthPole();

    // The map this information's corrections go to: its own, or its source's for a clone.
    CorrectionMap& GetCorrectionMap() { return m_cloneSource ? m_cloneSource->GetCorrectionMap() : m_correctionMap; }
    // This image against the neighbour: the identity for the same number, else the stored or a
    // newly measured correction (stored in both maps when measured). success is false when the
    // measurement failed (the result may then be an identity) or nothing could be had (null).
    CSmartPtr<CColorCorrection> GetPairColorCorrection(CImageInfo& neighbour, CContext& context, bool& success);
    // The images from this one to the reference: along this image's row to the reference's
    // column (the short way round a wrapping row), then along that column to the reference's row.
    // Empty for the reference itself.
    std::vector<CImageInfo*> GetPathToImage(CContext& context, const CImageNumber& reference);
    // This image against the reference image's information: measured directly, or else chained
    // along the path; the identity when the path breaks at its start. Null without bitmaps, for
    // a number the context does not hold, or once the run is stopped.
    CSmartPtr<CColorCorrection> ComputeColorCorrection(CContext& context, const CImageNumber& reference);

    // The colour correction's view of the information (for an execution context only).
    bool HasBitmap(IColorCorrectionContext& context) override;
    CPlacedBitmap GetColorCorrectedImage(IColorCorrectionContext& context, IProgressNotifier* progress) override;
    CDoublePoint GetPositionCentre() const override;
    CSmartPtr<CColorCorrection> ComputeColorCorrection(IColorCorrectionContext& context,
                                                       const CImageNumber& reference) override;

    // Drops the grey thumbnail and the reduced source; both are made again, the same, if asked for.
    void ReleaseThumbnails();
    // Drops the colour-measurement image, once the run measures no more corrections (it would
    // be made again at the current position, not the one it was measured at).
    void ReleaseColorCorrectedImage();

    const CWarpedImageCache& GetRenderCache() const { return m_renderCache; }
    const CWarpedImageCache& GetColorCorrectionCache() const { return m_colorCorrectionCache; }
    const CWarpedImageCache& GetThumbnailCache() const { return m_thumbnailCache; }

private:
    CPlacedBitmap WarpInto(CContext& context, const CImagePosition& position, int32_t sampling, double scale,
                           CWarpedImageCache& cache, const char* label, IProgressNotifier* progress,
                           int32_t pixelClass);
    bool IsCacheValid(const CWarpedImageCache& cache, const CImagePosition& position) const;
    CSmartPtr<CMultiResolutionBitmap> MakeThumbnailSource(CContext& context, CMultiResolutionBitmap& bitmap,
                                                          CError& errors) const;

    CSmartPtr<CImage> m_image;
    CSmartPtr<IWarp> m_warp;
    CWarpedImageCache m_renderCache;
    CWarpedImageCache m_colorCorrectionCache;
    CWarpedImageCache m_thumbnailCache;
    CorrectionMap m_correctionMap;
    CImageInfo* m_cloneSource = nullptr;
    CImagePosition m_ownPosition;
    CImagePosition m_storedPosition;
    CSmartPtr<CMultiResolutionBitmap> m_thumbnailSourceCache;
    bool m_loadFailed = false;
};

} // namespace Vantor::Execution
