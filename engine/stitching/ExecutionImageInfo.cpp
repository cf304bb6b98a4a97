/*
 * Warps one image for the uses a run makes of it and keeps each result for reuse. The getters of
 * warped images pass their position, scale, sampling and cache to one shared routine, which
 * returns the cached image while placement and lens still match, and otherwise loads the bitmap,
 * warps it and records what it was warped for. They share a single warp object with the extent and
 * point mappings; each sets its scale and source size anew, so no method may count on values left
 * by another. Failing to get a warped image terminates the project.
 */
#include "engine/stitching/ExecutionImageInfo.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/Flag.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/ExecutionContext.h"

namespace Vantor::Execution {

namespace {

// Message: "Warping image %1".
constexpr int32_t kWarpingImageMessage = 10113;
constexpr int32_t kSamplingNearest = 0;

// Adds half and cuts off the fraction, so 10.5 gives 11 and 10.4 gives 10. This holds for sizes,
// which are not negative; -1.2 would give 0.
int32_t RoundHalfUp(double value) { return int32_t(value + 0.5); }

// A source read for one image made from it goes to the scratch files until the next is made, so
// that the run's memory does not grow with its number of images.
void WriteOut(CMultiResolutionBitmap& source) { source.GetTileStore().WriteOutTiles(); }

int32_t ProjectType(const CImage& image)
{
    return image.GetProject() ? int32_t(image.GetProject()->GetProjectType()) : 0;
}

// What a warp reads of a lens; the image width is left out (every SetScale writes it).
bool SameLensGeometry(const CLens& a, const CLens& b)
{
    const CLensDistortion& da = a.GetDistortion();
    const CLensDistortion& db = b.GetDistortion();
    return a.GetType() == b.GetType() && a.GetFieldOfView() == b.GetFieldOfView() &&
           a.GetCircleCentre().x == b.GetCircleCentre().x && a.GetCircleCentre().y == b.GetCircleCentre().y &&
           a.GetCircleRadius() == b.GetCircleRadius() && da.GetK1() == db.GetK1() && da.GetK2() == db.GetK2() &&
           da.GetK3() == db.GetK3() && a.GetMisalignment().IsEqual(b.GetMisalignment());
}

} // namespace

CImageInfo::CImageInfo(CImage& image, IWarp& sourceWarp)
    : m_image(&image), m_warp(sourceWarp.Clone()), m_renderCache(ProjectType(image)),
      m_colorCorrectionCache(ProjectType(image)), m_thumbnailCache(ProjectType(image)),
      m_ownPosition(ProjectType(image)), m_storedPosition(ProjectType(image))
{
    const CIntPoint size = GetImageSize();
    m_warp->SetImagePosition(&GetImagePosition());
    m_warp->SetSourceSize(size.x, size.y);
}

// The source is held by a plain pointer and must outlive the clone, which reaches the source's
// correction map through it. The reference count starts afresh instead of being copied.
CImageInfo::CImageInfo(CImageInfo& source)
    : CRefCount(), m_image(source.m_image), m_warp(source.m_warp->Clone()), m_renderCache(ProjectType(*m_image)),
      m_colorCorrectionCache(ProjectType(*m_image)), m_thumbnailCache(ProjectType(*m_image)),
      m_cloneSource(&source), m_ownPosition(source.GetImagePosition()), m_storedPosition(ProjectType(*m_image))
{
    const CIntPoint size = GetImageSize();
    // The clone's warp must be bound to the clone's own position; made from the source's warp, it
    // could otherwise still refer to the source's.
    m_warp->SetImagePosition(&m_ownPosition);
    m_warp->SetSourceSize(size.x, size.y);
}

// Members are destroyed in reverse order of declaration, which would end m_ownPosition before
// m_warp.
CImageInfo::~CImageInfo()
{
    // Before the own position goes, which the warp may follow.
    m_warp.Reset();
}

CImagePosition& CImageInfo::GetImagePosition()
{
    return m_cloneSource ? m_ownPosition : m_image->GetPosition();
}

CImageNumber CImageInfo::GetImageNumber() const { return m_image->GetImageNumber(); }

CSerialNumber CImageInfo::GetImageSerial() const { return m_image->GetSerialNumber(); }

CIntPoint CImageInfo::GetImageSize() const { return m_image->GetRotatedSize(); }

CSmartPtr<CMultiResolutionBitmap> CImageInfo::GetBitmap(CContext& context)
{
    if (m_loadFailed) return nullptr;
    CError& errors = context.GetErrors();
    const size_t before = errors.GetErrorCount();
    CSmartPtr<CMultiResolutionBitmap> bitmap = m_image->GetBitmap(context.GetProgress(), errors);
    // Only a null that came with a new error is remembered; a null without one leaves the next
    // call free to try again.
    m_loadFailed = !bitmap && errors.GetErrorCount() > before;
    return bitmap;
}

CSmartPtr<CMultiResolutionBitmap> CImageInfo::MakeThumbnailSource(CContext& context, CMultiResolutionBitmap& bitmap,
                                                                   CError& errors) const
{
    const double scale = context.GetReducedScale();
    // At scale 1.0 and with the pixel kind already right, the result is the source bitmap itself,
    // not a copy.
    CSmartPtr<CMultiResolutionBitmap> reduced(&bitmap);
    if (scale != 1.0) {
        const CIntPoint size = GetImageSize();
        reduced = bitmap.Rescale(CIntPoint(RoundHalfUp(size.x * scale), RoundHalfUp(size.y * scale)), 0, 0, errors,
                                 nullptr);
    }
    if (reduced && reduced->GetPixelKind() != context.GetCompositePixelKind())
        reduced = reduced->ConvertPixelKind(context.GetCompositePixelKind(), 0, errors, nullptr);
    WriteOut(bitmap);
    return reduced;
}

CMultiResolutionBitmap* CImageInfo::GetThumbnailSourceBitmap(CContext& context)
{
    if (m_thumbnailSourceCache) return m_thumbnailSourceCache.Get();
    CSmartPtr<CMultiResolutionBitmap> bitmap = GetBitmap(context);
    if (!bitmap || context.GetProject().IsTerminated()) return nullptr;
    m_thumbnailSourceCache = MakeThumbnailSource(context, *bitmap, context.GetErrors());
    return m_thumbnailSourceCache.Get();
}

void CImageInfo::PrepareThumbnailSourceBitmap(CContext& context)
{
    if (m_thumbnailSourceCache || context.GetProject().IsTerminated()) return;
    CError ignored;
    // Asks the project image directly instead of using GetBitmap, so another thread touches
    // neither m_loadFailed nor the context's errors and notifier.
    const CSmartPtr<CMultiResolutionBitmap> bitmap = m_image->GetBitmap(nullptr, ignored);
    if (bitmap) m_thumbnailSourceCache = MakeThumbnailSource(context, *bitmap, ignored);
}

void CImageInfo::ReleaseThumbnails()
{
    m_thumbnailCache.placed.Reset();
    m_thumbnailCache.lens.reset();
    m_thumbnailSourceCache.Reset();
}

void CImageInfo::ReleaseColorCorrectedImage()
{
    m_colorCorrectionCache.placed.Reset();
    m_colorCorrectionCache.lens.reset();
}

CDoublePoint CImageInfo::GetDistortedCentre(CContext& context)
{
    const CIntPoint size = GetImageSize();
    CLens* lens = context.GetLens();
    // Whole-number halves: a width of 4001 gives 2000, not 2000.5.
    if (!lens) return CDoublePoint(size.x / 2, size.y / 2);
    lens->SetUnchanged(false);
    return lens->GetMisalignment().GetOpticalCentre(size.x, size.y);
}

bool CImageInfo::IsCacheValid(const CWarpedImageCache& cache, const CImagePosition& position) const
{
    // Scale, sampling and pixel class are not compared, so each cache must be used with one set of
    // them while it holds an image.
    if (!cache.placed.GetBitmap() || !cache.position.HasSamePlacement(position)) return false;
    const CLens* lens = m_warp->GetLens();
    // Without a lens on either side the placement alone decides; a lens on one side only makes the
    // cache stale.
    if (!lens || !cache.lens) return !lens && !cache.lens;
    return SameLensGeometry(*lens, *cache.lens);
}

CPlacedBitmap CImageInfo::WarpInto(CContext& context, const CImagePosition& position, int32_t sampling, double scale,
                                   CWarpedImageCache& cache, const char* label, IProgressNotifier* progress,
                                   int32_t pixelClass)
{
    (void)label;
    if (IsCacheValid(cache, position)) return cache.placed;
    // The old image is let go before the new one is made, and a failure further down leaves the
    // cache empty rather than stale.
    cache.placed.Reset();
    cache.lens.reset();
    CSmartPtr<CMultiResolutionBitmap> bitmap = GetBitmap(context);
    if (bitmap && !context.GetProject().IsTerminated()) {
        const PixelKind source = bitmap->GetPixelKind();
        // Class 1 forces grey and class 0 follows the source bitmap; another value would give
        // colour.
        const bool grey = pixelClass == 1 || (pixelClass == 0 && (source == kPixelGrey8 || source == kPixelGrey16));
        const PixelKind depth = context.GetProject().GetWorkingPixelKind();
        // Relies on the order of the pixel kinds: the project's working kind is the grey one of
        // its depth, and the next value is its colour counterpart.
        const PixelKind output = PixelKind(int32_t(depth) + (grey ? 0 : 1));
        // A caller's own notifier is used as it stands; only the context's is restarted with the
        // message.
        if (!progress && context.GetProgress()) {
            context.GetProgress()->Restart(
                CMessageText(kWarpingImageMessage, GetImageNumber().GetText()).c_str());
            progress = context.GetProgress();
        }
        const CIntPoint full(bitmap->GetWidth(), bitmap->GetHeight());
        m_warp->SetScale(scale);
        m_warp->SetSourceSize(RoundHalfUp(full.x * scale), RoundHalfUp(full.y * scale));
        // The warp places the image by the position it is bound to; the parameter position only
        // tests and labels the cache, so both must agree when an image is warped.
        if (m_warp->WarpBitmap(context.GetTileMemory(), *bitmap, cache.placed, GetImageNumber().GetText(), sampling,
                               progress, output)) {
            cache.position.AssignPlacement(position);
            if (const CLens* lens = m_warp->GetLens()) cache.lens.emplace(*lens);
        } else {
            cache.placed.Reset();
        }
        WriteOut(*bitmap);
    }
    // A missing bitmap, a stopped project and a failed warp all end here.
    if (!cache.placed.GetBitmap()) {
        context.GetProject().Terminate(kTerminatedByFailure);
        return CPlacedBitmap();
    }
    return cache.placed;
}

CPlacedBitmap CImageInfo::GetWarpedImage(CContext& context, IProgressNotifier* progress)
{
    return WarpInto(context, GetImagePosition(), kWarpSamplingBicubic, context.GetResultScale(), m_renderCache,
                    context.IsPreview() ? "Preview" : "Full", progress, 0);
}

CPlacedBitmap CImageInfo::GetBWThumbnail(CContext& context, IProgressNotifier* progress)
{
    return WarpInto(context, GetImagePosition(), kSamplingNearest, context.GetReducedScale(), m_thumbnailCache,
                    "BWThumb", progress, 1);
}

CPlacedBitmap CImageInfo::GetColorCorrectedImage(CContext& context, IProgressNotifier* progress)
{
    // When the rendered image was made for the stored position and both scales are equal, it is
    // shared instead of warping again, and WarpInto then finds the cache valid. Its pixels were
    // sampled bicubically, not by nearest neighbour.
    if (!IsCacheValid(m_colorCorrectionCache, m_storedPosition) && IsCacheValid(m_renderCache, m_storedPosition) &&
        context.GetThumbnailScale() == context.GetResultScale()) {
        m_colorCorrectionCache.placed = m_renderCache.placed;
        m_colorCorrectionCache.position.AssignPlacement(m_renderCache.position);
        m_colorCorrectionCache.lens = m_renderCache.lens;
    }
    return WarpInto(context, m_storedPosition, kSamplingNearest, context.GetThumbnailScale(), m_colorCorrectionCache,
                    "ColorCorr", progress, 0);
}

CDoubleRect CImageInfo::GetExtent()
{
    const CIntPoint size = GetImageSize();
    m_warp->SetSourceSize(size.x, size.y);
    m_warp->SetScale(1.0);
    return m_warp->GetOutputBounds();
}

// Const covers the pointer to the warp, not the warp itself, whose size and scale change here.
double CImageInfo::GetEffectiveScale(double scale) const
{
    const CIntPoint size = GetImageSize();
    m_warp->SetSourceSize(size.x, size.y);
    m_warp->SetScale(scale);
    return m_warp->GetScale();
}

bool CImageInfo::MapImageToOutput(const CDoublePoint& source, CDoublePoint& output)
{
    const CIntPoint size = GetImageSize();
    m_warp->SetScale(1.0);
    m_warp->SetSourceSize(size.x, size.y);
    return m_warp->MapForward(source, output);
}

bool CImageInfo::MapFlagLocation(const CFlagLocation& location, CDoublePoint& output)
{
    return MapImageToOutput(location.GetPosition(), output);
}

bool CImageInfo::MapOutputToImage(const CDoublePoint& output, CDoublePoint& source)
{
    const CIntPoint size = GetImageSize();
    m_warp->SetScale(1.0);
    m_warp->SetSourceSize(size.x, size.y);
    return m_warp->MapInverse(output, source);
}

// The bottom of the bounds is the larger value: an extent reaching 89.6 touches, one ending at
// 89.4 does not.
bool CImageInfo::TouchesNorthPole() { return GetExtent().bottom >= 89.5; }

bool CImageInfo::TouchesSouthPole() { return GetExtent().top <= -89.5; }

} // namespace Vantor::Execution
