/*
 * Blends a 4x4 block of pixels into one interpolated value per colour channel, with cubic weights
 * looked up by a fraction in 256ths of a pixel. GetBicubicKernel picks the kernel for a pixel
 * kind, and the kernels and weight getters read shared tables. InitBicubicTables must have run
 * first, as until then the weights are zero.
 */
#include "engine/imagestore/BicubicSampling.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Vantor {

namespace {

float g_weights[256][4];
float g_nearWeights[256];
std::once_flag g_tablesFilled;

template <typename Channel, int Channels, int Maximum>
void Kernel4x4(int32_t phaseX, int32_t phaseY, float* output, const uint8_t* block, ptrdiff_t stride)
{
    constexpr int kPixelChannels = Channels + 1;
    const float* wx = g_weights[phaseX & 255];
    const float* wy = g_weights[phaseY & 255];
    const Channel* centre = reinterpret_cast<const Channel*>(block + stride) + kPixelChannels;
    // Void pixels count as copies of the centre.
    const Channel* pixels[4][4];
    for (int j = 0; j < 4; ++j) {
        const Channel* row = reinterpret_cast<const Channel*>(block + j * stride);
        for (int i = 0; i < 4; ++i) {
            const Channel* p = row + i * kPixelChannels;
            // A 0 in the channel after the colours marks a void pixel. Using the centre, at row 1
            // and column 1, in its place keeps the weights' sum at 1.
            pixels[j][i] = p[Channels] == 0 ? centre : p;
        }
    }
    for (int c = 0; c < Channels; ++c) {
        float sum = 0;
        for (int j = 0; j < 4; ++j) {
            // Float sums depend on their order, so regrouping could change results.
            const float row = ((wx[0] * float(pixels[j][0][c]) + wx[1] * float(pixels[j][1][c])) +
                               wx[2] * float(pixels[j][2][c])) +
                              wx[3] * float(pixels[j][3][c]);
            sum = sum + wy[j] * row;
        }
        // The outer weights can be negative, so sums can overshoot: halfway, a row of 0, 255, 255,
        // 0 gives 1.1875 * 255, about 303.
        output[c] = std::clamp(sum, 0.0f, float(Maximum));
    }
}

void FillBicubicTables()
{
    for (int k = 0; k < 256; ++k) {
        const double t = k / 256.0, s = 1 + t, u = 1 - t;
        const float w0 = float(-0.75 * s * s * s + 3.75 * s * s - 6 * s + 3);
        const float w1 = float(1.25 * t * t * t - 2.25 * t * t + 1);
        const float w2 = float(1.25 * u * u * u - 2.25 * u * u + 1);
        // Taken as the remainder so that the four sum to 1. At k = 128 they are -0.09375, 0.59375,
        // 0.59375 and -0.09375.
        const float w3 = float(1.0 - double(w0) - double(w1) - double(w2));
        g_weights[k][0] = w0;
        g_weights[k][1] = w1;
        g_weights[k][2] = w2;
        g_weights[k][3] = w3;
        g_nearWeights[k] = w0 + w1;
    }
}

} // namespace

void InitBicubicTables()
{
    std::call_once(g_tablesFilled, FillBicubicTables);
}

const float* GetBicubicWeights(int32_t phase)
{
    // The mask wraps the phase: 256 gives entry 0 and -1 gives entry 255.
    return g_weights[phase & 255];
}

float GetBicubicNearWeight(int32_t phase)
{
    return g_nearWeights[phase & 255];
}

BicubicKernel GetBicubicKernel(PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return Kernel4x4<uint8_t, 1, 255>;
    case kPixelRGBA8: return Kernel4x4<uint8_t, 3, 255>;
    case kPixelGrey16: return Kernel4x4<uint16_t, 1, 65535>;
    case kPixelRGBA16: return Kernel4x4<uint16_t, 3, 65535>;
    // Callers must be ready for null with other kinds.
    default: return nullptr;
    }
}

void CopyPixel(void* destination, PixelKind kind, const void* source)
{
    std::memcpy(destination, source, GetBytesPerPixel(kind));
}

void LerpColourChannels(PixelKind workingKind, float t, float* destination, const float* a, const float* b)
{
    const int channels = workingKind == kPixelGreyFloat8 || workingKind == kPixelGreyFloat16 ? 1 : 3;
    // t weighs a, not b, so 1 gives a. A fourth channel is left untouched.
    for (int c = 0; c < channels; ++c) destination[c] = t * a[c] + (1 - t) * b[c];
}

} // namespace Vantor
