// The bicubic sampler of a view: 8.8 fixed-point position, the 4 x 4 block read straight from tile
// memory when it lies in one tile, gathered otherwise, and folded onto two taps per axis at the
// level's edges.
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include "engine/imagestore/MultiResolutionBitmap.h"

#include <cmath>
#include <cstring>

namespace Vantor {

namespace {

// Positions at or beyond this many pixels lie outside every level; the limit keeps x * 256 inside
// 32 bits, so a huge or non-finite coordinate is never converted to an integer.
constexpr double kCoordinateLimit = 8388608.0;

bool ToFixedPoint(double v, int32_t& fixed)
{
    if (!(std::fabs(v) < kCoordinateLimit)) return false; // NaN fails too
    fixed = int32_t(v * 256.0);
    return true;
}

void SetVoidWorkingPixel(float* output, PixelKind workingKind)
{
    if (workingKind == kPixelGreyFloat8 || workingKind == kPixelGreyFloat16) {
        output[0] = 1;
        output[1] = 0;
    } else {
        output[0] = output[1] = output[2] = 1;
        output[3] = 0;
    }
}

} // namespace

void CMultiResolutionBitmapView::SampleBicubic(double x, double y, float* output)
{
    int32_t fx, fy;
    const uint8_t* centre = nullptr;
    if (ToFixedPoint(x, fx) && ToFixedPoint(y, fy)) centre = GetPixelAddressFast(CIntPoint(fx >> 8, fy >> 8));
    if (!centre) {
        SetVoidWorkingPixel(output, m_workingKind);
        return;
    }
    m_toWorking(centre, output);
    if (IsVoidPixel(centre, m_kind)) return;

    const int32_t ix = fx >> 8, iy = fy >> 8, px = fx & 255, py = fy & 255;
    const int32_t width = m_level.width, height = m_level.height;
    if (fx > 255 && fy > 255 && ix < width - 2 && iy < height - 2) {
        const int32_t tw = m_level.tileWidth, th = m_level.tileHeight;
        const CIntPoint cell = m_level.GetPositionInTile(CIntPoint(ix, iy));
        const int32_t cx = cell.x, cy = cell.y;
        if (cx >= 1 && cx <= tw - 3 && cy >= 1 && cy <= th - 3) {
            // The head node holds the centre: GetPixelAddressFast made it the most recent.
            const ptrdiff_t stride = ptrdiff_t(tw) * m_bytesPerPixel;
            m_bicubic(px, py, output, centre - stride - m_bytesPerPixel, stride);
            return;
        }
        uint8_t block[16 * 8];
        const ptrdiff_t stride = 4 * m_bytesPerPixel;
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 4; ++i) {
                uint8_t* target = block + j * stride + i * m_bytesPerPixel;
                const uint8_t* source = GetPixelAddressFast(CIntPoint(ix - 1 + i, iy - 1 + j));
                if (source) std::memcpy(target, source, size_t(m_bytesPerPixel));
                else SetVoidPixel(target, m_kind);
            }
        m_bicubic(px, py, output, block, stride);
        return;
    }

    // Edge: two taps per axis; void neighbours count as the centre.
    const bool grey = m_workingKind == kPixelGreyFloat8 || m_workingKind == kPixelGreyFloat16;
    float centreWorking[4] = {};
    std::memcpy(centreWorking, output, (grey ? 2 : 4) * sizeof(float)); // the output holds 2 or 4 floats
    const auto neighbour = [&](int32_t nx, int32_t ny, float* out) {
        const uint8_t* p = GetPixelAddressFast(CIntPoint(nx, ny));
        if (!p || IsVoidPixel(p, m_kind)) {
            std::memcpy(out, centreWorking, sizeof centreWorking);
            return false;
        }
        m_toWorking(p, out);
        return true;
    };
    const float wx = GetBicubicNearWeight(px), wy = GetBicubicNearWeight(py);
    float right[4], below[4], belowRight[4];
    if (ix < width - 1 && iy < height - 1) {
        neighbour(ix + 1, iy, right);
        neighbour(ix, iy + 1, below);
        neighbour(ix + 1, iy + 1, belowRight);
        float top[4], bottom[4];
        LerpColourChannels(m_workingKind, wx, top, centreWorking, right);
        LerpColourChannels(m_workingKind, wx, bottom, below, belowRight);
        LerpColourChannels(m_workingKind, wy, output, top, bottom);
    } else if (ix < width - 1) {
        if (neighbour(ix + 1, iy, right)) LerpColourChannels(m_workingKind, wx, output, centreWorking, right);
    } else if (iy < height - 1) {
        if (neighbour(ix, iy + 1, below)) LerpColourChannels(m_workingKind, wy, output, centreWorking, below);
    }
}

} // namespace Vantor
