// Whether a TIFF file's bytes can hold the picture it claims, checked before a bitmap and read
// buffers of the picture's size are made: the decoded bytes of every row, at the best ratio the
// compression can reach (plain 1, PackBits 64, LZW 4096, Deflate 1032), may not exceed what the
// file's size could give. Compressions without a useful ratio (CCITT, JPEG, others) always pass.
#pragma once

#include <cstdint>

namespace Vantor {

// The image file ends before its image data.
inline constexpr int32_t kMessageImageDataMissing = 10074;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CTiffFile;

// The most decoded bytes one byte of the file can give; 0 when the compression has no such bound.
uint64_t GetTiffMaxCompressionRatio(uint16_t compression);

// Whether the open file's size can give height rows of its scanlines (in each of its planes).
bool TiffFileCanHoldPicture(CTiffFile& file, uint16_t compression, uint32_t height, uint32_t planes);

} // namespace Vantor::BitmapIOInternal
