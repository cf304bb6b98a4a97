// Photo JPEG tiles: one baseline JFIF image each, by libjpeg-turbo. Levels 1 to 5 use 4:2:0
// chroma; level 6 keeps full chroma at quality 100 (the nearest JPEG comes to lossless).
#include "plugins/qtvr/AtomWriter.h"
#include "plugins/qtvr/TileEncoder.h"
#include "plugins/qtvr/WriterResult.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace Qtvr {

namespace {

constexpr int kJpegQuality[] = {25, 50, 70, 85, 95, 100};
constexpr uint32_t kMaxJpegSide = 65500;

struct SErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<SErrorManager*>(info->err)->jump, 1);
}

void Silent(j_common_ptr, int) {}

// The libjpeg part, with no C++ object alive across the long jump. 0, or the libjpeg failure.
int Compress(const uint8_t* rgb, uint32_t width, uint32_t height, int level, unsigned char** out, unsigned long* size)
{
    jpeg_compress_struct info {};
    SErrorManager errors {};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.emit_message = Silent;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return -1;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality[level - 1], TRUE);
    if (level == 6) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

class CJpegTileEncoder final : public CTileEncoder {
public:
    CJpegTileEncoder(int level, uint32_t width, uint32_t height)
        : CTileEncoder(Fourcc("jpeg"), "Photo - JPEG", width, height), m_level(level) {}

    int Encode(std::span<const uint8_t> rgb, std::vector<uint8_t>& frame) override
    {
        if (rgb.size() < size_t(m_width) * m_height * 3) return kBadParameter;
        unsigned char* out = nullptr;
        unsigned long size = 0;
        const int failed = Compress(rgb.data(), m_width, m_height, m_level, &out, &size);
        if (!failed) frame.assign(out, out + size);
        std::free(out);
        return failed ? kCodecError : kNoError;
    }

private:
    int m_level;
};

} // namespace

int MakeJpegTileEncoder(int level, uint32_t width, uint32_t height, std::unique_ptr<CTileEncoder>& encoder)
{
    if (width > kMaxJpegSide || height > kMaxJpegSide) return kCodecError;
    encoder = std::make_unique<CJpegTileEncoder>(level, width, height);
    return kNoError;
}

} // namespace Qtvr
