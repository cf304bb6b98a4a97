// PNG files through libpng: every colour type and depth is read (palette and grey pictures of up
// to 8 bits as indices, 16-bit grey kept, colour brought to 8 bits, transparency as alpha);
// written are palette pictures of 1, 4 and 8 bits, grey, colour and colour with alpha.
//
// libpng reports errors by a long jump back into the function that set it up: every function here
// that calls libpng sets the jump first and keeps what it changes afterwards in members. Its error
// and warning texts are never printed: the reader notes whether they name a refused picture size
// (rather than damage), the error handler then jumps, and each failure surfaces as the call's
// result code.
//
// Reading a hostile file costs at most what the file holds: no chunk is buffered beyond the file's
// size, the chunks we never use (texts, profiles, suggested palettes) are skipped unread, and a
// picture is refused when its pixels could not be inflated from the file's bytes.
#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/RasterOutput.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

namespace Platform::RasterInternal {

namespace {

void ReadData(png_structp png, png_bytep data, size_t count)
{
    auto* input = static_cast<CRasterInput*>(png_get_io_ptr(png));
    if (!input->Read(data, count)) png_error(png, "cut short");
}

void WriteData(png_structp png, png_bytep data, size_t count)
{
    auto* output = static_cast<CRasterOutput*>(png_get_io_ptr(png));
    if (!output->Write(data, count)) png_error(png, "write failed");
}

void FlushData(png_structp) {}
void Silent(png_structp, png_const_charp) {}

// What libpng said of a file being read, noted without allocating (the handlers run inside libpng).
// It names a picture size it refuses ("Image width exceeds user limit", "Invalid image height") in
// a warning or an error, and then fails with "Invalid IHDR data".
struct SPngMessage {
    bool sizeRefused = false;

    void Keep(png_const_charp said)
    {
        if (said && (std::strstr(said, "width") || std::strstr(said, "height"))) sizeRefused = true;
    }
};

void KeepWarning(png_structp png, png_const_charp text)
{
    if (auto* kept = static_cast<SPngMessage*>(png_get_error_ptr(png))) kept->Keep(text);
}

// Notes libpng's text in the message the error pointer names (if any), then jumps back.
[[noreturn]] void KeepErrorAndJump(png_structp png, png_const_charp text)
{
    KeepWarning(png, text);
    png_longjmp(png, 1);
}

// The most one chunk may have libpng allocate, whatever the file's size.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;
// The most text, palette suggestion and unknown chunks kept.
constexpr png_uint_32 kMaxCachedChunks = 256;
// Deflate cannot inflate one byte to more than 1032: beyond that the file cannot hold the picture.
constexpr uint64_t kMaxInflateRatio = 1032;

// Ancillary chunks the reader has no use for; libpng skips them without buffering their data.
constexpr png_byte kSkippedChunks[] = {
    't', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0', 'i', 'C', 'C', 'P', '\0',
    's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0', 'h', 'I', 'S', 'T', '\0', 't', 'I', 'M', 'E', '\0',
};

// Whether the file's bytes could hold the picture's raw rows once inflated (each row's filter
// byte left out: the bound only needs to be safe).
bool FileCanHoldPicture(uint64_t fileSize, png_uint_32 width, png_uint_32 height, int bitsPerPixel)
{
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(bitsPerPixel) + 7) / 8;
    return rowBytes * height <= fileSize * kMaxInflateRatio;
}

class CPngDecoder final : public CRowDecoder {
public:
    explicit CPngDecoder(int fd) : m_in(fd) {}
    ~CPngDecoder() override
    {
        if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }

