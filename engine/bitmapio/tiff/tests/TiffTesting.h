// Test support for the TIFF library: small pictures with a pattern that differs at every pixel and
// channel (alpha included), fixture files written with libtiff itself, and libtiff's own reading
// of what the library wrote.
#pragma once

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace TiffTesting {

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

using Bytes = std::vector<uint8_t>;

// The channel values of the pattern pixel (x, y) in file order (grey or red, green, blue, then
// alpha), 8 or 16 bits each; alpha never 0 (a void pixel), and 255/65535 without alpha.
inline std::vector<uint32_t> PatternSamples(int32_t x, int32_t y, bool grey, bool sixteen, bool alpha)
{
    // Unsigned arithmetic wraps on purpose, so one multiply per axis spreads neighbouring pixels
    // far apart. For pixel (1, 0) the seed is 0x9E3779B1, which as 8-bit colour gives 177, 121, 55
    // and, with alpha, 239.
    const uint32_t seed = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    std::vector<uint32_t> samples;
    const int colours = grey ? 1 : 3;
    // At 8 bits each colour takes its own byte of the seed. At 16 bits three separate windows
    // would not fit in 32 bits, so they overlap, shifted by 5 bits per channel.
    for (int c = 0; c < colours; ++c) samples.push_back(sixteen ? (seed >> (5 * c)) & 0xFFFF : (seed >> (8 * c)) & 0xFF);
    const uint32_t top = sixteen ? 0xFFFF : 0xFF;
    // Setting the lowest bit keeps alpha above 0 even where the seed is 0: pixel (0, 0) gets black
    // with alpha 1. The alpha entry is added even without alpha, so the vector has 2 or 4 entries.
    samples.push_back(alpha ? ((seed >> 11) & top) | 1 : top);
    return samples;
}

// Writes the pattern into level 0 of the bitmap (stored order: grey or blue, green, red; alpha).
inline void FillPattern(CMultiResolutionBitmap& bitmap, bool alpha)
{
    const PixelKind kind = bitmap.GetPixelKind();
    const bool grey = IsGrayPixelKind(kind), sixteen = kind == kPixelGrey16 || kind == kPixelRGBA16;
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            std::vector<uint32_t> s = PatternSamples(x, y, grey, sixteen, alpha);
            // Only colour pixels are swapped from file order to stored order. A grey vector has
            // just two entries, so index 2 would be out of range.
            if (!grey) std::swap(s[0], s[2]);
            CTileNode* tile = view->LockTileAt(CIntPoint(x, y));
            uint8_t* pixel = tile->GetPixelAddressUnchecked(CIntPoint(x, y));
            for (size_t c = 0; c < s.size(); ++c) {
                if (sixteen) {
                    // Narrowing to 16 bits before the copy makes the two bytes a native-order
                    // word. Copying straight from the 32-bit sample would take the wrong half on a
                    // big-endian machine.
                    const uint16_t v = uint16_t(s[c]);
                    std::memcpy(pixel + 2 * c, &v, 2);
                } else {
                    pixel[c] = uint8_t(s[c]);
                }
            }
            // The tile is marked once the pixel's bytes are in place, and again for each further
            // pixel, because the tile is looked up anew every time.
            tile->MarkDirty();
        }
}

// The samples of level-0 pixel (x, y) in file order (alpha last).
inline std::vector<uint32_t> PixelSamples(CMultiResolutionBitmapView& view, int32_t x, int32_t y)
{
    const PixelKind kind = view.GetPixelKind();
    const bool grey = IsGrayPixelKind(kind), sixteen = kind == kPixelGrey16 || kind == kPixelRGBA16;
    const uint8_t* pixel = view.GetPixelAddressFast(CIntPoint(x, y));
    std::vector<uint32_t> s;
    // Alpha is always read, so the result has the same length and order as PatternSamples and a
    // test can compare the two vectors directly.
    for (int c = 0; c < (grey ? 2 : 4); ++c) {
        if (sixteen) {
            uint16_t v;
            std::memcpy(&v, pixel + 2 * c, 2);
            s.push_back(v);
        } else {
            s.push_back(pixel[c]);
        }
    }
    // Undoes the swap made by FillPattern, bringing red back to the front.
    if (!grey) std::swap(s[0], s[2]);
    return s;
}

