// Raster image files: recognising a file and describing it, loading it a group of rows at a time
// through a callback, and writing one from rows a callback supplies. Formats: BMP (Windows, OS/2),
// JPEG, PNG, TGA, PCX, Sun raster, TIFF (every TIFF libtiff's RGBA reader takes: JPEG, old-style
// JPEG and YCbCr included) and, read only, flat PSD/PSB files.
//
// Formats are named by number codes (kRasterJpeg ...). Results are kRasterSuccess or one of the
// negative kRaster... error codes; a callback's negative answer ends the transfer and is returned
// as it stands. Every read of a file is bounded by the file: damaged and cut files fail with their
// code, never read outside their buffers. Files are read and written through descriptors the
// caller opened; nothing keeps state between calls, so any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

typedef struct tiff TIFF; // libtiff's file

namespace Platform {

// Format codes.
inline constexpr int32_t kRasterPcx = 1;
inline constexpr int32_t kRasterTiff = 3;          // TIFF: uncompressed when written
inline constexpr int32_t kRasterTga = 4;
inline constexpr int32_t kRasterBmp = 6;
inline constexpr int32_t kRasterJpeg = 10;     // JPEG without EXIF data (JFIF)
inline constexpr int32_t kRasterTiffJpeg = 11;     // TIFF, JPEG-compressed (YCbCr 4:2:0 for colour)
inline constexpr int32_t kRasterTiffJpeg411 = 22;  // the same, YCbCr 4:1:1
inline constexpr int32_t kRasterTiffJpeg422 = 24;  // the same, YCbCr 4:2:2
inline constexpr int32_t kRasterTiffCcitt4 = 25;   // TIFF, black and white, CCITT group 4
inline constexpr int32_t kRasterCcitt4 = 29;       // CCITT group 4 in a TIFF file, any picture made black and white
inline constexpr int32_t kRasterSunRaster = 55;
inline constexpr int32_t kRasterOs2Bmp = 74;
inline constexpr int32_t kRasterPng = 75;
inline constexpr int32_t kRasterPsd = 76;         // flat PSD/PSB: read only here (its merged image)
inline constexpr int32_t kRasterTiffPackBits = 87; // TIFF, PackBits-compressed
inline constexpr int32_t kRasterExifJpeg = 98; // JPEG with an EXIF segment

// Results.
inline constexpr int32_t kRasterSuccess = 1;
inline constexpr int32_t kRasterNoMemory = -1;
inline constexpr int32_t kRasterWriteFailed = -5;
inline constexpr int32_t kRasterReadFailed = -7;
inline constexpr int32_t kRasterUnknownFormat = -9;
inline constexpr int32_t kRasterInvalidParameter = -13;
inline constexpr int32_t kRasterBitsUnsupported = -27;
inline constexpr int32_t kRasterDamaged = -79;
inline constexpr int32_t kRasterMetadataInvalid = -80;
inline constexpr int32_t kRasterCompressionUnsupported = -81;
inline constexpr int32_t kRasterLayoutUnsupported = -82;
inline constexpr int32_t kRasterTruncated = -84;
inline constexpr int32_t kRasterColourSpaceUnsupported = -85;
inline constexpr int32_t kRasterBadHeader = -87;
inline constexpr int32_t kRasterBadSize = -88;
inline constexpr int32_t kRasterBadColourTable = -89;

// Colour orders of colour rows and files.
inline constexpr int32_t kRasterOrderRGB = 0;
inline constexpr int32_t kRasterOrderBGR = 1;
inline constexpr int32_t kRasterOrderGrey = 2;

// Orientations: the file's first row is the top, or the bottom of the picture.
inline constexpr int32_t kRasterTopDown = 1;
inline constexpr int32_t kRasterBottomUp = 2;

// Bits of SRasterInfo::flags.
inline constexpr uint32_t kRasterFlagAlpha = 1u << 11;
inline constexpr uint32_t kRasterFlagGrey = 1u << 31;

// The widest and highest picture a file may claim.
inline constexpr int32_t kRasterMaxSide = 1 << 20;

struct SRasterInfo {
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;   // of the file's pixels, all channels
    char compression[16] = {};  // "none", "jpeg", "rle", "deflate", "LZW", "ccitt4", "packbits"
    int32_t orientation = kRasterTopDown;
    int32_t colourOrder = kRasterOrderRGB;
    uint32_t flags = 0;
    int32_t horizontalDpi = 0;  // 0: the file says nothing
    int32_t verticalDpi = 0;
};

// The rows handed to or asked of a callback. Rows are numbered in the order of the orientation.
struct SRasterRows {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;   // 1 (highest bit first), 8, 16, 24, 32
    int32_t colourOrder = kRasterOrderRGB;
    int32_t orientation = kRasterTopDown;
    size_t bytesPerLine = 0;
    bool grey = false;          // the rows hold grey values (with alpha for 16 and 32 bits)
    uint8_t palette[256][4] = {}; // blue, green, red, 0: the colours of 1- and 8-bit rows
};

// Answers kRasterSuccess to go on, a negative code to stop.
using RasterLoadCallback =
    std::function<int32_t(const SRasterRows& rows, const uint8_t* lines, int32_t firstRow, int32_t rowCount)>;
// Fills rowCount rows from firstRow into lines, each rows.bytesPerLine long.
using RasterSaveCallback =
    std::function<int32_t(const SRasterRows& rows, uint8_t* lines, int32_t firstRow, int32_t rowCount)>;

// An application segment of a JPEG file (marker 0xE0 to 0xEF) without its length field.
struct SJpegSegment {
    uint8_t marker = 0;
    std::vector<uint8_t> data;
};

struct SRasterSaveOptions {
    int32_t format = kRasterBmp;
    // 1, 4 and 8 write a palette picture reduced from colour rows (error diffusion); 0 and 8 of grey
    // rows a grey one; 24 colour; 32 colour with alpha.
    int32_t bitsPerPixel = 24;
    int32_t qualityFactor = 2; // JPEG: 2 best to 255 smallest
    int32_t horizontalDpi = 0;
    int32_t verticalDpi = 0;
    std::vector<SJpegSegment> segments; // written after the JFIF header of a JPEG file
    // TIFF: writes the caller's own fields once the picture's are set, before the first row;
    // false ends the save with kRasterMetadataInvalid.
    std::function<bool(TIFF* tiff)> tiffFields;
};

// Whether the code writes a TIFF file (any of the TIFF codes above).
bool IsRasterTiffFormat(int32_t format);

// kRasterUnknownFormat when no format here recognises the content. A file recognised but not read
// still gets its format's code in info.format (kRasterTiff for any TIFF file).
int32_t ReadRasterInfo(int fd, SRasterInfo& info);

// Loads the file. bitsPerPixel 0 keeps the file's depth for palette, grey and 16-bit grey files;
// 8 gives grey, 16 grey and alpha, 24 colour, 32 colour and alpha, each 8 bits a channel, colour
// in the given order. Rows come in groups, in file order (see SRasterRows::orientation).
int32_t LoadRaster(int fd, int32_t bitsPerPixel, int32_t colourOrder, const RasterLoadCallback& callback);

// Writes a file into the descriptor (from its current position). source describes the rows the
// callback fills: 8-bit grey (grey set), or 24- or 32-bit colour in its colour order; rows
// numbered by its orientation. kRasterWriteFailed leaves the system's reason in errno.
int32_t SaveRaster(int fd, const SRasterRows& source, const SRasterSaveOptions& options,
                   const RasterSaveCallback& callback);

// The same for the TIFF formats, into a libtiff file the caller opened for writing: its I/O, its
// closing (which writes the directory) and the report of its failed writes stay the caller's.
int32_t SaveRasterIntoTiff(TIFF* tiff, const SRasterRows& source, const SRasterSaveOptions& options,
                           const RasterSaveCallback& callback);

// The application segments of a JPEG file before its first scan, in file order.
int32_t ReadJpegSegments(int fd, std::vector<SJpegSegment>& segments);

} // namespace Platform