    int32_t Start(SDecodedHeader& header) override
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_message, KeepErrorAndJump, KeepWarning);
        if (!m_png) return kRasterNoMemory;
        m_info = png_create_info_struct(m_png);
        if (!m_info) return kRasterNoMemory;
        if (setjmp(png_jmpbuf(m_png))) return Failure();
        png_set_read_fn(m_png, &m_in, ReadData);
        // Sizes are checked against our own limit; no chunk may claim more than the file holds.
        png_set_user_limits(m_png, kRasterMaxSide, kRasterMaxSide);
        png_set_chunk_malloc_max(m_png, png_alloc_size_t(std::clamp<uint64_t>(m_in.GetSize(), 1, kMaxChunkBytes)));
        png_set_chunk_cache_max(m_png, kMaxCachedChunks);
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, int(sizeof kSkippedChunks / 5));
        png_read_info(m_png, m_info);
        const png_uint_32 width = png_get_image_width(m_png, m_info), height = png_get_image_height(m_png, m_info);
        const int depth = png_get_bit_depth(m_png, m_info), type = png_get_color_type(m_png, m_info);
        if (!FileCanHoldPicture(m_in.GetSize(), width, height, depth * png_get_channels(m_png, m_info)))
            return kRasterTruncated;
        const bool transparency = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
        SRasterInfo& info = header.info;
        info.format = kRasterPng;
        info.width = int32_t(width);
        info.height = int32_t(height);
        info.bitsPerPixel = depth * png_get_channels(m_png, m_info);
        std::strcpy(info.compression, "deflate");
        info.orientation = kRasterTopDown;
        info.colourOrder = kRasterOrderRGB;
        png_uint_32 xPerMetre = 0, yPerMetre = 0;
        int unit = 0;
        if (png_get_pHYs(m_png, m_info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER) {
            info.horizontalDpi = int32_t((uint64_t(xPerMetre) * 254 + 5000) / 10000);
            info.verticalDpi = int32_t((uint64_t(yPerMetre) * 254 + 5000) / 10000);
        }
        if (depth == 16) png_set_swap(m_png); // machine order (little-endian)
        const bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
        if (grey) info.flags |= kRasterFlagGrey;
        if ((type & PNG_COLOR_MASK_ALPHA) || transparency) info.flags |= kRasterFlagAlpha;
        if (type == PNG_COLOR_TYPE_PALETTE && !transparency) {
            png_colorp colours = nullptr;
            int count = 0;
            png_get_PLTE(m_png, m_info, &colours, &count);
            for (int i = 0; i < count && i < 256; ++i)
                header.palette[i][2] = colours[i].red, header.palette[i][1] = colours[i].green, header.palette[i][0] = colours[i].blue;
            bool greyPalette = true;
            for (int i = 0; i < 256; ++i) greyPalette = greyPalette && header.palette[i][0] == header.palette[i][1] && header.palette[i][1] == header.palette[i][2];
            if (greyPalette) info.flags |= kRasterFlagGrey;
            header.native = ENative::Index8;
            header.indexBits = depth;
            if (depth < 8) png_set_packing(m_png);
        } else if (type == PNG_COLOR_TYPE_GRAY && !transparency && depth <= 8) {
            header.native = ENative::Index8;
            header.indexBits = depth;
            SetGreyPalette(header.palette, 1 << depth);
            if (depth < 8) png_set_packing(m_png);
        } else if (grey) {
            if (transparency) png_set_tRNS_to_alpha(m_png);
            if (depth < 8) png_set_expand_gray_1_2_4_to_8(m_png);
            const bool alpha = (info.flags & kRasterFlagAlpha) != 0;
            header.native = depth == 16 ? (alpha ? ENative::GreyAlpha16 : ENative::Grey16)
                                        : (alpha ? ENative::GreyAlpha8 : ENative::Grey8);
        } else {
            if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(m_png);
            if (transparency) png_set_tRNS_to_alpha(m_png);
            if (depth == 16) png_set_strip_16(m_png);
            const bool alpha = (info.flags & kRasterFlagAlpha) != 0;
            header.native = alpha ? ENative::RGBA8 : ENative::RGB8;
        }
        m_interlaced = png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE;
        if (m_interlaced) png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        m_rowBytes = png_get_rowbytes(m_png, m_info);
        if (m_rowBytes != GetNativeRowBytes(header.native, info.width)) return kRasterLayoutUnsupported;
        m_height = int32_t(height);
        return kRasterSuccess;
    }

    int32_t ReadRow(uint8_t* out) override
    {
        if (!m_interlaced) {
            if (setjmp(png_jmpbuf(m_png))) return Failure();
            png_read_row(m_png, out, nullptr);
            return kRasterSuccess;
        }
        // Interlaced pictures come whole: every pass touches every row. The picture is not
        // zero-filled: libpng writes every byte of it.
        if (!m_image) {
            m_image = std::make_unique_for_overwrite<uint8_t[]>(m_rowBytes * size_t(m_height));
            m_rows.resize(size_t(m_height));
            for (int32_t y = 0; y < m_height; ++y) m_rows[size_t(y)] = m_image.get() + m_rowBytes * size_t(y);
            if (setjmp(png_jmpbuf(m_png))) return Failure();
            png_read_image(m_png, m_rows.data());
        }
        std::memcpy(out, m_rows[size_t(m_row++)], m_rowBytes);
        return kRasterSuccess;
    }

