// The tables of the common-formats library: the formats it announces, the save formats it scans
// (format code, format name, compression, colour types) and the rules over format codes: which
// codes are JPEG, which are TIFF, how a read file's code names its format, and the depth and
// quality factor of a save.
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"

#include <cstdint>
#include <span>

namespace Vantor {
class CBitmapFileSaveArguments;
}

namespace Vantor::BitmapIOInternal {

struct SLeadToolsSaveFormat {
    int32_t code;
    const char* format;
    const char* compression; // null: any
    uint32_t colourTypes;    // kColourType... bits
};

// The formats of the library, in table order.
std::span<const CBitmapFileFormat* const> GetLeadToolsFormats();

// The save-format table in scan order, then the JFIF entry and the default entry.
std::span<const SLeadToolsSaveFormat> GetLeadToolsSaveFormats();
const SLeadToolsSaveFormat& GetLeadToolsJfifFormat();
const SLeadToolsSaveFormat& GetLeadToolsDefaultFormat();

// The first entry for the arguments' format (or the alias of one), compression and colour type; JPEG with metadata but
// no EXIF or GPS id gives the JFIF entry. Null when none fits.
const SLeadToolsSaveFormat* FindLeadToolsSaveFormat(const CBitmapFileSaveArguments& arguments);
// The entry naming a read file's (folded) format code; the default entry for unknown codes.
const SLeadToolsSaveFormat& FindLeadToolsReadFormat(int32_t code);

bool IsLeadToolsJpegFormat(int32_t code);
bool IsLeadToolsTiffWithoutJpeg(int32_t code, const char* compression);
// The flat PSD code (76), written by the PSD writer.
inline constexpr int32_t kLeadToolsPsdFormat = 76;

// Bits per pixel of a save of the colour type into the format code: group 4 codes (25, 29) always
// 1, the JPEG TIFF codes (11, 22, 24) 0 (grey) for grey and 24 otherwise.
int32_t GetLeadToolsBitsPerPixel(int32_t colourType, bool alpha, int32_t code);
// The quality factor (2 best to 255) of a quality of 1 to 255; PNG takes 0.
int32_t GetLeadToolsQualityFactor(int32_t quality, int32_t code);

} // namespace Vantor::BitmapIOInternal
