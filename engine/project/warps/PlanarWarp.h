// CPlanarWarp: the shared part of the warps into the plane of a mosaic. An affine map takes the
// warp's own source frame onto the image position's quadrilateral: three of its corners (top-left,
// top-right, bottom-right) fix the map, the bottom-left one takes no part.
//
// The warp listens to its image position: a moved placement (code 7, which the mosaic sends after
// changing the corners in place) marks the map for refitting, and a position that goes away
// (code 9) is detached. Copies listen to the same position. The refit happens lazily, in
// RefreshTransform; a failed fit leaves its messages in the warp's report and keeps the map held.
// Without a position nothing is fitted and the bounds are empty.
#pragma once

#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/project/lens/LensNotification.h"
#include "engine/project/warps/Warp.h"

namespace Vantor {

class CPlanarWarp : public CWarp, public ILensNotificationHandler {
public:
    CPlanarWarp(CProject& project, CError& errors);
    CPlanarWarp(const CPlanarWarp& other);
    ~CPlanarWarp() override;

    bool SetImagePosition(CImagePosition* position) override;
    bool SetSourceSize(int32_t width, int32_t height) override;
    // From the quadrilateral: left from the left corners, right from the right ones, top and bottom
    // from all four.
    CDoubleRect GetOutputBounds() override;
    void OnLensChanged(ELensNotification code) override;

    const CLinearFunction& GetAffineMap() const { return m_affine; }
    bool IsTransformDirty() const { return m_transformDirty; }

protected:
    void OnScaleSet(bool scaleChanged, bool lensWidthChanged) override;
    // Fits the map taking (0, 0), (width, 0) and (width, height) onto the quadrilateral; clears the
    // dirty mark. Nothing without a position.
    void FitTransform(double width, double height);

    CLinearFunction m_affine;
    bool m_transformDirty = true;
};

} // namespace Vantor
