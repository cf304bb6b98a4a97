// The cylindrical source image of a movie: the equirectangular panorama resampled to the movie's
// source width and height, its rows spread so that equal steps of the output are equal steps on a
// cylinder around the viewer (the tangent of the vertical angle), centred between the vertical
// limits as the vertical view mode says.
#pragma once

#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CError;
class CMultiResolutionBitmap;
class CQuickTimeVROptions;
class IProgressNotifier;

// The panorama row (level 0, counted from the bottom) of each output row 0 to source height - 1;
// empty when the options give no rows (no pan angle, no source width or height, an empty vertical
// range or a panorama without rows).
std::vector<double> ComputeQuickTimeSourceRows(const CQuickTimeVROptions& options, int32_t panoramaHeight);

// The source image (source width x source height, the panorama's pixel kind, level 0 only); null,
// with the reason in the report, when it cannot be made.
CSmartPtr<CMultiResolutionBitmap> RenderQuickTimeVRSourceImages(const CQuickTimeVROptions& options,
                                                                CMultiResolutionBitmap& panorama, CError& errors,
                                                                IProgressNotifier* progress);

} // namespace Vantor
