/*
 * Keeps an affine map in step with the corners of an image position. A new position, source size
 * or scale merely sets the dirty mark; FitTransform does the work and clears it. Registration as a
 * handler follows the held position through copying, replacement and destruction.
 */
#include "engine/project/warps/PlanarWarp.h"

#include "engine/foundation/Error.h"
#include "engine/project/ImagePosition.h"

namespace Vantor {

CPlanarWarp::CPlanarWarp(CProject& project, CError& errors) : CWarp(project, errors) {}

// The position the original listens to is alive (it detaches on code 9), so the copy can listen too.
CPlanarWarp::CPlanarWarp(const CPlanarWarp& other)
    : CWarp(other), ILensNotificationHandler(other), m_affine(other.m_affine),
      m_transformDirty(other.m_transformDirty)
{
    if (CImagePosition* position = GetImagePosition()) position->AddHandler(this);
}

CPlanarWarp::~CPlanarWarp()
{
    if (CImagePosition* position = GetImagePosition()) position->RemoveHandler(this);
}

bool CPlanarWarp::SetImagePosition(CImagePosition* position)
{
    CImagePosition* previous = GetImagePosition();
    // A refusal by the base returns before the handlers are touched, so the old registration
    // stays.
    if (!CWarp::SetImagePosition(position)) return false;
    // Removing before adding leaves the warp registered when the same position is set again.
    if (previous) previous->RemoveHandler(this);
    if (position) position->AddHandler(this);
    m_transformDirty = true;
    return true;
}

bool CPlanarWarp::SetSourceSize(int32_t width, int32_t height)
{
    const bool changed = CWarp::SetSourceSize(width, height);
    m_transformDirty = true;
    return changed;
}

void CPlanarWarp::OnScaleSet(bool scaleChanged, bool /*lensWidthChanged*/)
{
    if (scaleChanged) m_transformDirty = true;
}

void CPlanarWarp::OnLensChanged(ELensNotification code)
{
    switch (code) {
    case ELensNotification::Centre: m_transformDirty = true; break;
    // Detaching through the setter also marks the map dirty and calls RemoveHandler from within
    // the notification.
    case ELensNotification::PositionGone: SetImagePosition(nullptr); break;
    default: break;
    }
}

CDoubleRect CPlanarWarp::GetOutputBounds()
{
    RefreshTransform();
    const CImagePosition* position = GetImagePosition();
    return position ? position->GetCorners().GetBoundingBox() : CDoubleRect{};
}

void CPlanarWarp::FitTransform(double width, double height)
{
    const CImagePosition* position = GetImagePosition();
    if (!position) return;
    const CQuadrilateral& corners = position->GetCorners();
    m_affine.FitAffine(GetErrors(), {0, 0}, {width, 0}, {width, height}, corners.topLeft, corners.topRight,
                       corners.bottomRight);
    // Cleared whatever the outcome of the fit, so a failed one is not repeated until another
    // change sets the mark.
    m_transformDirty = false;
}

} // namespace Vantor
