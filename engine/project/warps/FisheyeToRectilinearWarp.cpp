/*
 * Straightens a fisheye photograph onto a flat plane and places it with an affine map. Setters
 * only raise flags; RefreshTransform then does the work in two stages, first the lens values and
 * output rectangle, then the affine map fitted to that rectangle. Bounds and point lists refresh
 * by themselves, while the tile path uses the state as it stands.
 */
#include "engine/project/warps/FisheyeToRectilinearWarp.h"

#include "engine/imagestore/PixelCloud.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/WarpBitmapLoop.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

// The half-width and half-height of the output rectangle never pass this angle from the axis.
constexpr double kMaximumHalfAngle = 55;

double FocalOf(const CLens* lens)
{
    // Without a lens, 1.0 merely gives the raw projections a focal to start with; RefreshSize sets
    // the real one once there is a lens.
    return lens ? lens->GetFocalLengthInPixels() : 1.0;
}

} // namespace

CFisheyeToRectilinearWarp::CFisheyeToRectilinearWarp(CProject& project, CError& errors)
    : CPlanarWarp(project, errors), m_azimuthal(FocalOf(project.GetEffectiveLens()), 0.0, 0.0),
      m_rectilinear(FocalOf(project.GetEffectiveLens()), 0.0, 0.0)
{
}

CSmartPtr<IWarp> CFisheyeToRectilinearWarp::Clone() const
{
    return MakeCounted<CFisheyeToRectilinearWarp>(*this);
}

CLens* CFisheyeToRectilinearWarp::GetLens() const
{
    return GetProject().GetEffectiveLens();
}

bool CFisheyeToRectilinearWarp::SetSourceSize(int32_t width, int32_t height)
{
    const bool changed = CPlanarWarp::SetSourceSize(width, height);
    // Set even when the size is the same, so the next refresh reads the lens afresh.
    m_sizeDirty = true;
    return changed;
}

void CFisheyeToRectilinearWarp::OnScaleSet(bool scaleChanged, bool lensWidthChanged)
{
    CPlanarWarp::OnScaleSet(scaleChanged, lensWidthChanged);
    if (scaleChanged || lensWidthChanged) m_sizeDirty = true;
}

void CFisheyeToRectilinearWarp::RefreshSize()
{
    // Cleared before the lens check: without a lens the earlier values stay, and no new attempt is
    // made until a size or scale call raises the flag again.
    m_sizeDirty = false;
    CLens* lens = GetLens();
    if (!lens) return;
    const int32_t width = GetSourceWidth(), height = GetSourceHeight();
    const double focal = lens->GetFocalLengthInPixels();
    m_azimuthal.SetFocal(focal);
    m_rectilinear.SetFocal(focal);
    lens->SetUnchanged(false);
    m_distortion.SetDistortion(lens->GetDistortion(), width, height);
    lens->SetUnchanged(false);
    m_opticalCentre = lens->GetMisalignment().GetOpticalCentre(width, height);

    // The directions of the edges' midpoints, without the distortion step.
    CDoublePoint left{-m_opticalCentre.x, 0}, right{width - m_opticalCentre.x, 0};
    CDoublePoint top{0, -m_opticalCentre.y}, bottom{0, height - m_opticalCentre.y};
    m_azimuthal.Unproject(left);
    m_azimuthal.Unproject(right);
    m_azimuthal.Unproject(top);
    m_azimuthal.Unproject(bottom);
    // The smaller side wins, so the rectangle is symmetric about the axis even with an off-centre
    // optical centre. Half angles of 48 and 62 give 48; 62 and 70 give the cap of 55, which keeps
    // the plane's size from growing without limit towards 90 degrees.
    const double g = std::min({std::fabs(left.x), std::fabs(right.x), kMaximumHalfAngle});
    const double m = std::min({std::fabs(top.y), std::fabs(bottom.y), kMaximumHalfAngle});

    // At most 55 degrees from the axis, these directions always have a place on the plane, so the
    // results of Project need no check. With focal 500 and g = 45, east.x is 500 and the rectangle
    // 1000 wide.
    CDoublePoint west{-g, 0}, east{g, 0}, north{0, m}, south{0, -m};
    m_rectilinear.CRawRectilinearProj::Project(west);
    m_rectilinear.CRawRectilinearProj::Project(east);
    m_rectilinear.CRawRectilinearProj::Project(north);
    m_rectilinear.CRawRectilinearProj::Project(south);
    m_outputRectangle = {0, 0, east.x - west.x, north.y - south.y};
    m_outputCentre = {m_outputRectangle.right / 2, m_outputRectangle.bottom / 2};
    m_transformDirty = true;
}

void CFisheyeToRectilinearWarp::RefreshTransform()
{
    // The size must come first: it changes the rectangle and raises m_transformDirty for the next
    // line.
    if (m_sizeDirty) RefreshSize();
    if (m_transformDirty) FitTransform(m_outputRectangle.right, m_outputRectangle.bottom);
}

CDoubleRect CFisheyeToRectilinearWarp::GetOutputBounds()
{
    RefreshTransform();
    if (!GetImagePosition()) return {};
    const double w = m_outputRectangle.right, h = m_outputRectangle.bottom;
    const CDoublePoint corners[4] = {m_affine.Map({0, 0}), m_affine.Map({w, 0}), m_affine.Map({0, h}),
                                     m_affine.Map({w, h})};
    // Starts as the first corner alone, then grows to take in the other mapped corners.
    CDoubleRect bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const CDoublePoint& corner : corners) bounds = bounds.Union({corner.x, corner.y, corner.x, corner.y});
    return bounds;
}

void CFisheyeToRectilinearWarp::WarpPointList(const CPixelCloud& source, CPixelCloud& destination)
{
    RefreshTransform();
    destination.AssignPoints(source);
    const std::span<CPixelCloudPoint> points = destination.GetPoints();
    size_t kept = 0;
    for (const CPixelCloudPoint& point : points) {
        CDoublePoint p = point.position - m_opticalCentre;
        if (!ToPinholePlane(p)) continue;
        // Closes gaps in place. The write index never passes the read index, so no unread point is
        // overwritten: if the second of three points fails, the third moves to slot 1 and the list
        // is cut to 2.
        points[kept] = point;
        points[kept].position = m_affine.Map(p);
        ++kept;
    }
    destination.Truncate(kept);
}

bool CFisheyeToRectilinearWarp::FillWarpedTiles(const WarpInternal::SWarpBitmapJob& job)
{
    return WarpInternal::FillWarpedTiles(job, [this](const CDoublePoint& output, CDoublePoint& source) {
        // Naming the class avoids a virtual call per point. Nothing is refreshed here, so
        // RefreshTransform must have run before.
        return CFisheyeToRectilinearWarp::MapInverseRaw(output, source);
    });
}

} // namespace Vantor
