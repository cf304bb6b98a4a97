// Colour profiles and transforms over Little CMS 2, in the shape the engine's display colour
// transforms expect: open a profile from a file or from memory, read one raw element of it, make a
// transform from a source profile to a destination profile, translate pixel rows.
//
// Both classes own their Little CMS object and release it when they end (move-only). Failures give
// an empty object, 0 bytes or false; nothing is reported. A transform may be used from several
// threads at once; a profile belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Platform {

// The element's signature as a number: 'desc' is MakeSignature("desc").
constexpr uint32_t MakeSignature(const char (&four)[5])
{
    return uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 | uint32_t(uint8_t(four[2])) << 8 |
           uint32_t(uint8_t(four[3]));
}

class CIccProfile {
public:
    CIccProfile() = default;

    // Empty when the file cannot be read or is not an ICC profile.
    static CIccProfile OpenFile(const std::string& path);
    // The bytes are copied; empty when they are not an ICC profile.
    static CIccProfile OpenMemory(std::span<const uint8_t> bytes);
    // The standard sRGB profile.
    static CIccProfile OpenSRGB();

    explicit operator bool() const { return m_profile != nullptr; }
    // True when a profile was held and closed cleanly.
    bool Close();

    // Copies the raw bytes of one element (big-endian, as stored in the profile) into the buffer,
    // at most its size (a longer element is cut); the number copied, 0 when there is no such element.
    size_t ReadElement(uint32_t signature, std::span<uint8_t> buffer) const;

    void* GetNative() const { return m_profile.get(); }

private:
    struct SCloser {
        void operator()(void* profile) const;
    };
    std::unique_ptr<void, SCloser> m_profile;
};

// Pixel layouts a transform takes in. Output is always 8-bit blue, green, red, x.
enum class EColorPixelFormat {
    Gray8,  // one byte a pixel
    Bgrx8,  // blue, green, red, x; x (alpha) is copied to the output's fourth byte
    Gray16, // one 16-bit word a pixel
    Bgr16,  // blue, green, red as 16-bit words
};

class CIccTransform {
public:
    CIccTransform() = default;

    // Perceptual transform from source to destination for grey input (Gray8, Gray16) or colour
    // input (Bgrx8, Bgr16). Empty when the profiles cannot be joined (e.g. a grey source for colour
    // input). The profiles may be closed once the transform is made.
    static CIccTransform Create(const CIccProfile& source, const CIccProfile& destination, bool grey);

    explicit operator bool() const { return m_eightBit != nullptr; }
    bool IsGrey() const { return m_grey; }

    // Translates width x height pixels of the given layout (rows inputRowBytes apart) into 8-bit
    // blue, green, red, x pixels (rows outputRowBytes apart; 0 = 4 x width). The fourth output byte
    // is only written for Bgrx8 input. False, with nothing written, when the layout does not suit
    // the transform (grey layout on a colour transform or the other way round), a size is 0 or a
    // row length is too short.
    bool Translate(EColorPixelFormat format, const void* input, uint32_t width, uint32_t height,
                   size_t inputRowBytes, uint8_t* output, size_t outputRowBytes) const;

private:
    struct SDeleter {
        void operator()(void* transform) const;
    };
    // One transform per input depth: whether an image is drawn from 8-bit or 16-bit pixels is
    // known only when it is drawn.
    std::unique_ptr<void, SDeleter> m_eightBit;
    std::unique_ptr<void, SDeleter> m_sixteenBit;
    bool m_grey = false;
};

} // namespace Platform
