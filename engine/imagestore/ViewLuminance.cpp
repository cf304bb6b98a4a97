// Luminance of working pixels and of a view at a fractional position.
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/WorkingPixelLuminance.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

float ColourLuminance(const float* bgra)
{
    return float(double(0.299f) * bgra[2] + double(0.587f) * bgra[1] + double(0.114f) * bgra[0]);
}

// Clamped, rounded half up; a NaN counts as the lower end.
int32_t ToScale(double value, double top)
{
    if (!(value > 0)) return 0;
    return int32_t(std::min(value, top) + 0.5);
}

} // namespace

int32_t GetWorkingPixelLuminance16(const float* pixel, PixelKind workingKind)
{
    switch (workingKind) {
    case kPixelGreyFloat8: return ToScale(std::min(double(pixel[0]), 255.0) * 257.0, 65535.0);
    case kPixelRGBAFloat8: return ToScale(std::min(double(ColourLuminance(pixel)), 255.0) * 257.0, 65535.0);
    case kPixelGreyFloat16: return ToScale(pixel[0], 65535.0);
    case kPixelRGBAFloat16: return ToScale(ColourLuminance(pixel), 65535.0);
    default: return -1;
    }
}

int32_t CMultiResolutionBitmapView::GetLuminanceAt(const CDoublePoint& point)
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return -1;
    const uint8_t* pixel = GetPixelAddressFast(CIntPoint(point));
    if (!pixel || IsVoidPixel(pixel, m_kind)) return -1;
    // A coordinate between -1 and 0 names pixel 0 by truncation; the sampler would floor it to the
    // pixel before, outside the level, so it samples pixel 0's edge instead.
    float sample[4];
    SampleBicubic(std::max(point.x, 0.0), std::max(point.y, 0.0), sample);
    return GetWorkingPixelLuminance16(sample, m_workingKind);
}

} // namespace Vantor
