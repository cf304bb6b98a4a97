/*
 * Converts single pixels between stored kinds (8 or 16 bits a channel, alpha last) and float
 * working kinds, and defines void pixels and alpha blending. GetPixelConverter picks a function
 * from a table indexed by source and target kind; the caller then runs it on its own memory, so no
 * state is shared. A stored kind reaches each stored kind directly but only its own working kind;
 * a working kind goes back to either depth with the same channels. An alpha of zero marks a void
 * pixel, which blending treats as an empty destination.
 */
#include "engine/imagestore/PixelKind.h"

#include <cstring>

namespace Vantor {

namespace {

// Nearest integer: add 0.5, truncate, clamp to 0..max. NaN gives 0.
template <uint32_t Max>
inline uint32_t Round(float x)
{
    const float v = x + 0.5f;
    // The negated test also catches NaN, and both limits are checked before the cast because
    // converting an out-of-range float to an integer is undefined. With Max 255, 0.4 gives 0,
    // 254.4 gives 254 and 254.5 gives 255.
    if (!(v >= 1.0f)) return 0;
    if (v >= static_cast<float>(Max)) return Max;
    return static_cast<uint32_t>(v);
}

constexpr float kOneOver257 = 1.0f / 257.0f;

// Grey from blue, green, red in 32-bit unsigned fixed point; the result keeps 16 fraction bits.
inline uint32_t GreySum8(const uint8_t* p)
{
    // The weights add up to 65536 * 257, so white gives 255 * 65536 * 257 + 32767 = 4294934527,
    // just inside 32 bits; larger weights could wrap. Equal channels of 128 give 128 after a shift
    // by 24 and 32896 = 128 * 257 after a shift by 16.
    return 9886695u * p[1] + 5035983u * p[2] + 1920074u * p[0] + 32767u;
}
inline uint32_t GreySum16(const uint16_t* p)
{
    // Here the weights add up to 65536, which gives the same largest sum as the 8-bit version, so
    // the same shifts apply.
    return 19595u * p[2] + 38470u * p[1] + 7471u * p[0] + 32767u;
}

template <size_t Bytes>
void Copy(const void* s, void* t) { std::memcpy(t, s, Bytes); }

// Stored to stored.
void G8toC8(const void* s, void* t)
{
    auto src = static_cast<const uint8_t*>(s);
    auto dst = static_cast<uint8_t*>(t);
    dst[0] = dst[1] = dst[2] = src[0];
    dst[3] = src[1];
}
void G8toG16(const void* s, void* t)
{
    auto src = static_cast<const uint8_t*>(s);
    auto dst = static_cast<uint16_t*>(t);
    // Multiplying by 257 repeats the byte in both halves, so 0 stays 0, 255 becomes 65535, and a
    // later shift by 8 restores the byte exactly.
    dst[0] = uint16_t(src[0] * 257u);
    dst[1] = uint16_t(src[1] * 257u);
}
void G8toC16(const void* s, void* t)
{
    auto src = static_cast<const uint8_t*>(s);
    auto dst = static_cast<uint16_t*>(t);
    dst[0] = dst[1] = dst[2] = uint16_t(src[0] * 257u);
    dst[3] = uint16_t(src[1] * 257u);
}
void C8toG8(const void* s, void* t)
{
    auto src = static_cast<const uint8_t*>(s);
    auto dst = static_cast<uint8_t*>(t);
    dst[0] = uint8_t(GreySum8(src) >> 24);
    dst[1] = src[3];
}
void C8toG16(const void* s, void* t)
{
    auto src = static_cast<const uint8_t*>(s);
    auto dst = static_cast<uint16_t*>(t);
    // Taking 16 bits straight from the sum keeps precision that widening an 8-bit grey would lose:
    // pure green 255 gives 38469 here, against 150 * 257 = 38550.
    dst[0] = uint16_t(GreySum8(src) >> 16);
    dst[1] = uint16_t(src[3] * 257u);
}
void C8toC16(const void* s, void* t)
{
    auto src = static_cast<const uint8_t*>(s);
    auto dst = static_cast<uint16_t*>(t);
    for (int i = 0; i < 4; ++i) dst[i] = uint16_t(src[i] * 257u);
}
void G16toG8(const void* s, void* t)
{
    auto src = static_cast<const uint16_t*>(s);
    auto dst = static_cast<uint8_t*>(t);
    // The shift truncates, whereas the way back from the working kind rounds: 255 becomes 0 here
    // but 1 there.
    dst[0] = uint8_t(src[0] >> 8);
    dst[1] = uint8_t(src[1] >> 8);
}
void G16toC8(const void* s, void* t)
{
    auto src = static_cast<const uint16_t*>(s);
    auto dst = static_cast<uint8_t*>(t);
    dst[0] = dst[1] = dst[2] = uint8_t(src[0] >> 8);
    dst[3] = uint8_t(src[1] >> 8);
}
void G16toC16(const void* s, void* t)
{
    auto src = static_cast<const uint16_t*>(s);
    auto dst = static_cast<uint16_t*>(t);
    dst[0] = dst[1] = dst[2] = src[0];
    dst[3] = src[1];
}
void C16toG8(const void* s, void* t)
{
    auto src = static_cast<const uint16_t*>(s);
    auto dst = static_cast<uint8_t*>(t);
    dst[0] = uint8_t(GreySum16(src) >> 24);
    dst[1] = uint8_t(src[3] >> 8);
}
void C16toC8(const void* s, void* t)
{
    auto src = static_cast<const uint16_t*>(s);
    auto dst = static_cast<uint8_t*>(t);
    for (int i = 0; i < 4; ++i) dst[i] = uint8_t(src[i] >> 8);
}
void C16toG16(const void* s, void* t)
{
    auto src = static_cast<const uint16_t*>(s);
    auto dst = static_cast<uint16_t*>(t);
    dst[0] = uint16_t(GreySum16(src) >> 16);
    dst[1] = src[3];
}

// Stored to its working kind: each channel as a float.
template <class T, int Channels>
void ToFloat(const void* s, void* t)
{
    auto src = static_cast<const T*>(s);
    auto dst = static_cast<float*>(t);
    // Values are not normalised: 255 becomes 255.0 and 65535 becomes 65535.0, so a working pixel
    // keeps the range of its stored kind.
    for (int i = 0; i < Channels; ++i) dst[i] = static_cast<float>(src[i]);
}

// Working kind to stored: each channel scaled, then rounded and clamped.
template <class T, int Channels, uint32_t Max, int Scale>
void FromFloat(const void* s, void* t)
{
    auto src = static_cast<const float*>(s);
    auto dst = static_cast<T*>(t);
    for (int i = 0; i < Channels; ++i) {
        // Scale bridges the two ranges: 257 widens 8-bit values, -257 selects the division by 257,
        // and 1 changes nothing. Scaling before rounding keeps fractions: 100.5 becomes 25829 in
        // 16 bits, not 101 * 257.
        float x = src[i];
        if constexpr (Scale == 257) x *= 257.0f;
        else if constexpr (Scale == -257) x *= kOneOver257;
        dst[i] = static_cast<T>(Round<Max>(x));
    }
}

// Rows: source kind 1..8; columns: target kind 1..8.
constexpr PixelConverter kTable[8][8] = {
    /* 1 */ {Copy<2>, G8toC8, G8toG16, G8toC16, ToFloat<uint8_t, 2>, nullptr, nullptr, nullptr},
    /* 2 */ {C8toG8, Copy<4>, C8toG16, C8toC16, nullptr, ToFloat<uint8_t, 4>, nullptr, nullptr},
    /* 3 */ {G16toG8, G16toC8, Copy<4>, G16toC16, nullptr, nullptr, ToFloat<uint16_t, 2>, nullptr},
    /* 4 */ {C16toG8, C16toC8, C16toG16, Copy<8>, nullptr, nullptr, nullptr, ToFloat<uint16_t, 4>},
    /* 5 */ {FromFloat<uint8_t, 2, 255, 1>, nullptr, FromFloat<uint16_t, 2, 65535, 257>, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 6 */ {nullptr, FromFloat<uint8_t, 4, 255, 1>, nullptr, FromFloat<uint16_t, 4, 65535, 257>, nullptr, nullptr, nullptr, nullptr},
    /* 7 */ {FromFloat<uint8_t, 2, 255, -257>, nullptr, FromFloat<uint16_t, 2, 65535, 1>, nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 8 */ {nullptr, FromFloat<uint8_t, 4, 255, -257>, nullptr, FromFloat<uint16_t, 4, 65535, 1>, nullptr, nullptr, nullptr, nullptr},
};

// Alpha over, for Channels colour channels followed by alpha, with full-scale One (255 or 65535)
// and Shift bits of blend precision (8 or 16).
template <class T, int Channels, uint32_t One, int Shift>
void BlendOver(T* dst, T* src)
{
    // The result is opaque whenever the source contributes. Over a pixel that is not void, a
    // source alpha of 0 or 1 leaves the destination untouched, its alpha included.
    const uint32_t a = src[Channels];
    if (a == One) {
        std::memcpy(dst, src, sizeof(T) * (Channels + 1));
    } else if (dst[Channels] != 0) {
        if (a > 1) {
            // The weights add up to One + 1, which must equal 1 << Shift, so blending equal
            // colours changes nothing. In 8 bits with alpha 128, 200 under 100 gives (128 * 200 +
            // 128 * 100) >> 8 = 150.
            for (int i = 0; i < Channels; ++i)
                dst[i] = static_cast<T>(((One + 1 - a) * uint64_t(dst[i]) + a * uint64_t(src[i])) >> Shift);
            dst[Channels] = static_cast<T>(One);
        }
    } else if (a != 0) {
        // This writes to the caller's source pixel, so the source must be writable and may come
        // back opaque.
        src[Channels] = static_cast<T>(One);
        std::memcpy(dst, src, sizeof(T) * (Channels + 1));
    }
}

} // namespace

bool IsGrayPixelKind(PixelKind kind) { return kind == kPixelGrey8 || kind == kPixelGrey16; }

// Relies on each working kind being numbered four above its stored kind, as in the table: 3 gives
// 7. Other values pass through, so applying it twice is harmless.
PixelKind GetFloatPixelKind(PixelKind kind) { return kind >= 1 && kind <= 4 ? kind + 4 : kind; }

uint8_t GetBytesPerPixel(PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return 2;
    case kPixelRGBA8: case kPixelGrey16: return 4;
    case kPixelRGBA16: return 8;
    // Working kinds give 0 too, so this cannot size a float buffer.
    default: return 0;
    }
}

void SetVoidPixel(void* pixel, PixelKind kind)
{
    static constexpr uint8_t kVoid[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    auto p = static_cast<uint8_t*>(pixel);
    switch (kind) {
    case kPixelGrey8: p[0] = 0xFF; p[1] = 0; break;
    case kPixelRGBA8: p[0] = p[1] = p[2] = 0xFF; p[3] = 0; break;
    // The last four bytes of kVoid are one white 16-bit channel followed by a zero alpha.
    case kPixelGrey16: std::memcpy(p, kVoid + 4, 4); break;
    case kPixelRGBA16: std::memcpy(p, kVoid, 8); break;
    default: break;
    }
}

bool IsVoidPixel(const void* pixel, PixelKind kind)
{
    auto p = static_cast<const uint8_t*>(pixel);
    switch (kind) {
    case kPixelGrey8: return p[1] == 0;
    case kPixelRGBA8: return p[3] == 0;
    // Testing both alpha bytes avoids an aligned 16-bit read and works in either byte order; an
    // alpha of 256 has one zero byte and is not void.
    case kPixelGrey16: return p[2] == 0 && p[3] == 0;
    case kPixelRGBA16: return p[6] == 0 && p[7] == 0;
    default: return false;
    }
}

PixelConverter GetPixelConverter(PixelKind source, PixelKind target)
{
    // Null also comes back for valid kinds without a direct path, so callers must test it. Colour
    // 2 to grey working kind 5, for example, needs two steps, 2 to 1 and 1 to 5.
    if (source < 1 || source > 8 || target < 1 || target > 8) return nullptr;
    return kTable[source - 1][target - 1];
}

void BlendOverRGBA8(uint8_t* destination, uint8_t* source) { BlendOver<uint8_t, 3, 255, 8>(destination, source); }
void BlendOverRGBA16(uint16_t* destination, uint16_t* source) { BlendOver<uint16_t, 3, 65535, 16>(destination, source); }
void BlendOverGrey8(uint8_t* destination, uint8_t* source) { BlendOver<uint8_t, 1, 255, 8>(destination, source); }
void BlendOverGrey16(uint16_t* destination, uint16_t* source) { BlendOver<uint16_t, 1, 65535, 16>(destination, source); }

} // namespace Vantor
