// CImageInfo: one image of a run as the run sees it: the project image, the image's own clone of
// the context's warp bound to its current position, and three caches of warped images (the
// rendered image, the colour-measurement image and the grey thumbnail), each kept with the
// position it was warped for and the lens it was warped with. A cache is reused while both still
// hold and warped again otherwise. An information made from an image works on that image's
// position (the run's copy of the project); a clone (the closing entry of a wrapping row) has a
// position of its own. Used by the thread executing the project only.
#pragma once

#include "engine/foundation/DoubleRect.h"
#include "engine/foundation/GeometryPoint.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/ImageNumber.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/Lens.h"
#include "engine/project/SerialNumber.h"
#include "engine/render/PlacedBitmap.h"

#include <optional>

namespace Vantor {
class CImage;
class IProgressNotifier;
class IWarp;
} // namespace Vantor

namespace Vantor::Execution {

class CContext;

class CImageInfo : public CRefCount {
public:
    // A warped image and what it was warped for.
    struct CWarpedImageCache {
        explicit CWarpedImageCache(int32_t projectType) : position(projectType) {}
        CPlacedBitmap placed;
        CImagePosition position;
        std::optional<CLens> lens; // the warp's lens when warped; empty for a warp without one
    };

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
    CImageNumber GetImageNumber() const;
    CSerialNumber GetImageSerial() const;
    // The size in the orientation of the project's rotation.
    CIntPoint GetImageSize() const;
    int32_t GetImageWidth() const { return GetImageSize().x; }
    int32_t GetImageHeight() const { return GetImageSize().y; }

    CSmartPtr<CMultiResolutionBitmap> GetBitmap(CContext& context);
    // The image at the reduced scale in the composite pixel kind; null without a bitmap.
    CMultiResolutionBitmap* GetThumbnailSourceBitmap(CContext& context);

    // Source pixels: the lens's optical centre, or the middle of the image without a lens.
    virtual CDoublePoint GetDistortedCentre(CContext& context);
    // Copies sharing the cached bitmap; an empty placed bitmap, the project terminated (failure),
    // when none can be made. A null notifier uses the context's.
    virtual CPlacedBitmap GetWarpedImage(CContext& context, IProgressNotifier* progress);
    virtual CPlacedBitmap GetColorCorrectedImage(CContext& context, IProgressNotifier* progress);
    virtual CPlacedBitmap GetBWThumbnail(CContext& context, IProgressNotifier* progress);
    // Output units at scale 1.
    virtual CDoubleRect GetExtent();
    virtual double GetEffectiveScale(double scale);
    // False when the other side cannot show the point.
    virtual bool MapImageToOutput(const CDoublePoint& source, CDoublePoint& output);
    virtual bool MapOutputToImage(const CDoublePoint& output, CDoublePoint& source);
    bool TouchesNorthPole();
    bool TouchesSouthPole();

    const CWarpedImageCache& GetRenderCache() const { return m_renderCache; }
    const CWarpedImageCache& GetColorCorrectionCache() const { return m_colorCorrectionCache; }
    const CWarpedImageCache& GetThumbnailCache() const { return m_thumbnailCache; }

private:
    CPlacedBitmap WarpInto(CContext& context, const CImagePosition& position, int32_t sampling, double scale,
                           CWarpedImageCache& cache, const char* label, IProgressNotifier* progress,
                           int32_t pixelClass);
    bool IsCacheValid(const CWarpedImageCache& cache, const CImagePosition& position) const;

    CSmartPtr<CImage> m_image;
    CSmartPtr<IWarp> m_warp;
    CWarpedImageCache m_renderCache;
    CWarpedImageCache m_colorCorrectionCache;
    CWarpedImageCache m_thumbnailCache;
    CImageInfo* m_cloneSource = nullptr;
    CImagePosition m_ownPosition;
    CImagePosition m_storedPosition;
    CSmartPtr<CMultiResolutionBitmap> m_thumbnailSourceCache;
};

} // namespace Vantor::Execution
