// The inside of the raster file layer: what each format's reader gives (a header and rows in one
// of a few native pixel forms) and what each writer takes (rows from the top in one encoded form),
// and the table of formats.
#pragma once

#include "platform/rasterfiles/RasterFile.h"
#include "platform/rasterfiles/RasterInput.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>

typedef struct tiff TIFF; // libtiff's file

namespace Platform::RasterInternal {

// Pixels of decoded rows; 16-bit values in machine order.
enum class ENative { Index8, Grey8, GreyAlpha8, Grey16, GreyAlpha16, RGB8, RGBA8, BGR8, BGRA8 };

size_t GetNativeBytesPerPixel(ENative native);

struct SDecodedHeader {
    SRasterInfo info;
    ENative native = ENative::RGB8;
    int32_t indexBits = 8;           // of Index8 rows: the file's bits per index (1, 2, 4, 8)
    uint8_t palette[256][4] = {};    // of Index8 rows: blue, green, red, 0; unused entries black
};

// Reads one file: Start parses the header, then ReadRow gives each row in file order.
class CRowDecoder {
public:
    virtual ~CRowDecoder() = default;
    virtual int32_t Start(SDecodedHeader& header) = 0;
    virtual int32_t ReadRow(uint8_t* row) = 0;
};

// Pixels handed to writers.
enum class EEncoded { Index, Grey8, RGB8, RGBA8 };

// The picture a writer writes, row by row from the top in its encoded form: indices (one byte
// each, into the palette), grey, RGB or RGBA bytes.
class CRowSource {
public:
    virtual ~CRowSource() = default;
    int32_t width = 0;
    int32_t height = 0;
    EEncoded form = EEncoded::RGB8;
    int32_t indexBits = 8;           // 1, 4 or 8 for Index
    int32_t paletteCount = 0;
    uint8_t palette[256][3] = {};    // red, green, blue
    int32_t horizontalDpi = 0;
    int32_t verticalDpi = 0;
    // Row y from the top (each row asked once); null with the code set on failure.
    virtual const uint8_t* Row(int32_t y, int32_t& code) = 0;
};

struct SFormatHandler {
    int32_t format;
    // Whether the first bytes (at most 32; fewer for a short file) are this format's.
    bool (*recognise)(std::span<const uint8_t> head);
    std::unique_ptr<CRowDecoder> (*makeDecoder)(int fd);
    // Null for a format read only.
    int32_t (*encode)(int fd, CRowSource& rows, const SRasterSaveOptions& options);
};

// In the order they are tried.
std::span<const SFormatHandler> GetFormatHandlers();

// The row bytes of the native form and width; 0 when that would not fit in memory sizes.
size_t GetNativeRowBytes(ENative native, int32_t width);

// Packed indices of 1, 2, 4 or 8 bits, the highest bits of a byte first, to one byte each, and
// back (the last byte's unused bits zero).
void UnpackIndices(const uint8_t* packed, int32_t width, int32_t bits, uint8_t* out);
void PackIndices(const uint8_t* indices, int32_t width, int32_t bits, uint8_t* out);

// Fills entry i of a palette with the grey i * 255 / (count - 1).
void SetGreyPalette(uint8_t (*palette)[4], int32_t count);

// Checks the size of a picture a file claims.
inline bool IsValidSide(int64_t side) { return side > 0 && side <= kRasterMaxSide; }

// Whether the bytes a file has left can give the picture's pixel data of the given size when its
// coding turns each byte into at most maxRatio bytes (1 for plain data). Checked in Start, so a
// file that claims far more than it holds fails before its picture is asked for.
inline bool FileCanHold(uint64_t bytesLeft, uint64_t pixelDataBytes, uint64_t maxRatio = 1)
{
    return (pixelDataBytes + maxRatio - 1) / maxRatio <= bytesLeft;
}

// Runs the function, turning an allocation failure into kRasterNoMemory.
template <class F>
int32_t GuardAllocation(F&& function)
{
    try {
        return function();
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    }
}

// The format modules.
std::unique_ptr<CRowDecoder> MakeBmpDecoder(int fd);
int32_t EncodeBmp(int fd, CRowSource& rows, const SRasterSaveOptions& options);
std::unique_ptr<CRowDecoder> MakeTgaDecoder(int fd);
int32_t EncodeTga(int fd, CRowSource& rows, const SRasterSaveOptions& options);
std::unique_ptr<CRowDecoder> MakePcxDecoder(int fd);
int32_t EncodePcx(int fd, CRowSource& rows, const SRasterSaveOptions& options);
std::unique_ptr<CRowDecoder> MakeSunRasterDecoder(int fd);
int32_t EncodeSunRaster(int fd, CRowSource& rows, const SRasterSaveOptions& options);
std::unique_ptr<CRowDecoder> MakeJpegDecoder(int fd);
int32_t EncodeJpeg(int fd, CRowSource& rows, const SRasterSaveOptions& options);
std::unique_ptr<CRowDecoder> MakePngDecoder(int fd);
int32_t EncodePng(int fd, CRowSource& rows, const SRasterSaveOptions& options);
std::unique_ptr<CRowDecoder> MakeTiffDecoder(int fd);
int32_t EncodeTiff(int fd, CRowSource& rows, const SRasterSaveOptions& options);
int32_t EncodeIntoTiff(TIFF* tiff, CRowSource& rows, const SRasterSaveOptions& options);
std::unique_ptr<CRowDecoder> MakePsdDecoder(int fd);

} // namespace Platform::RasterInternal
