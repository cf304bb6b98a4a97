// Compression of the panorama's tiles: Photo JPEG (libjpeg-turbo), Cinepak and Sorenson Video 1
// (libavcodec). Every tile is compressed on its own, as a key frame. An encoder is made for one
// tile size, and making it is where a size the codec cannot take is refused, before any file is
// written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Qtvr {

enum class ECodec { kSorenson, kCinepak, kJpeg };

// The export's compressor parameter: 1 Cinepak, 2 JPEG, anything else Sorenson Video.
ECodec CodecFromParameter(int parameter);
// The export's quality parameter as a level 1 (minimum) to 6 (lossless); values outside 1..6 are
// 4 (high).
int QualityLevel(int parameter);
// The level as a movie's codec quality (0, 0x100, 0x200, 0x300, 0x3FF, 0x400).
uint32_t CodecQuality(int level);

class CTileEncoder {
public:
    // An encoder for tiles of width x height pixels at the quality level into encoder: 0, or
    // kCodecError when the codec refuses the size (Sorenson Video over 4095 pixels a side or 1 to 3
    // past a multiple of 64, JPEG over 65500) or cannot be had.
    static int Make(ECodec codec, int level, uint32_t width, uint32_t height, std::unique_ptr<CTileEncoder>& encoder);

    virtual ~CTileEncoder() = default;
    // Compresses one tile (RGB, 3 bytes a pixel, rows without padding) into frame: 0 or a writer
    // result.
    virtual int Encode(std::span<const uint8_t> rgb, std::vector<uint8_t>& frame) = 0;

    uint32_t Format() const { return m_format; }
    std::string_view CompressorName() const { return m_name; }

protected:
    CTileEncoder(uint32_t format, std::string_view name, uint32_t width, uint32_t height)
        : m_format(format), m_name(name), m_width(width), m_height(height) {}

    uint32_t m_format;
    std::string_view m_name;
    uint32_t m_width;
    uint32_t m_height;
};

// The encoders of each library (JpegTileEncoder.cpp, AvTileEncoder.cpp).
int MakeJpegTileEncoder(int level, uint32_t width, uint32_t height, std::unique_ptr<CTileEncoder>& encoder);
int MakeAvTileEncoder(ECodec codec, int level, uint32_t width, uint32_t height, std::unique_ptr<CTileEncoder>& encoder);

} // namespace Qtvr
