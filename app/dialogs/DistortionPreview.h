// The distortion preview's picture: a photograph reduced for the preview, corrected by a lens's
// radial distortion (K1, K2, K3 about its misaligned optical centre) and, for a fisheye, laid flat
// on the rectilinear plane. Plain functions on tiled bitmaps, used by CDistortionSliderView.
//
// Sizes: the source is reduced to at most kPreviewSourceLimit pixels on its longer side, never
// enlarged; the preview bitmap is that source scaled to kPreviewSide on its longer side, plus 10
// per cent. Coordinates of the mapping are picture coordinates (y downward, pixel (i, j) at (i, j)).
//
// A preview pixel that maps outside the source, and every pixel when the fisheye's flat extent
// cannot be worked out (zero, negative or not finite: a lens of 180 degrees or more), gets the
// background colour.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/RawDistortionProj.h"
#include "engine/project/warps/RawRectilinearProj.h"

#include <QColor>

#include <cstdint>

namespace Vantor {
class CMultiResolutionBitmap;
}

inline constexpr int32_t kPreviewSide = 425;
inline constexpr int32_t kPreviewSourceLimit = 900;
inline constexpr double kPreviewMargin = 1.1;

// The reduced source's size for a photograph of this size (integer arithmetic).
Vantor::CIntPoint GetPreviewSourceSize(Vantor::CIntPoint photograph);
// The preview bitmap's size for a reduced source of this size.
Vantor::CIntPoint GetPreviewBitmapSize(Vantor::CIntPoint source);

// What the preview needs of the lens: its type, coefficients, misalignment (percent) and focal
// length in pixels for the reduced source's longer side.
struct SPreviewLens {
    Vantor::ELensType type = Vantor::ELensType::Rectilinear;
    Vantor::CLensDistortion distortion;
    int32_t horizontal = 0;
    int32_t vertical = 0;
    double focalLength = 0;
};

// The mapping from preview pixels back into the source, worked out once per rendering.
class CDistortionPreviewMap {
public:
    // The distortion projection is brought to the lens's coefficients and the source size (it
    // keeps its tables between renderings).
    CDistortionPreviewMap(const SPreviewLens& lens, Vantor::CIntPoint source, Vantor::CIntPoint preview,
                          Vantor::CRawDistortionProj& distortion);

    // False when nothing can be shown (a degenerate fisheye).
    bool IsUsable() const { return m_usable; }
    Vantor::CDoublePoint GetOpticalCentre() const { return m_centre; }
    // The source point of the preview point; false when the lens cannot map it.
    bool MapToSource(double x, double y, Vantor::CDoublePoint& source) const;

private:
    bool ToFlat(Vantor::CDoublePoint& point) const; // source, relative to the centre -> flat plane

    bool m_fisheye;
    bool m_usable = true;
    Vantor::CDoublePoint m_centre;
    Vantor::CDoublePoint m_origin;
    double m_scale = 1;
    Vantor::CRawDistortionProj& m_distortion;
    Vantor::CRawAzimuthalProj m_azimuthal;
    Vantor::CRawRectilinearProj m_rectilinear;
};

// Fills the preview (same pixel kind as the source) from the source through the lens: bicubic
// samples or the pixel under each point. False when the bitmaps cannot be read or written.
bool RenderDistortionPreview(Vantor::CMultiResolutionBitmap& source, Vantor::CMultiResolutionBitmap& preview,
                             const SPreviewLens& lens, Vantor::CRawDistortionProj& distortion, bool bicubic,
                             QColor background);
