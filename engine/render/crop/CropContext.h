// What the crop of a rendered panorama reads and changes of its project and its execution: the
// project's settings (SCropSettings), the placement centres and extents of the images row by row
// (SCropImage), the crop placement that the project keeps for layered saves (SCropPlacement), and
// the execution context as the crop sees it (ICropContext), implemented by the panorama project's
// execution. Output-frame units are degrees for equirectangular results, with y growing with
// latitude.
#pragma once

#include "engine/bitmapio/CropPlacement.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <span>

namespace Vantor {

class CError;
class CImagePosition;
class CMultiResolutionBitmap;
class CPlacedBitmap;
class CProgressNotifier;

struct SCropSettings {
    bool alignRowsHorizontally = false;
    bool wrapping360 = false;
    bool autoCrop = false;
    int32_t previewSize = 0;           // the project's PreviewSize code (EPreviewSize)
    uint32_t previewWidthOrHeight = 0; // the fixed side in pixels
    int32_t imageCount = 0;            // images of the project
};

// One image of a row, in output-frame units.
struct SCropImage {
    CDoublePoint centre;      // its placement centre (GetPlacementCentre)
    double extentBottom = 0;  // the smallest y (latitude) of its warped extent
    double extentTop = 0;     // the largest y
};

// The centre of an image's position: the mean of the four corners on the plane, else the longitude
// and latitude of its centre.
CDoublePoint GetPlacementCentre(const CImagePosition& position);

class ICropContext {
public:
    virtual const SCropSettings& GetSettings() const = 0;
    // The run must stop.
    virtual bool IsTerminated() = 0;
    virtual CError& GetErrorReport() = 0;
    // May be null.
    virtual CProgressNotifier* GetProgressNotifier() = 0;
    // A preview is being rendered.
    virtual bool IsPreview() const = 0;

    // The result's corners in output-frame units and its scale (pixels per unit).
    virtual const CPlacedBitmap& GetResultPlacement() const = 0;
    virtual CMultiResolutionBitmap* GetRenderedResult() const = 0;
    virtual CMultiResolutionBitmap* GetOutput() const = 0;
    virtual void SetOutput(CMultiResolutionBitmap* output) = 0;

    // Rows of images, the first the northernmost, each in column order; a wrapping row ends with
    // its first image seen again after 360 degrees.
    virtual int32_t GetRowCount() const = 0;
    virtual std::span<const SCropImage> GetRow(int32_t row) const = 0;
    virtual int32_t GetStartRow() const = 0;

    // Publishes the description of the result for layered saves: one layer per image, the output as
    // the merged picture, a copy of the placement (nothing for a panorama of subtype 1).
    virtual void PublishResultLayers(const SCropPlacement& placement) = 0;

protected:
    ~ICropContext() = default;
};

} // namespace Vantor
