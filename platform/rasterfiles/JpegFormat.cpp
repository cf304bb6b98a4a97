// JPEG files through libjpeg-turbo: grey, colour and CMYK pictures are read (CMYK turned to
// colour); grey and colour pictures are written with a JFIF header and the caller's application
// segments.
//
// libjpeg reports errors by a long jump back into the function that set it up: every function
// here that calls libjpeg sets the jump first and keeps what it changes afterwards in members, so
// nothing with a destructor is skipped and no local is left undefined.
//
// A hostile file costs little: a Huffman-coded picture needs at least one bit of the file for each
// of its 8×8 blocks, so a picture the file's size cannot hold is refused before anything is
// allocated; libjpeg may take at most kMaxDecoderMemory (a progressive picture keeps all its
// coefficients); a file of more than kMaxScans scans is refused; and once the file's bytes are used
// up the decoder stops at its next step instead of decoding the rest of the picture from nothing.
#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/RasterOutput.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace Platform::RasterInternal {

namespace {

constexpr size_t kChunk = 1 << 16;
constexpr long kMaxDecoderMemory = 2l << 30;
constexpr int kMaxScans = 500;

struct SErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void ExitWithJump(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<SErrorManager*>(cinfo->err)->jump, 1);
}

// Corrupt-data warnings are not shown; a cut file is found by the source running dry.
void IgnoreMessage(j_common_ptr, int) {}

void InstallErrorManager(SErrorManager& manager)
{
    jpeg_std_error(&manager.base);
    manager.base.error_exit = ExitWithJump;
    manager.base.emit_message = IgnoreMessage;
}

// The source: the file through CRasterInput; at its end a fake end-of-image marker and a note.
struct SSource {
    jpeg_source_mgr base;
    CRasterInput* input;
    std::vector<uint8_t>* buffer;
    bool ranDry;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<SSource*>(cinfo->src);
    CRasterInput& input = *source->input;
    const size_t count = size_t(std::min<uint64_t>(kChunk, input.Remaining()));
    if (count == 0 || !input.Read(source->buffer->data(), count)) {
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        source->ranDry = true;
        source->base.next_input_byte = kEnd;
        source->base.bytes_in_buffer = 2;
        return TRUE;
    }
    source->base.next_input_byte = source->buffer->data();
    source->base.bytes_in_buffer = count;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    auto* source = reinterpret_cast<SSource*>(cinfo->src);
    while (count > 0) {
        if (source->base.bytes_in_buffer == 0) FillInput(cinfo);
        const size_t n = std::min(size_t(count), source->base.bytes_in_buffer);
        source->base.next_input_byte += n;
        source->base.bytes_in_buffer -= n;
        count -= long(n);
        if (source->ranDry) return;
    }
}

void TermSource(j_decompress_ptr) {}

// Called by libjpeg at every step of its work (an iMCU row, a scan): ends a run whose file is used
// up or that holds too many scans.
void CheckProgress(j_common_ptr cinfo)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    const auto* source = reinterpret_cast<const SSource*>(decompress->src);
    if (source->ranDry || decompress->input_scan_number > kMaxScans) ExitWithJump(cinfo);
}

class CJpegDecoder final : public CRowDecoder {
public:
    explicit CJpegDecoder(int fd) : m_in(fd), m_buffer(kChunk)
    {
        InstallErrorManager(m_error);
        m_cinfo.err = &m_error.base;
        m_source.base.init_source = InitSource;
        m_source.base.fill_input_buffer = FillInput;
        m_source.base.skip_input_data = SkipInput;
        m_source.base.resync_to_restart = jpeg_resync_to_restart;
        m_source.base.term_source = TermSource;
        m_source.base.bytes_in_buffer = 0;
        m_source.base.next_input_byte = nullptr;
        m_source.input = &m_in;
        m_source.buffer = &m_buffer;
        m_source.ranDry = false;
    }
    ~CJpegDecoder() override
    {
        if (m_created) jpeg_destroy_decompress(&m_cinfo);
    }

