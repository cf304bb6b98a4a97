// CContext: everything one run of a stitching project needs besides the project itself. It groups
// the project's images into rows of image informations (a wrapping row ends with a clone of its
// first image), picks the depth of the work (8 or 16 bits; grey when every image is grey), keeps
// the scales of the rendered, colour-measured and thumbnail images and owns the composites and the
// result being built. Derived contexts (panorama, mosaic) create the image informations.
//
// The lens: the project's effective lens, or, when the project's correction lens is switched off, a
// lens with defaults, which the equirectangular warps use (they never run without a lens).
//
// The context is what the colour correction (IColorCorrectionContext: the placement points kept
// in colorCorrectionAnchors, the correction radius, the working kind) and the crop of the result
// (ICropContext: the project's crop settings, the rows, the main row as the starting row, the
// placed result and the output) see of the run. A context lives for one run and is used by the
// thread executing the project only.
#pragma once

#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/SerialNumber.h"
#include "engine/render/colour/ColorCorrectionContext.h"
#include "engine/render/crop/CropContext.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <cstdint>
#include <vector>

namespace Vantor {
class CApplication;
class CError;
class CImage;
class CLens;
class CProject;
class CTileMemoryManager;
class IWarp;
} // namespace Vantor

namespace Vantor::Execution {

class CImageRow : public CRefCount {
public:
    // In column order; a wrapping row's last entry is a clone of its first.
    std::vector<CSmartPtr<CImageInfo>> entries;
};

class CContext : public CRefCount, public IColorCorrectionContext, public ICropContext {
public:
    // The progress notifier may be null.
    CContext(CProject& project, CError& errors, CProgressNotifier* progress, bool preview);
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;
    ~CContext() override;

