// The entry points: recognising a file by its first bytes, then the format's reader or writer.
#include "platform/rasterfiles/RasterFile.h"

#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/RasterOutput.h"
#include "platform/rasterfiles/RowConversion.h"

#include <cerrno>
#include <cstring>

namespace Platform {

namespace RasterInternal {

namespace {

// The length is compared first because std::equal reads as many bytes from head as magic has, so a
// file shorter than its signature is refused without reading past head.
bool StartsWith(std::span<const uint8_t> head, std::initializer_list<uint8_t> magic)
{
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

bool IsJpeg(std::span<const uint8_t> head) { return StartsWith(head, {0xFF, 0xD8, 0xFF}); }
bool IsPng(std::span<const uint8_t> head) { return StartsWith(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsSunRaster(std::span<const uint8_t> head) { return StartsWith(head, {0x59, 0xA6, 0x6A, 0x95}); }
bool IsPsd(std::span<const uint8_t> head) { return StartsWith(head, {'8', 'B', 'P', 'S'}); }

// Classic TIFF and BigTIFF, either byte order.
bool IsTiff(std::span<const uint8_t> head)
{
    return StartsWith(head, {'I', 'I', 42, 0}) || StartsWith(head, {'M', 'M', 0, 42}) ||
           StartsWith(head, {'I', 'I', 43, 0}) || StartsWith(head, {'M', 'M', 0, 43});
}

// Two letters are a weak signature, so the size of the information header has to be plausible too.
// It sits in bytes 14 to 17, little-endian, hence the 18 bytes asked for.
bool IsBmp(std::span<const uint8_t> head)
{
    if (!StartsWith(head, {'B', 'M'}) || head.size() < 18) return false;
    const uint32_t headerSize = uint32_t(head[14]) | uint32_t(head[15]) << 8 | uint32_t(head[16]) << 16 |
                                uint32_t(head[17]) << 24;
    return headerSize == 12 || (headerSize >= 16 && headerSize <= 124);
}

// Only the first byte is a fixed mark, so the version, coding and bit depth must each hold a known
// value before the file counts as PCX.
bool IsPcx(std::span<const uint8_t> head)
{
    if (head.size() < 4 || head[0] != 0x0A || head[2] > 1) return false;
    const uint8_t version = head[1], bits = head[3];
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// TGA has no signature: the header's fields must make sense together.
bool IsTga(std::span<const uint8_t> head)
{
    if (head.size() < 18) return false;
    const uint8_t mapType = head[1], type = head[2], mapBits = head[7], depth = head[16];
    const uint16_t width = uint16_t(head[12] | head[13] << 8), height = uint16_t(head[14] | head[15] << 8);
    // Empty pictures are refused here, so a head of zero bytes is not taken for TGA.
    if (mapType > 1 || width == 0 || height == 0 || (head[17] & 0xC0)) return false;
    // Bit 3 marks the run-length coded variant of a type; clearing it lets one case judge both, as
    // type 10 becomes 2.
    switch (type & ~8) {
    case 1: return mapType == 1 && depth == 8 && (mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32);
    case 2: return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    case 3: return depth == 8 || depth == 16;
    default: return false;
    }
}

// The formats in the order they are tried; TGA, recognised by plausibility alone, comes last.
constexpr SFormatHandler kHandlers[] = {
    {kRasterJpeg, IsJpeg, MakeJpegDecoder, EncodeJpeg},
    {kRasterPng, IsPng, MakePngDecoder, EncodePng},
    {kRasterBmp, IsBmp, MakeBmpDecoder, EncodeBmp},
    {kRasterSunRaster, IsSunRaster, MakeSunRasterDecoder, EncodeSunRaster},
    {kRasterTiff, IsTiff, MakeTiffDecoder, EncodeTiff},
    {kRasterPsd, IsPsd, MakePsdDecoder, nullptr},
    {kRasterPcx, IsPcx, MakePcxDecoder, EncodePcx},
    {kRasterTga, IsTga, MakeTgaDecoder, EncodeTga},
};

// Returns the first handler that accepts the head, or null with the code set. An empty file gives
// an empty head, which no recogniser accepts, so it ends as kRasterUnknownFormat.
const SFormatHandler* Recognise(int fd, int32_t& code)
{
    CRasterInput input(fd);
    uint8_t head[32];
    // Reading no more than the file holds keeps short files recognisable, since Read fails as a
    // whole when bytes are missing.
    const size_t count = size_t(std::min<uint64_t>(sizeof head, input.GetSize()));
    if (!input.Read(head, count)) {
        code = input.ShortReadCode(kRasterUnknownFormat);
        return nullptr;
    }
    for (const SFormatHandler& handler : kHandlers)
        if (handler.recognise(std::span(head, count))) return &handler;
    code = kRasterUnknownFormat;
    return nullptr;
}

// Starts the reader of the file.
int32_t Open(int fd, std::unique_ptr<CRowDecoder>& decoder, SDecodedHeader& header)
{
    int32_t code = kRasterSuccess;
    const SFormatHandler* handler = Recognise(fd, code);
    if (!handler) return code;
    // Set before Start, so that a file whose header is then refused still has its format reported
    // by ReadRasterInfo.
    header.info.format = handler->format;
    decoder = handler->makeDecoder(fd);
    return decoder->Start(header);
}

// The handler that writes a save format: the EXIF JPEG, OS/2 bitmap and TIFF variants are written
// by the handler of their family.
int32_t WritingHandlerFormat(int32_t format)
{
    // The table has one entry per family. The encoder still gets the unmapped code through
    // options.format, from which it can tell the variants apart.
    if (format == kRasterExifJpeg) return kRasterJpeg;
    if (format == kRasterOs2Bmp) return kRasterBmp;
    if (IsRasterTiffFormat(format)) return kRasterTiff;
    return format;
}

} // namespace

// The span points at a constant static table, so it stays valid for the whole run.
std::span<const SFormatHandler> GetFormatHandlers() { return kHandlers; }

} // namespace RasterInternal

using namespace RasterInternal;

// Both WritingHandlerFormat and SaveRasterIntoTiff depend on this list: a TIFF code left out of it
// would find no writer in the first and be refused by the second.
bool IsRasterTiffFormat(int32_t format)
{
    switch (format) {
    case kRasterTiff: case kRasterTiffJpeg: case kRasterTiffJpeg411: case kRasterTiffJpeg422:
    case kRasterTiffCcitt4: case kRasterCcitt4: case kRasterTiffPackBits: return true;
    default: return false;
    }
}

int32_t ReadRasterInfo(int fd, SRasterInfo& info)
{
    return GuardAllocation([&] {
        std::unique_ptr<CRowDecoder> decoder;
        SDecodedHeader header;
        const int32_t code = Open(fd, decoder, header);
        // On failure the caller's other fields stay as they were, as the header may be half
        // filled; only the format is passed on, 0 if nothing was recognised.
        if (code == kRasterSuccess) info = header.info;
        else info.format = header.info.format;
        return code;
    });
}

int32_t LoadRaster(int fd, int32_t bitsPerPixel, int32_t colourOrder, const RasterLoadCallback& callback)
{
    // The lambda owns the decoder and all row buffers, so they are freed on each way out, a failed
    // allocation included.
    return GuardAllocation([&] {
        std::unique_ptr<CRowDecoder> decoder;
        SDecodedHeader header;
        int32_t code = Open(fd, decoder, header);
        if (code != kRasterSuccess) return code;
        CLoadRows rows;
        if ((code = rows.Prepare(header, bitsPerPixel, colourOrder)) != kRasterSuccess) return code;
        // One native row and one output row are reused for the whole picture, so memory grows with
        // the width and not with the height.
        std::vector<uint8_t> native(GetNativeRowBytes(header.native, header.info.width));
        std::vector<uint8_t> line(rows.GetRows().bytesPerLine);
        for (int32_t y = 0; y < header.info.height; ++y) {
            if ((code = decoder->ReadRow(native.data())) != kRasterSuccess) return code;
            rows.Convert(native.data(), line.data());
            // The line buffer is overwritten by the next row, so a callback that wants to keep the
            // pixels has to copy them. An answer of zero or more goes on.
            if ((code = callback(rows.GetRows(), line.data(), y, 1)) < 0) return code;
        }
        return kRasterSuccess;
    });
}

int32_t SaveRaster(int fd, const SRasterRows& source, const SRasterSaveOptions& options,
                   const RasterSaveCallback& callback)
{
    // Clears the reason left by an earlier save on this thread, which would otherwise be reported
    // for a failure of this one.
    RasterInternal::ResetRasterWriteError();
    const int32_t result = GuardAllocation([&] {
        const int32_t writer = WritingHandlerFormat(options.format);
        for (const SFormatHandler& handler : kHandlers) {
            // A format without an encoder, such as PSD, is passed over and ends as
            // kRasterUnknownFormat, like a code that is not in the table.
            if (handler.format != writer || !handler.encode) continue;
            CSaveRows rows;
            const int32_t code = rows.Prepare(source, options, callback);
            if (code != kRasterSuccess) return code;
            return handler.encode(fd, rows, options);
        }
        return kRasterUnknownFormat;
    });
    // errno is set last, after the lambda has released its buffers, so that no clean-up call can
    // change it. EIO stands in when a write failure was returned but no reason was recorded.
    if (result == kRasterWriteFailed) {
        const int error = RasterInternal::LastRasterWriteError();
        errno = error ? error : EIO;
    }
    return result;
}

int32_t SaveRasterIntoTiff(TIFF* tiff, const SRasterRows& source, const SRasterSaveOptions& options,
                           const RasterSaveCallback& callback)
{
    // Checked before any row is asked for, so a wrong format leaves the TIFF file and the callback
    // untouched.
    if (!tiff || !IsRasterTiffFormat(options.format)) return kRasterInvalidParameter;
    return GuardAllocation([&] {
        CSaveRows rows;
        const int32_t code = rows.Prepare(source, options, callback);
        return code == kRasterSuccess ? EncodeIntoTiff(tiff, rows, options) : code;
    });
}

} // namespace Platform
