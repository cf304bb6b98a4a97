// CContext: everything one run of a stitching project needs besides the project itself. It groups
// the project's images into rows of image informations (a wrapping row ends with a clone of its
// first image), picks the depth of the work (8 or 16 bits; grey when every image is grey), keeps
// the scales of the rendered, colour-measured and thumbnail images and owns the composites and the
// result being built. Derived contexts (panorama, mosaic) create the image informations.
//
// The lens: the project's effective lens, or, when the project's correction lens is switched off, a
// lens with defaults, which the equirectangular warps use (they never run without a lens). A context lives for one run and is used by the thread executing the project only.
#pragma once

#include "engine/foundation/DoubleRect.h"
#include "engine/foundation/RefCount.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/project/ImageNumber.h"
#include "engine/project/SerialNumber.h"
#include "engine/render/PlacedBitmap.h"

#include <cstdint>
#include <vector>

namespace Vantor {
class CApplication;
class CError;
class CImage;
class CLens;
class CProgressNotifier;
class CProject;
class CTileMemoryManager;
class IWarp;
} // namespace Vantor

namespace Vantor::Execution {

class CImageInfo;

class CImageRow : public CRefCount {
public:
    // In column order; a wrapping row's last entry is a clone of its first.
    std::vector<CSmartPtr<CImageInfo>> entries;
};

class CContext : public CRefCount {
public:
    // The progress notifier may be null.
    CContext(CProject& project, CError& errors, CProgressNotifier* progress, bool preview);
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;
    ~CContext() override;

    // Builds the rows, the pixel kinds and the correction radius. Derived contexts call it first.
    virtual void Initialize();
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
    CImageInfo* FindImageInfo(const CImageNumber& number, bool skipFirst = false) const;
    CImageInfo* FindImageInfoBySerial(const CSerialNumber& serial, bool skipFirst = false) const;
    // The estimated output rectangle at scale 1; cap limits it for panoramas.
    CDoubleRect ComputeRowsBounds(bool cap) const;
    // reducedScale for levels 0 and 1, resultScale for the others.
    double GetLevelScale(int32_t level) const;

    CProject& GetProject() const { return *m_project; }
    CError& GetErrors() const { return *m_errors; }
    CProgressNotifier* GetProgress() const { return m_progress; }
    // Null only for a project whose correction lens is on but which applies none (a mosaic
    // without distortion).
    CLens* GetLens() const { return m_lens.Get(); }
    CTileMemoryManager* GetTileMemory() const { return m_tileMemory; }
    IWarp* GetWarp() const { return m_warp.Get(); }
    bool IsPreview() const { return m_preview; }
    // 8 or 16 bits: the grey kind of the depth (1 or 3); 0 before Initialize.
    PixelKind GetCompositePixelKind() const { return m_compositePixelKind; }
    // 1 grey 8, 2 colour 8, 3 grey 16, 4 colour 16; 0 before Initialize.
    PixelKind GetWorkingPixelKind() const { return m_workingPixelKind; }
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
    CImageRow* m_mainRow = nullptr;
    int32_t m_correctionRadius = -1;
    bool m_tiltLatitudeLink = false;
};

} // namespace Vantor::Execution
