// IWarp: maps one source photograph into the geometry of the stitched result, the equirectangular
// result of a panorama (output units: degrees of longitude and latitude) or the plane of a mosaic
// (output units: those of the image position's corners). Source points are pixels of the source at
// the warp's scale; output pixels are output units times GetScale.
//
// A warp maps single points both ways (MapForward, MapInverse), lists of sample points
// (WarpPointList) and renders a warped copy of a bitmap by pulling each output pixel back into the
// source (WarpBitmap). CreateWarp picks the class that fits the project's output projection and
// lens; each image works with a Clone set to its own position, size and scale.
//
// CWarp is the shared part: source size, image position (not owned), scale, the lens width the
// warp was made for and three change flags (set by every call of the three setters, cleared by
// ClearChangeFlags). Cached geometry is refreshed lazily by RefreshTransform, which every mapping,
// bounds and warping call runs first; the Raw maps skip it. SetScale writes the followed lens's
// image width (scale x reference width, rounded) on every call and announces a change of it as a
// new field of view, so that warps sharing one lens each get their own width back when they are
// scaled again. Warps have no locks: a warp and its clones are used by the thread of the run.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/PixelKind.h"

#include <cstdint>
#include <string>

namespace Vantor {

class CError;
class CImagePosition;
class CLens;
class CMultiResolutionBitmap;
class CPixelCloud;
class CPlacedBitmap;
class CProject;
class CTileMemoryManager;
class IProgressNotifier;

namespace WarpInternal {
struct SWarpBitmapJob;
}

// WarpBitmap's sampling argument: bicubic; any other value samples the nearest pixel.
inline constexpr int32_t kWarpSamplingBicubic = 1;

class IWarp : public CRefCount {
public:
    // A new warp of the same class and state. The position is shared; an equirectangular clone must
    // be given it again (SetImagePosition) before use.
    virtual CSmartPtr<IWarp> Clone() const = 0;
    // The position is not owned. True when it is another position than the one held.
    virtual bool SetImagePosition(CImagePosition* position) = 0;
    // The size of the source at the warp's scale. True when it changed.
    virtual bool SetSourceSize(int32_t width, int32_t height) = 0;
    // The scale of the source (1.0 full size). True when it changed. A scale that is not a positive
    // finite number is refused (false, nothing changed).
    virtual bool SetScale(double scale) = 0;
    // The lens the warp follows, or null.
    virtual CLens* GetLens() const = 0;
    // Clears the three change flags; returns false.
    virtual bool ClearChangeFlags() = 0;
    // Output pixels per output unit.
    virtual double GetScale() const = 0;
    // (left, top, right, bottom) in output units.
    virtual CDoubleRect GetOutputBounds() = 0;
    // Renders the warped source into a new single-level bitmap of the output kind, placed in out:
    // its corners are the bounds snapped to whole output pixels, its scale GetScale. Sampling as
    // kWarpSamplingBicubic says; pixels the source does not cover stay void. False when the bitmap
    // cannot be made or the pixel kinds have no converter (messages in the warp's report) or when
    // the notifier stops it (no message); out is then reset. The image name labels the run only.
    virtual bool WarpBitmap(CTileMemoryManager* owner, CMultiResolutionBitmap& source, CPlacedBitmap& out,
                            const std::string& imageName, int32_t sampling, IProgressNotifier* progress,
                            PixelKind outputKind) = 0;
    // The destination's points become the source's, each position mapped by the class's rule (see
    // its header); a point the output cannot show is left out.
    virtual void WarpPointList(const CPixelCloud& source, CPixelCloud& destination) = 0;
    // A source point to output units and back; false, with the result untouched, when the other
    // side cannot show the point.
    virtual bool MapForward(const CDoublePoint& source, CDoublePoint& output) = 0;
    virtual bool MapInverse(const CDoublePoint& output, CDoublePoint& source) = 0;
};

class CWarp : public IWarp {
public:
    CWarp(CProject& project, CError& errors);
    CWarp(const CWarp& other);
    CWarp& operator=(const CWarp&) = delete;
    ~CWarp() override;

    bool SetImagePosition(CImagePosition* position) override;
    bool SetSourceSize(int32_t width, int32_t height) override;
    bool SetScale(double scale) override;
    bool ClearChangeFlags() override;
    double GetScale() const override { return m_scale; }
    bool WarpBitmap(CTileMemoryManager* owner, CMultiResolutionBitmap& source, CPlacedBitmap& out,
                    const std::string& imageName, int32_t sampling, IProgressNotifier* progress,
                    PixelKind outputKind) override;
    bool MapForward(const CDoublePoint& source, CDoublePoint& output) override;
    bool MapInverse(const CDoublePoint& output, CDoublePoint& source) override;

    // Recomputes what depends on position, size, scale or lens when something changed.
    virtual void RefreshTransform() = 0;
    // The maps without the refresh.
    virtual bool MapForwardRaw(const CDoublePoint& source, CDoublePoint& output) const = 0;
    virtual bool MapInverseRaw(const CDoublePoint& output, CDoublePoint& source) const = 0;

    CProject& GetProject() const { return *m_project; }
    CError& GetErrors() const { return *m_errors; }
    int32_t GetSourceWidth() const { return m_sourceWidth; }
    int32_t GetSourceHeight() const { return m_sourceHeight; }
    CImagePosition* GetImagePosition() const { return m_position; }
    // The source scale as set (GetScale is the output's pixels per unit).
    double GetSourceScale() const { return m_scale; }
    uint32_t GetReferenceWidth() const { return m_referenceWidth; }
    bool HasPositionChanged() const { return m_positionChanged; }
    bool HasSizeChanged() const { return m_sizeChanged; }
    bool HasScaleChanged() const { return m_scaleChanged; }

protected:
    // The lens width at scale 1 when the warp follows a lens other than the project's.
    void SetReferenceWidth(uint32_t width) { m_referenceWidth = width; }
    // Called by SetScale after storing: whether the scale changed and whether the lens width did.
    virtual void OnScaleSet(bool /*scaleChanged*/, bool /*lensWidthChanged*/) {}
    // Step of WarpBitmap that fills the output tiles; each class runs the shared loop
    // (WarpBitmapLoop.h) with its own inverse map, so that no pixel costs a virtual call.
    virtual bool FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job) = 0;

private:
    // Sets the followed lens's width for the scale; true when it changed (announced as code 1).
    bool WriteLensWidth();

    CSmartPtr<CProject> m_project;
    CError* m_errors;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    CImagePosition* m_position = nullptr;
    double m_scale = 1.0;
    uint32_t m_referenceWidth = 0;
    bool m_positionChanged = false;
    bool m_sizeChanged = false;
    bool m_scaleChanged = false;
};

// The warp of the project's output projection: 1 and 4 the equirectangular warp; 2 with an effective
// lens of type 0 the rectilinear warp with distortion, of type 1 or 2 the fisheye-to-rectilinear
// warp; 2 without an effective lens the rectilinear warp without distortion; null otherwise. The
// warps report into errors, which must outlive them.
// The fallback lens (may be null) serves the equirectangular warps of a project that applies no lens.
CSmartPtr<IWarp> CreateWarp(CProject& project, CError& errors, CLens* fallbackLens = nullptr);

} // namespace Vantor