// A TIFF opened with libtiff itself, closed at the end.
class CLibTiffFile {
public:
    // TIFFOpen gives null on failure and nothing is thrown, so callers must test tiff before using
    // the file.
    CLibTiffFile(const std::string& path, const char* mode) : tiff(TIFFOpen(path.c_str(), mode)) {}
    ~CLibTiffFile() { Close(); }
    // Can be called early, so that a written file is flushed and complete before something else
    // reads it. Clearing the pointer makes the destructor's later call do nothing.
    void Close()
    {
        if (tiff) TIFFClose(tiff);
        tiff = nullptr;
    }
    // TIFFGetField is variadic and writes through the pointer unchecked, so T must be exactly the
    // type libtiff uses for the tag: uint32_t for the image width, uint16_t for the bits per
    // sample. A tag that is absent and has no default yields the fallback.
    template <class T>
    T Get(uint32_t tag, T fallback = T())
    {
        T value = fallback;
        return TIFFGetField(tiff, tag, &value) == 1 ? value : fallback;
    }

    TIFF* tiff;
};

// The layout of a fixture. With only width and height set, it describes an uncompressed 8-bit grey
// picture in a single strip.
struct SFixture {
    uint32_t width = 0, height = 0;
    uint16_t bitsPerSample = 8, samplesPerPixel = 1, photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    // A nonzero extraSamples is only a switch: WriteFixture then declares one extra sample,
    // associated alpha. That channel must already be counted in samplesPerPixel. The orientation
    // is written as a tag and does not reorder the pixels.
    uint16_t extraSamples = 0, orientation = ORIENTATION_TOPLEFT;
    uint32_t rowsPerStrip = 0; // 0: one strip
    // Both must be given together, since the tile loop advances by tileLength and would never end
    // with 0. libtiff expects multiples of 16.
    uint32_t tileWidth = 0, tileLength = 0; // not 0: tiled
    // Called after the common tags and before any pixel data, so it can add tags or override those
    // already set.
    std::function<void(TIFF*)> moreFields;
};

