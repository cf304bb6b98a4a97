#include "engine/bitmapio/quicktime/QuickTimeSourceImage.h"

#include "engine/bitmapio/QuickTimeVROptions.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <cmath>

namespace Vantor {

namespace {

constexpr double kDegreesToRadians = 0.01745329252;
constexpr double kRadiansToDegrees = 57.29577951289617;
// No source image: the pan angle or the vertical range is empty.
constexpr int32_t kMessageNoSourceRows = 10983;

} // namespace

std::vector<double> ComputeQuickTimeSourceRows(const CQuickTimeVROptions& options, int32_t panoramaHeight)
{
    const double lo = options.scaledTilt.lower;
    const double hi = options.scaledTilt.upper;
    const double f = options.movieTilt.upper;
    const int32_t mode = options.verticalViewMode;
    const int32_t width = options.sourceWidth;
    const int32_t height = options.sourceHeight;
    if (options.panAngle == 0 || width <= 0 || height <= 0 || panoramaHeight <= 0 || !(hi > lo)) return {};

    const double centre = (mode == 2 || (mode == 1 && hi > 0 && lo < 0)) ? 0.0 : (hi + lo) / 2;
    const double p = width / options.panAngle;
    const double top = std::tan(-f * kDegreesToRadians) * kRadiansToDegrees * p;
    const double q = panoramaHeight / (hi - lo);
    const double m = panoramaHeight - 1;
    std::vector<double> rows(static_cast<size_t>(height));
    for (int32_t r = 0; r < height; ++r) {
        const double a = std::atan((r + top) * kDegreesToRadians / p) * kRadiansToDegrees + centre;
        double y = (a - lo) * q;
        if (y >= -0.5 && y < 0) y = 0;
        else if (y > m && y <= m + 0.5) y = m;
        rows[size_t(r)] = y;
    }
    return rows;
}

CSmartPtr<CMultiResolutionBitmap> RenderQuickTimeVRSourceImages(const CQuickTimeVROptions& options,
                                                                CMultiResolutionBitmap& panorama, CError& errors,
                                                                IProgressNotifier* progress)
{
    const std::vector<double> rows = ComputeQuickTimeSourceRows(options, panorama.GetHeight());
    if (rows.empty()) {
        errors.AddError(kMessageNoSourceRows);
        return nullptr;
    }
    return panorama.Resample({options.sourceWidth, options.sourceHeight}, {}, rows,
                             CMultiResolutionBitmap::kLevel0Only, errors, progress);
}

} // namespace Vantor
