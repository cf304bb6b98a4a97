/*
 * Keeps the state that the warp classes share (position, source size, scale, lens width) and
 * renders a bitmap through whichever inverse map the derived class supplies. The setters store a
 * value and raise its change flag; the geometry itself is recomputed later, when a mapping or
 * WarpBitmap calls RefreshTransform. SetScale also pushes the matching width into the followed
 * lens before telling the derived class. WarpBitmap fixes the output grid and the pixel converter,
 * packs them into a job and leaves the tiles to FillWarpedTiles.
 */
#include "engine/project/warps/Warp.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/WarpBitmapLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantor {

namespace {

// An output edge in whole output pixels: floor(u x value + 0.5); false when that is no int32.
bool SnapToPixel(double value, double scale, int32_t& pixel)
{
    // Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. The negated range
    // test below also turns away NaN, which must not reach the integer cast.
    const double snapped = std::floor(scale * value + 0.5);
    if (!(snapped >= std::numeric_limits<int32_t>::min() && snapped <= std::numeric_limits<int32_t>::max()))
        return false;
    pixel = int32_t(snapped);
    return true;
}

} // namespace

CWarp::CWarp(CProject& project, CError& errors) : m_project(&project), m_errors(&errors)
{
    // Without an effective lens the reference width stays 0 until a derived class calls
    // SetReferenceWidth.
    if (const CLens* lens = project.GetEffectiveLens()) m_referenceWidth = lens->GetImageWidth();
}

CWarp::CWarp(const CWarp& other) = default;

CWarp::~CWarp() = default;

bool CWarp::SetImagePosition(CImagePosition* position)
{
    // Raised even for the pointer already held, because a caller may have altered the position
    // behind it: CWarpablePixelCloud passes the same one again after each new tilt.
    m_positionChanged = true;
    if (position == m_position) return false;
    m_position = position;
    return true;
}

bool CWarp::SetSourceSize(int32_t width, int32_t height)
{
    m_sizeChanged = true;
    if (width == m_sourceWidth && height == m_sourceHeight) return false;
    m_sourceWidth = width;
    m_sourceHeight = height;
    return true;
}

bool CWarp::SetScale(double scale)
{
    if (!(std::isfinite(scale) && scale > 0)) return false;
    m_scaleChanged = true;
    const bool changed = scale != m_scale;
    m_scale = scale;
    // Needs m_scale already stored, and runs for an unchanged scale too, since another warp
    // sharing the lens may have written its own width meanwhile.
    const bool widthChanged = WriteLensWidth();
    OnScaleSet(changed, widthChanged);
    return changed;
}

bool CWarp::WriteLensWidth()
{
    CLens* lens = GetLens();
    if (!lens) return false;
    // Rounds to the nearest pixel: a reference width of 4001 at scale 0.25 gives 1000.75, cut to
    // 1000. Larger values than uint32_t holds are capped first, as casting them would be
    // undefined.
    const double width = m_scale * double(m_referenceWidth) + 0.5;
    const uint32_t imageWidth =
        width < double(std::numeric_limits<uint32_t>::max()) ? uint32_t(width) : std::numeric_limits<uint32_t>::max();
    // An equal width ends here, so listeners get no notification without a change.
    if (imageWidth == lens->GetImageWidth()) return false;
    lens->SetUnchanged(false);
    lens->SetImageWidth(imageWidth);
    lens->Notify(ELensNotification::FieldOfView);
    return true;
}

bool CWarp::ClearChangeFlags()
{
    m_positionChanged = m_sizeChanged = m_scaleChanged = false;
    return false;
}

bool CWarp::MapForward(const CDoublePoint& source, CDoublePoint& output)
{
    RefreshTransform();
    return MapForwardRaw(source, output);
}

bool CWarp::MapInverse(const CDoublePoint& output, CDoublePoint& source)
{
    RefreshTransform();
    return MapInverseRaw(output, source);
}

bool CWarp::WarpBitmap(CTileMemoryManager* owner, CMultiResolutionBitmap& source, CPlacedBitmap& out,
                       const std::string& /*imageName*/, int32_t sampling, IProgressNotifier* progress,
                       PixelKind outputKind)
{
    const CSmartPtr<CMultiResolutionBitmapView> view = source.CreateView(source.GetLevelForScale(m_scale), 4, 0);
    RefreshTransform();
    out.Reset();
    if (!view) {
        AddUnexpectedError(*m_errors, "warp: no view on the source level");
        return false;
    }

    const double u = GetScale();
    const CDoubleRect bounds = GetOutputBounds();
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!(std::isfinite(u) && u > 0 && SnapToPixel(bounds.left, u, x0) && SnapToPixel(bounds.top, u, y0) &&
          SnapToPixel(bounds.right, u, x1) && SnapToPixel(bounds.bottom, u, y1))) {
        AddUnexpectedError(*m_errors, "warp: the output bounds are no numbers");
        return false;
    }
    // The snapped edges go back to output units, so output pixel (0, 0) lies on the whole-pixel
    // grid. With u = 10, a left bound of 1.234 snaps to pixel 12 and becomes 1.2.
    const CDoublePoint topLeft{x0 / u, y0 / u};
    const CDoublePoint bottomRight{x1 / u, y1 / u};
    // 64-bit: a negative or huge extent reaches Create's size check instead of wrapping.
    const int64_t width = int64_t(x1) - x0, height = int64_t(y1) - y0;
    const auto clampSize = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -1, std::numeric_limits<int32_t>::max())); };

    const bool bicubic = sampling == kWarpSamplingBicubic;
    // Bicubic sampling delivers float channels, so its converter starts from the float kind;
    // nearest sampling hands over the source's own pixels.
    const PixelKind sampleKind = bicubic ? GetFloatPixelKind(source.GetPixelKind()) : source.GetPixelKind();
    const PixelConverter converter = GetPixelConverter(sampleKind, outputKind);
    if (!converter) {
        AddUnexpectedError(*m_errors, "warp: no converter into the output pixel kind");
        return false;
    }

    const CSmartPtr<CMultiResolutionBitmap> output = CMultiResolutionBitmap::Create(
        CIntPoint(clampSize(width), clampSize(height)), outputKind, CMultiResolutionBitmap::kLevel0Only, owner,
        *m_errors);
    if (!output) return false;

    WarpInternal::SWarpBitmapJob job;
    job.output = output.Get();
    job.view = view.Get();
    job.direction = source.GetNextTraversalDirection();
    job.origin = topLeft;
    job.outputScale = u;
    // At scale 0.3 on a level of scale 0.5 the factor is 0.6, and source x 60 is read at level x
    // 100.
    job.levelFactor = m_scale / view->GetScale();
    job.bicubic = bicubic;
    job.converter = converter;
    job.progress = progress;
    if (!FillWarpedTiles(job)) return false;

    source.SetLastDirection(job.direction);
    output->SetLastDirection(job.direction);
    // Corners go row by row, not around the outline: top left, top right, bottom left, bottom
    // right.
    out.SetQuadrilateral(
        {topLeft, {bottomRight.x, topLeft.y}, {topLeft.x, bottomRight.y}, bottomRight});
    out.SetScale(u);
    out.SetBitmap(output.Get());
    return true;
}

} // namespace Vantor
