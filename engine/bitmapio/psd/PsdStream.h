// CPsdStream: the state of one layered PSD/PSB save and the big-endian writers every section uses.
//
// A "length" is 32-bit in PSD files and 64-bit in PSB files. Lengths that are only known after a
// section is written are reserved with a placeholder and back-filled by seeking; a PSD length that
// would not fit 32 bits is refused (kMessagePsdTooLarge) instead of being written wrapped.
//
// Once the save has failed (the error report holds more errors than when the stream was set up),
// every writer writes nothing and answers false, so the first failure is the one reported. A write
// or seek the file refuses adds kMessagePsdWriteFailed with the system's text. The stream does not
// own the file. One save, one thread.
#pragma once

#include "engine/imagestore/PixelKind.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace Vantor {

class CError;
class CTagMap;

// The picture could not be written to the file: "%1" is the system's reason.
inline constexpr int32_t kMessagePsdWriteFailed = 10344;
// A section of a PSD file would pass 4 GiB: the picture needs a PSB file.
inline constexpr int32_t kMessagePsdTooLarge = 10776;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

// Compression codes of channel data.
inline constexpr uint16_t kPsdCompressionNone = 0;
inline constexpr uint16_t kPsdCompressionPackBits = 1;
inline constexpr uint16_t kPsdCompressionZipPrediction = 3;

class CPsdStream {
public:
    CPsdStream(std::FILE* file, CError& errors);

    // The save has failed since the stream was set up.
    bool Failed() const;

    bool WriteBytes(const void* data, size_t size);
    bool WriteBytes(std::span<const uint8_t> bytes) { return WriteBytes(bytes.data(), bytes.size()); }
    bool WriteByte(uint8_t value) { return WriteBytes(&value, 1); }
    bool WriteUInt16(uint16_t value);
    bool WriteInt16(int16_t value) { return WriteUInt16(uint16_t(value)); }
    bool WriteUInt32(uint32_t value);
    bool WriteLength64(uint64_t value);
    // 32-bit in PSD (refused above 0xFFFFFFFF), 64-bit in PSB.
    bool WriteLength(uint64_t value);
    bool WriteZeros(size_t count);
    // The text's bytes without a terminator.
    bool WriteText(std::string_view text) { return WriteBytes(text.data(), text.size()); }
    // A length byte and the bytes (at most 255; callers cut), then zero bytes until the whole is a
    // multiple of the padding unit. An empty text is the length byte 0 and the padding.
    bool WritePascalString(std::string_view bytes, size_t padding);

    // The write position; -1 (and the save failed) when the file cannot tell it.
    int64_t Tell();
    // Writes the bytes at an earlier position and returns to where writing stood.
    bool WriteAt(int64_t position, std::span<const uint8_t> bytes);
    // Back-fills a length reserved at the position (32-bit in PSD, 64-bit in PSB).
    bool BackFillLength(int64_t position, uint64_t value);
    // Back-fills a field that is 32-bit in both forms (refused above 0xFFFFFFFF).
    bool BackFillUInt32(int64_t position, uint64_t value);

    size_t GetLengthSize() const { return psb ? 8 : 4; }
    CError& GetErrors() const { return m_errors; }

    // The form and content of the file; set by the save before the first section.
    uint16_t compression = kPsdCompressionNone;
    bool psb = false;
    bool mergedAlpha = false; // the merged image carries an alpha channel (16-bit files)
    // A compressed merged image carries white colour channels unless this is set; readers take the
    // picture from the layers.
    bool realMergedWhenCompressed = false;
    // The kind every channel is read in: 1 or 3 for a grey file, 2 or 4 for an RGB one.
    PixelKind streamKind = kPixelRGBA8;
    const CTagMap* metadata = nullptr;
    int32_t allMetadata = -1;

    bool IsSixteenBits() const { return streamKind == kPixelGrey16 || streamKind == kPixelRGBA16; }
    bool IsGrey() const { return IsGrayPixelKind(streamKind); }

private:
    // Adds kMessagePsdTooLarge when a 32-bit field cannot hold the value.
    bool CheckFits32(uint64_t value);
    void AddSystemFailure(int code);

    std::FILE* m_file;
    CError& m_errors;
    size_t m_errorCount;
};

} // namespace Vantor::BitmapIOInternal
