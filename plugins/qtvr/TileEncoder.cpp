#include "plugins/qtvr/TileEncoder.h"

#include "plugins/qtvr/WriterResult.h"

namespace Qtvr {

ECodec CodecFromParameter(int parameter)
{
    switch (parameter) {
    case 1: return ECodec::kCinepak;
    case 2: return ECodec::kJpeg;
    default: return ECodec::kSorenson;
    }
}

int QualityLevel(int parameter) { return parameter >= 1 && parameter <= 6 ? parameter : 4; }

uint32_t CodecQuality(int level)
{
    static constexpr uint32_t kQualities[] = {0, 0x100, 0x200, 0x300, 0x3FF, 0x400};
    return kQualities[QualityLevel(level) - 1];
}

int CTileEncoder::Make(ECodec codec, int level, uint32_t width, uint32_t height, std::unique_ptr<CTileEncoder>& encoder)
{
    encoder.reset();
    if (width == 0 || height == 0) return kBadParameter;
    return codec == ECodec::kJpeg ? MakeJpegTileEncoder(QualityLevel(level), width, height, encoder)
                                  : MakeAvTileEncoder(codec, QualityLevel(level), width, height, encoder);
}

} // namespace Qtvr