private:
    int32_t Failure() const
    {
        if (m_in.GetError()) return kRasterReadFailed;
        if (m_message.sizeRefused) return kRasterBadSize;
        return m_in.Remaining() == 0 ? kRasterTruncated : kRasterDamaged;
    }

    CRasterInput m_in;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    bool m_interlaced = false;
    size_t m_rowBytes = 0;
    int32_t m_height = 0;
    int32_t m_row = 0;
    std::unique_ptr<uint8_t[]> m_image;
    std::vector<png_bytep> m_rows;
    SPngMessage m_message;
};

class CPngEncoder {
public:
    CPngEncoder(int fd, CRowSource& rows) : m_out(fd), m_rows(rows) {}
    ~CPngEncoder()
    {
        if (m_png) png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
    }

    int32_t Run()
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, KeepErrorAndJump, Silent);
        if (!m_png) return kRasterNoMemory;
        m_info = png_create_info_struct(m_png);
        if (!m_info) return kRasterNoMemory;
        const bool index = m_rows.form == EEncoded::Index;
        m_line.resize(size_t(m_rows.width) * 4);
        if (setjmp(png_jmpbuf(m_png))) return m_out.Failed() ? kRasterWriteFailed : kRasterInvalidParameter;
        png_set_write_fn(m_png, &m_out, WriteData, FlushData);
        int type = PNG_COLOR_TYPE_RGB;
        if (index) type = PNG_COLOR_TYPE_PALETTE;
        if (m_rows.form == EEncoded::Grey8) type = PNG_COLOR_TYPE_GRAY;
        if (m_rows.form == EEncoded::RGBA8) type = PNG_COLOR_TYPE_RGB_ALPHA;
        png_set_IHDR(m_png, m_info, png_uint_32(m_rows.width), png_uint_32(m_rows.height), index ? m_rows.indexBits : 8,
                     type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (index) {
            png_color colours[256];
            for (int i = 0; i < m_rows.paletteCount; ++i)
                colours[i] = {m_rows.palette[i][0], m_rows.palette[i][1], m_rows.palette[i][2]};
            png_set_PLTE(m_png, m_info, colours, m_rows.paletteCount);
        }
        if (m_rows.horizontalDpi > 0 && m_rows.verticalDpi > 0)
            png_set_pHYs(m_png, m_info, png_uint_32((int64_t(m_rows.horizontalDpi) * 10000 + 127) / 254),
                         png_uint_32((int64_t(m_rows.verticalDpi) * 10000 + 127) / 254), PNG_RESOLUTION_METER);
        png_write_info(m_png, m_info);
        for (m_y = 0; m_y < m_rows.height; ++m_y) {
            const uint8_t* row = m_rows.Row(m_y, m_code);
            if (!row) return m_code;
            if (index) PackIndices(row, m_rows.width, m_rows.indexBits, m_line.data());
            png_write_row(m_png, index ? m_line.data() : row);
        }
        png_write_end(m_png, m_info);
        return m_out.Finish();
    }

private:
    CRasterOutput m_out;
    CRowSource& m_rows;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::vector<uint8_t> m_line;
    int32_t m_y = 0;
    int32_t m_code = kRasterSuccess;
};

} // namespace

std::unique_ptr<CRowDecoder> MakePngDecoder(int fd) { return std::make_unique<CPngDecoder>(fd); }

int32_t EncodePng(int fd, CRowSource& rows, const SRasterSaveOptions&)
{
    CPngEncoder encoder(fd, rows);
    return encoder.Run();
}

} // namespace Platform::RasterInternal
