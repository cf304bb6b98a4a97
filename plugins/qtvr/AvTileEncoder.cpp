// Cinepak and Sorenson Video 1 tiles by libavcodec. Cinepak takes RGB at sides that are multiples
// of 4: the tile is padded by repeating its last column and row, and decoders show the tile's own
// size. Sorenson Video takes YUV 4:1:0 (libswscale converts) up to 4095 pixels a side. Every
// frame is a key frame, at a fixed quantiser chosen by the quality level.
#include "plugins/qtvr/AtomWriter.h"
#include "plugins/qtvr/TileEncoder.h"
#include "plugins/qtvr/WriterResult.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace Qtvr {

namespace {

// Quantiser (1 best .. 31 worst) by quality level.
constexpr int kQuantiser[] = {20, 12, 7, 4, 2, 1};

struct SCodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SScaleDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

uint32_t PadTo4(uint32_t v) { return (v + 3) & ~3u; }

// libavcodec's Sorenson Video encoder codes a chroma plane of side / 4 rounded down, its decoders
// read one rounded up: a side 1 to 3 pixels past a multiple of 64 loses the last block row or
// column of colour (the tile decodes with green stripes). Such sizes are refused.
bool SorensonTakesSide(uint32_t side) { return side % 64 == 0 || side % 64 > 3; }

class CAvTileEncoder final : public CTileEncoder {
public:
    CAvTileEncoder(ECodec codec, uint32_t width, uint32_t height)
        : CTileEncoder(codec == ECodec::kCinepak ? Fourcc("cvid") : Fourcc("SVQ1"),
                       codec == ECodec::kCinepak ? "Cinepak" : "Sorenson Video", width, height),
          m_codec(codec) {}

    int Open(int level)
    {
        const AVCodec* codec = avcodec_find_encoder(m_codec == ECodec::kCinepak ? AV_CODEC_ID_CINEPAK : AV_CODEC_ID_SVQ1);
        if (!codec) return kCodecError;
        m_context.reset(avcodec_alloc_context3(codec));
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_context || !m_frame || !m_packet) return kOutOfMemory;
        const bool cinepak = m_codec == ECodec::kCinepak;
        const AVPixelFormat format = cinepak ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV410P;
        m_context->width = int(cinepak ? PadTo4(m_width) : m_width);
        m_context->height = int(cinepak ? PadTo4(m_height) : m_height);
        m_context->pix_fmt = format;
        m_context->time_base = AVRational {1, 600};
        m_context->gop_size = 1;
        m_context->flags |= AV_CODEC_FLAG_QSCALE;
        m_context->global_quality = kQuantiser[level - 1] * FF_QP2LAMBDA;
        if (avcodec_open2(m_context.get(), codec, nullptr) < 0) return kCodecError;
        m_frame->format = format;
        m_frame->width = m_context->width;
        m_frame->height = m_context->height;
        if (av_frame_get_buffer(m_frame.get(), 0) < 0) return kOutOfMemory;
        if (!cinepak) {
            m_scale.reset(sws_getContext(int(m_width), int(m_height), AV_PIX_FMT_RGB24, int(m_width), int(m_height),
                                         AV_PIX_FMT_YUV410P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
            if (!m_scale) return kCodecError;
        }
        return kNoError;
    }

    int Encode(std::span<const uint8_t> rgb, std::vector<uint8_t>& frame) override
    {
        const size_t rowBytes = size_t(m_width) * 3;
        if (rgb.size() < rowBytes * m_height) return kBadParameter;
        if (av_frame_make_writable(m_frame.get()) < 0) return kOutOfMemory;
        if (m_codec == ECodec::kCinepak)
            FillPadded(rgb);
        else {
            const uint8_t* source[1] = {rgb.data()};
            const int stride[1] = {int(rowBytes)};
            sws_scale(m_scale.get(), source, stride, 0, int(m_height), m_frame->data, m_frame->linesize);
        }
        m_frame->pts = m_next++;
        m_frame->pict_type = AV_PICTURE_TYPE_I;
        m_frame->key_frame = 1;
        m_frame->quality = m_context->global_quality;
        if (avcodec_send_frame(m_context.get(), m_frame.get()) < 0) return kCodecError;
        const int received = avcodec_receive_packet(m_context.get(), m_packet.get());
        if (received < 0) return kCodecError;
        const bool key = m_packet->flags & AV_PKT_FLAG_KEY;
        frame.assign(m_packet->data, m_packet->data + m_packet->size);
        av_packet_unref(m_packet.get());
        return key ? kNoError : kCodecError;
    }

private:
    void FillPadded(std::span<const uint8_t> rgb)
    {
        const size_t rowBytes = size_t(m_width) * 3;
        const uint32_t paddedHeight = uint32_t(m_frame->height);
        const uint32_t paddedWidth = uint32_t(m_frame->width);
        for (uint32_t y = 0; y < paddedHeight; ++y) {
            const uint8_t* in = rgb.data() + rowBytes * std::min(y, m_height - 1);
            uint8_t* out = m_frame->data[0] + size_t(m_frame->linesize[0]) * y;
            std::memcpy(out, in, rowBytes);
            for (uint32_t x = m_width; x < paddedWidth; ++x) std::memcpy(out + size_t(x) * 3, in + rowBytes - 3, 3);
        }
    }

    ECodec m_codec;
    std::unique_ptr<AVCodecContext, SCodecContextDeleter> m_context;
    std::unique_ptr<AVFrame, SFrameDeleter> m_frame;
    std::unique_ptr<AVPacket, SPacketDeleter> m_packet;
    std::unique_ptr<SwsContext, SScaleDeleter> m_scale;
    int64_t m_next = 0;
};

} // namespace

int MakeAvTileEncoder(ECodec codec, int level, uint32_t width, uint32_t height, std::unique_ptr<CTileEncoder>& encoder)
{
    // The libraries' own messages would only repeat what the result says.
    av_log_set_level(AV_LOG_QUIET);
    if (width > 0xFFFF || height > 0xFFFF) return kCodecError;
    if (codec == ECodec::kSorenson && !(SorensonTakesSide(width) && SorensonTakesSide(height))) return kCodecError;
    auto made = std::make_unique<CAvTileEncoder>(codec, width, height);
    if (const int result = made->Open(level)) return result;
    encoder = std::move(made);
    return kNoError;
}

} // namespace Qtvr