    // Builds the rows, the pixel kinds and the correction radius. Derived contexts call it first.
    virtual void Initialize();
    // Loads the images' bitmaps on the worker threads, each image by one thread, before the run
    // asks for them one at a time. A load that fails is tried again and reported where the run
    // reaches the image, so the run's messages stay what they were; nothing starts once the run
    // is stopped.
    void LoadBitmaps();
    // Makes every image's reduced source for the automatic searches on the worker threads, before
    // the searches ask for them (CImageInfo::PrepareThumbnailSourceBitmap).
    void PrepareThumbnailSources();
    // The closing entry of a wrapping row.
    virtual CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) = 0;
    virtual CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) = 0;

    // The first image of the main row keeps its tilt linked to its latitude.
    void LinkFirstImageTilt();
    void SetTiltLatitudeLink(bool linked);
    bool GetTiltLatitudeLink() const { return m_tiltLatitudeLink; }
    void SetTiltsFromLatitudes();
    // Every entry's current placement into its stored position (nobody is told).
    void StorePositions();

    // Kinds 1 and 2 of image numbers count as one. Null when none matches.
    CImageInfo* FindImageInfo(const CImageNumber& number, bool skipFirst) const;
    CImageInfo* FindImageInfo(const CImageNumber& number) override { return FindImageInfo(number, false); }
    CImageInfo* FindImageInfoBySerial(const CSerialNumber& serial, bool skipFirst = false) const;
    // The image next to `number` in the grid direction (EGridDirection): null at the grid's edge or
    // when no entry holds it.
    CImageInfo* FindNeighbourImageInfo(const CImageNumber& number, int32_t direction) const;
    // The estimated output rectangle at scale 1; cap limits it for panoramas.
    CDoubleRect ComputeRowsBounds(bool cap) const;
    // reducedScale for levels 0 and 1, resultScale for the others.
    double GetLevelScale(int32_t level) const override;

    CProject& GetProject() const { return *m_project; }
    CError& GetErrors() const { return *m_errors; }
    CProgressNotifier* GetProgress() const { return m_progress; }
    CProgressNotifier* GetProgressNotifier() override { return m_progress; }
    // Null only for a project whose correction lens is on but which applies none (a mosaic
    // without distortion).
    CLens* GetLens() const { return m_lens.Get(); }
    CTileMemoryManager* GetTileMemory() const { return m_tileMemory; }
    IWarp* GetWarp() const { return m_warp.Get(); }
    bool IsPreview() const override { return m_preview; }
    // 8 or 16 bits: the grey kind of the depth (1 or 3); 0 before Initialize.
    PixelKind GetCompositePixelKind() const { return m_compositePixelKind; }
    // 1 grey 8, 2 colour 8, 3 grey 16, 4 colour 16; 0 before Initialize.
    PixelKind GetWorkingPixelKind() const override { return m_workingPixelKind; }
    double GetResultScale() const { return m_resultScale; }
    void SetResultScale(double scale) { m_resultScale = scale; }
    double GetThumbnailScale() const { return m_thumbnailScale; }
    void SetThumbnailScale(double scale) { m_thumbnailScale = scale; }
    double GetReducedScale() const { return m_reducedScale; }
    void SetReducedScale(double scale) { m_reducedScale = scale; }
    const std::vector<CSmartPtr<CImageRow>>& GetRows() const { return m_rows; }
    // Null until Initialize or without images.
    CImageRow* GetMainRow() const { return m_mainRow; }
    // -1 until Initialize.
    int32_t GetCorrectionRadius() const { return m_correctionRadius; }
    CPlacedBitmap& GetAutoStitchComposite() { return m_autoStitchComposite; }
    CPlacedBitmap& GetThumbnailComposite() { return m_thumbnailComposite; }
    CPlacedBitmap& GetPlacedResult() { return m_placedResult; }
    CMultiResolutionBitmap* GetResultBitmap() const { return m_resultBitmap.Get(); }
    void SetResultBitmap(CMultiResolutionBitmap* bitmap) { m_resultBitmap = bitmap; }
    // Placement points of the images, filled by the colour-correction and rendering steps.
    std::vector<CColorPlacementPoint>& GetColorCorrectionAnchors() { return m_colorCorrectionAnchors; }

    // IColorCorrectionContext (the scale is the result scale).
    bool IsTerminated() override;
    uint32_t GetProjectType() const override;
    bool IsWrapping360() const override;
    int32_t GetColorCorrectionRadius() const override { return m_correctionRadius; }
    double GetScale() const override { return m_resultScale; }
    std::span<const CColorPlacementPoint> GetPlacementPoints() const override { return m_colorCorrectionAnchors; }

    // ICropContext: the output is the result bitmap, the rows are those of the run with each
    // image's current placement centre and extent, the starting row is the main row.
    const SCropSettings& GetSettings() const override;
    CError& GetErrorReport() override { return *m_errors; }
    const CPlacedBitmap& GetResultPlacement() const override { return m_placedResult; }
    CMultiResolutionBitmap* GetRenderedResult() const override { return m_placedResult.GetBitmap(); }
    CMultiResolutionBitmap* GetOutput() const override { return m_resultBitmap.Get(); }
    void SetOutput(CMultiResolutionBitmap* output) override { m_resultBitmap = output; }
    int32_t GetRowCount() const override { return int32_t(m_rows.size()); }
    // Empty for a row that does not exist. The span stays valid until Initialize runs again.
    std::span<const SCropImage> GetRow(int32_t row) const override;
    // -1 without rows.
    int32_t GetStartRow() const override;
    // Into the project's result layers: every entry's warped image, starting at the main row.
    void PublishResultLayers(const SCropPlacement& placement) override;

private:
    CError* m_errors;
    CSmartPtr<CLens> m_lens;
    double m_effectiveRoll;
    double m_effectiveTilt;
    CProgressNotifier* m_progress;
    CProject* m_project;
    CApplication* m_application;
    CTileMemoryManager* m_tileMemory;
    CSmartPtr<IWarp> m_warp;
    bool m_preview;
    PixelKind m_compositePixelKind{};
    PixelKind m_workingPixelKind{};
    double m_resultScale = 1.0;
    double m_thumbnailScale = 1.0;
    double m_reducedScale = 1.0;
    std::vector<CSmartPtr<CImageRow>> m_rows;
    CPlacedBitmap m_autoStitchComposite;
    CPlacedBitmap m_thumbnailComposite;
    CPlacedBitmap m_placedResult;
    CSmartPtr<CMultiResolutionBitmap> m_resultBitmap;
    std::vector<CColorPlacementPoint> m_colorCorrectionAnchors;
    CImageRow* m_mainRow = nullptr;
    int32_t m_correctionRadius = -1;
    bool m_tiltLatitudeLink = false;
    // What the crop last read; refreshed on every request.
    mutable SCropSettings m_cropSettings;
    mutable std::vector<std::vector<SCropImage>> m_cropRows;
};

} // namespace Vantor::Execution