// Writes a fixture file whose raw sample bytes come from sample(x, y, channel) (packed MSB first
// below 8 bits); false when libtiff refused it.
inline bool WriteFixture(const std::string& path, const SFixture& f,
                         const std::function<uint32_t(uint32_t x, uint32_t y, uint32_t channel)>& sample)
{
    CLibTiffFile file(path, "w");
    TIFF* t = file.tiff;
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, f.bitsPerSample);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, f.samplesPerPixel);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, f.planar);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, f.sampleFormat);
    TIFFSetField(t, TIFFTAG_ORIENTATION, f.orientation);
    if (f.extraSamples) {
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (f.moreFields) f.moreFields(t);
    const bool separate = f.planar == PLANARCONFIG_SEPARATE;
    // With separate planes a row holds one channel only, so packing, buffer sizes and the number
    // of passes all follow from this choice.
    const uint32_t perPixel = separate ? 1 : f.samplesPerPixel;
    // Packs pixels x0 up to but not including x1 of row y into out, starting at a byte boundary.
    // Strips and tiles share it.
    auto packRow = [&](uint32_t y, uint32_t x0, uint32_t x1, uint32_t plane, uint8_t* out) {
        const size_t bits = f.bitsPerSample;
        // Rounds up to whole bytes: 3 grey pixels of 4 bits are 12 bits and take 2 bytes.
        const size_t rowBytes = ((x1 - x0) * perPixel * bits + 7) / 8;
        // The buffers are reused from row to row and the bit packing below only sets bits, so old
        // ones must be cleared first.
        std::memset(out, 0, rowBytes);
        size_t bit = 0;
        for (uint32_t x = x0; x < x1; ++x)
            for (uint32_t c = 0; c < perPixel; ++c, bit += bits) {
                // Tiles at the right and lower edges reach past the picture. Those places are
                // filled with 0 and sample is never asked about them.
                const uint32_t v = x < f.width && y < f.height ? sample(x, y, separate ? plane : c) : 0;
                // Samples of 16 and 32 bits are handed over in the machine's own byte order, as
                // libtiff expects. For a floating-point fixture, sample must return the bit
                // pattern of the float.
                if (bits == 16) {
                    const uint16_t w = uint16_t(v);
                    std::memcpy(out + bit / 8, &w, 2);
                } else if (bits == 32) {
                    std::memcpy(out + bit / 8, &v, 4);
                } else if (bits == 8) {
                    out[bit / 8] = uint8_t(v);
                } else {
                    // Copies the value bit by bit, highest first, so any other width works, even
                    // across byte borders. With 4-bit samples, value 0xA at bit 4 sets 0x08 and
                    // 0x02, the low half of the first byte.
                    for (size_t b = 0; b < bits; ++b)
                        if (v >> (bits - 1 - b) & 1) out[(bit + b) / 8] |= uint8_t(0x80 >> ((bit + b) % 8));
                }
            }
    };
    const uint32_t planes = separate ? f.samplesPerPixel : 1;
    if (f.tileWidth) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, f.tileWidth);
        TIFFSetField(t, TIFFTAG_TILELENGTH, f.tileLength);
        // The size is asked only after all layout tags are set, because libtiff computes it from
        // them.
        Bytes tile(size_t(TIFFTileSize(t)));
        const size_t rowBytes = size_t(TIFFTileRowSize(t));
        for (uint32_t plane = 0; plane < planes; ++plane)
            for (uint32_t ty = 0; ty < f.height; ty += f.tileLength)
                for (uint32_t tx = 0; tx < f.width; tx += f.tileWidth) {
                    // A picture 20 pixels wide with 16-pixel tiles has a second tile starting at x
                    // = 16, holding 4 real columns and 12 of zeros. Every row of the tile is
                    // packed, including those below the picture.
                    for (uint32_t i = 0; i < f.tileLength; ++i) packRow(ty + i, tx, tx + f.tileWidth, plane, tile.data() + i * rowBytes);
                    if (TIFFWriteTile(t, tile.data(), tx, ty, 0, uint16_t(plane)) < 0) return false;
                }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip ? f.rowsPerStrip : f.height);
        Bytes row(size_t(TIFFScanlineSize(t)));
        // Planes form the outer loop so that rows reach libtiff in file order, which compressed
        // strips need.
        for (uint32_t plane = 0; plane < planes; ++plane)
            for (uint32_t y = 0; y < f.height; ++y) {
                packRow(y, 0, f.width, plane, row.data());
                if (TIFFWriteScanline(t, row.data(), y, uint16_t(plane)) < 0) return false;
            }
    }
    // Writing the directory here lets a failure show in the result, since TIFFClose returns
    // nothing. The destructor then closes the file, as it does on the early returns.
    return TIFFWriteDirectory(t) == 1;
}

inline Bytes ReadFileBytes(const std::string& path)
{
    // Binary mode and the unformatted iterator keep every byte, line ends and blanks included. A
    // file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    // Any earlier content is dropped, so a shorter byte sequence leaves no old tail, which matters
    // when a test writes back a cut-down file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The save arguments of a TIFF save.
inline CBitmapFileSaveArguments TiffArguments(const std::string& path, bool grey, bool sixteen, bool alpha,
                                              const char* compression)
{
    // Arguments not set here keep their defaults.
    CBitmapFileSaveArguments arguments;
    arguments.fileName = path;
    arguments.SetFormatName("tif");
    arguments.SetCompressionName(compression);
    arguments.colourType = grey ? kColourTypeGrey : kColourTypeTrueColour;
    arguments.sixteenBits = sixteen;
    arguments.alpha = alpha;
    return arguments;
}

} // namespace TiffTesting
