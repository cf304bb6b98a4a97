// What the colour correction measurement and the applier need of a project execution: the
// execution context and its per-image information objects implement these interfaces.
//
// Placement points are in result pixels; a wrapping row also lists shifted copies of its images
// (one turn left or right) and ends with a clone of its first image, seen again after the turn.
// A clone carries the first image's number and shares its correction cache. Everything here is
// called on the engine worker thread only, outside the per-pixel loops.
#pragma once

#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/PlacedBitmap.h"

#include <cstdint>
#include <span>

namespace Vantor {

class CColorCorrection;
class IColorCorrectionContext;
class IColorCorrectionImageInfo;
class IProgressNotifier;

struct CColorPlacementPoint {
    bool shiftedCopy = false;
    CDoublePoint point; // result pixels: the effective scale times the image's centre
    IColorCorrectionImageInfo* info = nullptr;
};

class IColorCorrectionImageInfo {
public:
    virtual CImageNumber GetImageNumber() const = 0;
    // True exactly when the information was cloned from another one (and shares its cache).
    virtual bool IsClone() const = 0;
    // Whether the image's bitmap can be had for the context's size and rotation.
    virtual bool HasBitmap(IColorCorrectionContext& context) = 0;
    // The image warped for colour measurement; an empty placed bitmap when it cannot be made.
    virtual CPlacedBitmap GetColorCorrectedImage(IColorCorrectionContext& context, IProgressNotifier* progress) = 0;
    // The warp's effective scale (result pixels per output unit) for a context scale.
    virtual double GetEffectiveScale(double scale) const = 0;
    // The centre of the image's position in output units (the mean of the corners on the plane).
    virtual CDoublePoint GetPositionCentre() const = 0;
    // This image's correction relative to the image of that number: the identity for its own
    // number, else a measured or chained one; null when none can be had.
    virtual CSmartPtr<CColorCorrection> ComputeColorCorrection(IColorCorrectionContext& context,
                                                               const CImageNumber& neighbour) = 0;

protected:
    ~IColorCorrectionImageInfo() = default;
};

class IColorCorrectionContext {
public:
    // The project's run must stop.
    virtual bool IsTerminated() = 0;
    virtual uint32_t GetProjectType() const = 0;
    virtual bool IsWrapping360() const = 0;
    // The working pixel kind, 1 to 4.
    virtual PixelKind GetWorkingPixelKind() const = 0;
    // R of the applier, in result pixels.
    virtual int32_t GetColorCorrectionRadius() const = 0;
    virtual double GetScale() const = 0;
    virtual double GetLevelScale(int32_t level) const = 0;
    virtual std::span<const CColorPlacementPoint> GetPlacementPoints() const = 0;
    // The information of that image number over all rows; null when absent.
    virtual IColorCorrectionImageInfo* FindImageInfo(const CImageNumber& number) = 0;
    // May be null.
    virtual IProgressNotifier* GetProgressNotifier() = 0;

protected:
    ~IColorCorrectionContext() = default;
};

} // namespace Vantor