    int32_t Start(SDecodedHeader& header) override
    {
        if (setjmp(m_error.jump)) return Failure();
        jpeg_create_decompress(&m_cinfo);
        m_created = true;
        m_cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
        m_progress.progress_monitor = CheckProgress;
        m_cinfo.progress = &m_progress;
        m_cinfo.src = &m_source.base;
        jpeg_save_markers(&m_cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&m_cinfo, TRUE);
        if (m_source.ranDry) return kRasterTruncated;
        SRasterInfo& info = header.info;
        info.format = kRasterJpeg;
        for (jpeg_saved_marker_ptr m = m_cinfo.marker_list; m; m = m->next)
            if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
                info.format = kRasterExifJpeg;
        info.width = int32_t(m_cinfo.image_width);
        info.height = int32_t(m_cinfo.image_height);
        if (!IsValidSide(info.width) || !IsValidSide(info.height)) return kRasterBadSize;
        if (!m_cinfo.arith_code && CountBlocks() / 8 > m_in.GetSize()) return kRasterTruncated;
        std::strcpy(info.compression, "jpeg");
        info.orientation = kRasterTopDown;
        info.colourOrder = kRasterOrderRGB;
        info.bitsPerPixel = 8 * m_cinfo.num_components;
        switch (m_cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            m_cinfo.out_color_space = JCS_GRAYSCALE;
            header.native = ENative::Grey8;
            info.flags |= kRasterFlagGrey;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            m_cinfo.out_color_space = JCS_CMYK;
            m_cmyk = true;
            header.native = ENative::RGB8;
            break;
        default:
            m_cinfo.out_color_space = JCS_RGB;
            header.native = ENative::RGB8;
            break;
        }
        if (m_cinfo.saw_JFIF_marker && m_cinfo.density_unit == 1) {
            info.horizontalDpi = m_cinfo.X_density;
            info.verticalDpi = m_cinfo.Y_density;
        } else if (m_cinfo.saw_JFIF_marker && m_cinfo.density_unit == 2) {
            info.horizontalDpi = int32_t(m_cinfo.X_density * 254 / 100);
            info.verticalDpi = int32_t(m_cinfo.Y_density * 254 / 100);
        }
        m_row.resize(size_t(info.width) * size_t(m_cmyk ? 4 : m_cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 3));
        return kRasterSuccess;
    }

    int32_t ReadRow(uint8_t* out) override
    {
        const int32_t code = DecodeRow();
        if (code != kRasterSuccess) return code;
        if (!m_cmyk) {
            std::memcpy(out, m_row.data(), m_row.size());
            return kRasterSuccess;
        }
        // Adobe writes CMYK inverted; others plain.
        const bool inverted = m_cinfo.saw_Adobe_marker;
        const uint8_t* p = m_row.data();
        for (uint32_t x = 0; x < m_cinfo.output_width; ++x, p += 4, out += 3) {
            const int k = inverted ? p[3] : 255 - p[3];
            for (int c = 0; c < 3; ++c) out[c] = uint8_t((inverted ? p[c] : 255 - p[c]) * k / 255);
        }
        return kRasterSuccess;
    }

private:
    // The 8×8 blocks of all the picture's components.
    uint64_t CountBlocks() const
    {
        uint64_t blocks = 0;
        for (int c = 0; c < m_cinfo.num_components; ++c)
            blocks += uint64_t(m_cinfo.comp_info[c].width_in_blocks) * m_cinfo.comp_info[c].height_in_blocks;
        return blocks;
    }

    // The next row into m_row.
    int32_t DecodeRow()
    {
        if (setjmp(m_error.jump)) return Failure();
        if (!m_started) {
            jpeg_start_decompress(&m_cinfo);
            m_started = true;
        }
        JSAMPROW row = m_row.data();
        if (jpeg_read_scanlines(&m_cinfo, &row, 1) != 1 || m_source.ranDry) return kRasterTruncated;
        return kRasterSuccess;
    }

    int32_t Failure() const
    {
        if (m_in.GetError()) return kRasterReadFailed;
        return m_source.ranDry ? kRasterTruncated : kRasterDamaged;
    }

    CRasterInput m_in;
    std::vector<uint8_t> m_buffer;
    SErrorManager m_error{};
    jpeg_decompress_struct m_cinfo{};
    jpeg_progress_mgr m_progress{};
    SSource m_source{};
    bool m_created = false;
    bool m_started = false;
    bool m_cmyk = false;
    std::vector<uint8_t> m_row;
};

// The destination: CRasterOutput.
struct SDestination {
    jpeg_destination_mgr base;
    CRasterOutput* output;
    std::vector<uint8_t>* buffer;
};

void InitDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SDestination*>(cinfo->dest);
    d->base.next_output_byte = d->buffer->data();
    d->base.free_in_buffer = d->buffer->size();
}

boolean EmptyOutput(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SDestination*>(cinfo->dest);
    d->output->Write(d->buffer->data(), d->buffer->size());
    InitDestination(cinfo);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SDestination*>(cinfo->dest);
    d->output->Write(d->buffer->data(), d->buffer->size() - d->base.free_in_buffer);
}

class CJpegEncoder {
public:
    CJpegEncoder(int fd, CRowSource& rows, const SRasterSaveOptions& options)
        : m_out(fd), m_rows(rows), m_options(options), m_buffer(kChunk)
    {
        InstallErrorManager(m_error);
        m_cinfo.err = &m_error.base;
        m_destination.base.init_destination = InitDestination;
        m_destination.base.empty_output_buffer = EmptyOutput;
        m_destination.base.term_destination = TermDestination;
        m_destination.output = &m_out;
        m_destination.buffer = &m_buffer;
    }
    ~CJpegEncoder()
    {
        if (m_created) jpeg_destroy_compress(&m_cinfo);
    }

    int32_t Run()
    {
        if (m_rows.form == EEncoded::Index) return kRasterBitsUnsupported;
        for (const SJpegSegment& segment : m_options.segments)
            if (segment.data.size() > 65533 || segment.marker < JPEG_APP0 || segment.marker > JPEG_APP0 + 15)
                return kRasterMetadataInvalid;
        const bool grey = m_rows.form == EEncoded::Grey8;
        m_line.resize(size_t(m_rows.width) * (grey ? 1 : 3));
        if (setjmp(m_error.jump)) return m_out.Failed() ? kRasterWriteFailed : kRasterInvalidParameter;
        jpeg_create_compress(&m_cinfo);
        m_created = true;
        m_cinfo.dest = &m_destination.base;
        m_cinfo.image_width = JDIMENSION(m_rows.width);
        m_cinfo.image_height = JDIMENSION(m_rows.height);
        m_cinfo.input_components = grey ? 1 : 3;
        m_cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&m_cinfo);
        // Quality factor 2 is the best, 255 the smallest file.
        const int32_t factor = std::clamp(m_options.qualityFactor, 2, 255);
        jpeg_set_quality(&m_cinfo, 100 - (factor - 2) * 99 / 253, TRUE);
        if (m_rows.horizontalDpi > 0 && m_rows.verticalDpi > 0) {
            m_cinfo.density_unit = 1;
            m_cinfo.X_density = UINT16(std::min(m_rows.horizontalDpi, 65535));
            m_cinfo.Y_density = UINT16(std::min(m_rows.verticalDpi, 65535));
        }
        jpeg_start_compress(&m_cinfo, TRUE);
        for (const SJpegSegment& segment : m_options.segments)
            jpeg_write_marker(&m_cinfo, segment.marker, segment.data.data(), unsigned(segment.data.size()));
        for (m_y = 0; m_y < m_rows.height; ++m_y) {
            const uint8_t* row = m_rows.Row(m_y, m_code);
            if (!row) return m_code;
            if (m_rows.form == EEncoded::RGBA8) {
                for (int32_t x = 0; x < m_rows.width; ++x) std::memcpy(&m_line[size_t(x) * 3], row + size_t(x) * 4, 3);
            } else {
                std::memcpy(m_line.data(), row, m_line.size());
            }
            JSAMPROW line = m_line.data();
            jpeg_write_scanlines(&m_cinfo, &line, 1);
            if (m_out.Failed()) return kRasterWriteFailed;
        }
        jpeg_finish_compress(&m_cinfo);
        return m_out.Finish();
    }

private:
    CRasterOutput m_out;
    CRowSource& m_rows;
    const SRasterSaveOptions& m_options;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_line;
    SErrorManager m_error{};
    jpeg_compress_struct m_cinfo{};
    SDestination m_destination{};
    bool m_created = false;
    int32_t m_y = 0;
    int32_t m_code = kRasterSuccess;
};

} // namespace

std::unique_ptr<CRowDecoder> MakeJpegDecoder(int fd) { return std::make_unique<CJpegDecoder>(fd); }

int32_t EncodeJpeg(int fd, CRowSource& rows, const SRasterSaveOptions& options)
{
    CJpegEncoder encoder(fd, rows, options);
    return encoder.Run();
}

} // namespace Platform::RasterInternal
