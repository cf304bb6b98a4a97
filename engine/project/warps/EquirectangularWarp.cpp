/*
 * Warps a photograph to the equirectangular raster by handing the geometry to its projection
 * member. Position and size go both to the base warp and to the projection, which must stay in
 * step. Point lists run forward from image to raster, while tiles are filled backward, from each
 * output direction to its source pixel.
 */
#include "engine/project/warps/EquirectangularWarp.h"

#include "engine/imagestore/PixelCloud.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/warps/WarpBitmapLoop.h"

namespace Vantor {

namespace {

// Stands in for the source size until SetSourceSize supplies it.
constexpr int32_t kInitialSize = 100;

CSmartPtr<CLens> EffectiveLens(CProject& project, CLens* fallback)
{
    CLens* lens = project.GetEffectiveLens();
    return CSmartPtr<CLens>(lens ? lens : fallback);
}

} // namespace

CFisheyeOrRectilinearToEquirectangularWarp::CFisheyeOrRectilinearToEquirectangularWarp(CProject& project,
                                                                                       CError& errors,
                                                                                       CLens* fallbackLens)
    : CWarp(project, errors), m_projection(EffectiveLens(project, fallbackLens), nullptr, kInitialSize, kInitialSize)
{
    // The reference width comes from the fallback only when that is the lens actually in use.
    if (!project.GetEffectiveLens() && fallbackLens) SetReferenceWidth(fallbackLens->GetImageWidth());
}

CSmartPtr<IWarp> CFisheyeOrRectilinearToEquirectangularWarp::Clone() const
{
    return MakeCounted<CFisheyeOrRectilinearToEquirectangularWarp>(*this);
}

bool CFisheyeOrRectilinearToEquirectangularWarp::SetImagePosition(CImagePosition* position)
{
    // The result is the base's alone and does not tell whether the projection has just attached.
    const bool changed = CWarp::SetImagePosition(position);
    m_projection.SetImagePosition(position);
    return changed;
}

bool CFisheyeOrRectilinearToEquirectangularWarp::SetSourceSize(int32_t width, int32_t height)
{
    const bool changed = CWarp::SetSourceSize(width, height);
    m_projection.SetSize(width, height);
    return changed;
}

void CFisheyeOrRectilinearToEquirectangularWarp::WarpPointList(const CPixelCloud& source, CPixelCloud& destination)
{
    RefreshTransform();
    // Copies the points whole, then replaces their positions; the forward mapping cannot fail, so
    // none is dropped.
    destination.AssignPoints(source);
    const CDoublePoint centre = m_projection.GetOpticalCentre();
    for (CPixelCloudPoint& point : destination.GetPoints())
        point.position = m_projection.ImageToEquirectangular(point.position - centre);
}

bool CFisheyeOrRectilinearToEquirectangularWarp::FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job)
{
    // The qualified name is needed, as the member function of the same name would hide the helper.
    return WarpInternal::FillWarpedTiles(job, [this](const CDoublePoint& output, CDoublePoint& source) {
        return m_projection.SphereToImage(output, source);
    });
}

} // namespace Vantor
