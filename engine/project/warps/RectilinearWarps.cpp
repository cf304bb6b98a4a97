/*
 * Implements two planar warps, one of which also sends points through the radial distortion
 * tables. Point lists are copied and then shifted to a new origin in the copy, while bitmaps are
 * filled the other way, by giving the shared tile loop a function from output to source.
 */
#include "engine/project/warps/RectilinearWarps.h"

#include "engine/imagestore/PixelCloud.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/warps/WarpBitmapLoop.h"

namespace Vantor {

namespace {

// Side of the square the distortion starts with, until SetSourceSize passes on real dimensions.
constexpr int32_t kInitialSize = 100;

} // namespace

CSmartPtr<IWarp> CRectilinearToRectilinearWithoutDistortionWarp::Clone() const
{
    // The copy constructor of CPlanarWarp adds the clone as a handler of the same position, so it
    // gets its own notifications.
    return MakeCounted<CRectilinearToRectilinearWithoutDistortionWarp>(*this);
}

void CRectilinearToRectilinearWithoutDistortionWarp::WarpPointList(const CPixelCloud& source,
                                                                   CPixelCloud& destination)
{
    RefreshTransform();
    destination.AssignPoints(source);
    // About the middle of the source, as the other warps give their points about the optical centre.
    const CDoublePoint middle(GetSourceWidth() / 2.0, GetSourceHeight() / 2.0);
    // In a 200 x 100 source the point (150, 20) becomes (50, -30).
    for (CPixelCloudPoint& point : destination.GetPoints()) point.position = point.position - middle;
}

bool CRectilinearToRectilinearWithoutDistortionWarp::FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job)
{
    return WarpInternal::FillWarpedTiles(job, [this](const CDoublePoint& output, CDoublePoint& source) {
        // The class-qualified call bypasses virtual dispatch for each point; an override in a
        // derived class would not be used here.
        return CRectilinearToRectilinearWithoutDistortionWarp::MapInverseRaw(output, source);
    });
}

CRectilinearToRectilinearWithDistortionWarp::CRectilinearToRectilinearWithDistortionWarp(CProject& project,
                                                                                         CError& errors)
    : CPlanarWarp(project, errors),
      m_distortion(CSmartPtr<CLens>(project.GetEffectiveLens()), kInitialSize, kInitialSize)
{
}

CSmartPtr<IWarp> CRectilinearToRectilinearWithDistortionWarp::Clone() const
{
    return MakeCounted<CRectilinearToRectilinearWithDistortionWarp>(*this);
}

bool CRectilinearToRectilinearWithDistortionWarp::SetSourceSize(int32_t width, int32_t height)
{
    const bool changed = CPlanarWarp::SetSourceSize(width, height);
    // The distortion holds its own size, so it is updated even when the base reports no change.
    m_distortion.SetSize(width, height);
    return changed;
}

void CRectilinearToRectilinearWithDistortionWarp::WarpPointList(const CPixelCloud& source, CPixelCloud& destination)
{
    RefreshTransform();
    destination.AssignPoints(source);
    const CRawDistortionProj& distortion = m_distortion.GetDistortionProjection();
    const CDoublePoint centre = m_distortion.GetOpticalCentre();
    for (CPixelCloudPoint& point : destination.GetPoints()) {
        // The shift must precede ApplyDirect, which measures the radius from the origin. With
        // centre (100, 50), the point (103, 54) becomes (3, 4) at radius 5; a table value of 6
        // scales it by 1.2 to (3.6, 4.8).
        point.position = point.position - centre;
        if (distortion.HasTables()) distortion.ApplyDirect(point.position);
    }
}

bool CRectilinearToRectilinearWithDistortionWarp::FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job)
{
    return WarpInternal::FillWarpedTiles(job, [this](const CDoublePoint& output, CDoublePoint& source) {
        return CRectilinearToRectilinearWithDistortionWarp::MapInverseRaw(output, source);
    });
}

} // namespace Vantor
