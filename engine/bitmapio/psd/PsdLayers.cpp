#include "engine/bitmapio/psd/PsdLayers.h"

#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/psd/PsdChannelWriter.h"
#include "engine/bitmapio/psd/PsdStream.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/TextConversion.h"

namespace Vantor::BitmapIOInternal {

namespace {

constexpr uint8_t kOpacity = 255;
constexpr uint8_t kLayerFlags = 9; // transparency protected; bit 4 is meaningful
constexpr size_t kLayerNamePadding = 4;
constexpr int32_t kMostLayers = 0x7FFF;

bool HasPixels(const CBitmapFileLayer& layer)
{
    return layer.preparedBitmap && layer.width > 0 && layer.height > 0;
}

struct SRectangle {
    int32_t top, left, bottom, right;
};

SRectangle GetRectangle(const CBitmapFileLayer& layer, int32_t pictureHeight)
{
    return {pictureHeight - layer.top - layer.height, layer.left, pictureHeight - layer.top, layer.left + layer.width};
}

bool WriteRectangle(CPsdStream& stream, const SRectangle& r)
{
    return stream.WriteUInt32(uint32_t(r.top)) && stream.WriteUInt32(uint32_t(r.left)) &&
           stream.WriteUInt32(uint32_t(r.bottom)) && stream.WriteUInt32(uint32_t(r.right));
}

// An additional information block of a layer record: "8BIM", the key, a 32-bit length, the data.
bool WriteRecordBlock(CPsdStream& stream, const char* key, std::span<const uint8_t> data)
{
    return stream.WriteText("8BIM") && stream.WriteText(key) && stream.WriteUInt32(uint32_t(data.size())) &&
           stream.WriteBytes(data);
}

bool WriteRecordBlock32(CPsdStream& stream, const char* key, uint32_t value)
{
    const uint8_t data[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return WriteRecordBlock(stream, key, data);
}

bool WriteUnicodeName(CPsdStream& stream, std::string_view name)
{
    const std::u16string units = GetPsdUnicodeName(name);
    std::vector<uint8_t> data;
    const uint32_t n = uint32_t(units.size());
    data.push_back(uint8_t(n >> 24));
    data.push_back(uint8_t(n >> 16));
    data.push_back(uint8_t(n >> 8));
    data.push_back(uint8_t(n));
    for (const char16_t unit : units) {
        data.push_back(uint8_t(unit >> 8));
        data.push_back(uint8_t(unit));
    }
    data.resize((data.size() + 3) / 4 * 4, 0);
    return WriteRecordBlock(stream, "luni", data);
}

// Global layer mask information: overlay colour space 0, colour 0xFFFF 0 0 0, opacity 50, kind 128.
constexpr uint16_t kGlobalMask[] = {0, 0xFFFF, 0, 0, 0, 50};
constexpr uint8_t kGlobalMaskKind = 128;

bool WriteGlobalMaskValues(CPsdStream& stream)
{
    for (const uint16_t v : kGlobalMask)
        if (!stream.WriteUInt16(v)) return false;
    return stream.WriteByte(kGlobalMaskKind) && stream.WriteByte(0);
}

// A global additional information block; its length is 64-bit in PSB files for these keys.
bool WriteGlobalBlockHeader(CPsdStream& stream, const char* key, uint64_t length)
{
    return stream.WriteText("8BIM") && stream.WriteText(key) && stream.WriteLength(length);
}

} // namespace

std::string GetPsdPascalName(std::string_view utf8Name)
{
    std::string name = ToNarrow(ToWide(utf8Name, kCodePageUtf8), kCodePageLatin1);
    if (name.size() > 255) name.resize(255);
    return name;
}

std::u16string GetPsdUnicodeName(std::string_view utf8Name)
{
    std::u16string units;
    for (const wchar_t c : ToWide(utf8Name, kCodePageUtf8)) {
        const uint32_t code = uint32_t(c);
        if (code >= 0x10000) {
            units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(char16_t(code));
        }
    }
    return units;
}

std::vector<int16_t> GetPsdLayerChannels(const CPsdStream& stream)
{
    if (stream.IsGrey()) return {kPsdChannelTransparency, kPsdChannelRed, kPsdChannelUserMask};
    return {kPsdChannelTransparency, kPsdChannelRed, kPsdChannelGreen, kPsdChannelBlue, kPsdChannelUserMask};
}

bool WritePsdLayerRecord(CPsdStream& stream, const CBitmapFileLayer& layer, int32_t pictureHeight, int32_t number,
                         std::vector<int64_t>& channelLengths)
{
    const SRectangle rectangle = GetRectangle(layer, pictureHeight);
    if (!WriteRectangle(stream, rectangle)) return false;

    const std::vector<int16_t> channels = GetPsdLayerChannels(stream);
    if (!stream.WriteUInt16(uint16_t(channels.size()))) return false;
    for (const int16_t id : channels) {
        if (!stream.WriteInt16(id)) return false;
        const int64_t position = stream.Tell();
        if (position < 0 || !stream.WriteLength(0)) return false;
        channelLengths.push_back(position);
    }
    if (!stream.WriteText("8BIM") || !stream.WriteText("norm") || !stream.WriteByte(kOpacity) ||
        !stream.WriteByte(0) || !stream.WriteByte(kLayerFlags) || !stream.WriteByte(0))
        return false;

    const int64_t extra = stream.Tell();
    if (extra < 0 || !stream.WriteUInt32(0)) return false;
    // Layer mask data: the user mask covers the layer's rectangle, default colour 0, flags 0.
    if (!stream.WriteUInt32(20) || !WriteRectangle(stream, rectangle) || !stream.WriteByte(0) ||
        !stream.WriteByte(0) || !stream.WriteZeros(2))
        return false;
    // Blending ranges, all passing everything: the composite and each channel but transparency.
    const uint32_t ranges = uint32_t(channels.size());
    if (!stream.WriteUInt32(ranges * 8)) return false;
    for (uint32_t i = 0; i < 2 * ranges; ++i)
        if (!stream.WriteUInt32(0x0000FFFF)) return false;
    if (!stream.WritePascalString(GetPsdPascalName(layer.name), kLayerNamePadding)) return false;
    static constexpr uint8_t kZeros[16] = {};
    if (!WriteUnicodeName(stream, layer.name) || !WriteRecordBlock32(stream, "lyid", uint32_t(number)) ||
        !WriteRecordBlock32(stream, "clbl", 0x01000000) || !WriteRecordBlock32(stream, "infx", 0) ||
        !WriteRecordBlock32(stream, "knko", 0) || !WriteRecordBlock32(stream, "lspf", 1) ||
        !WriteRecordBlock(stream, "lclr", std::span(kZeros, 8)) || !WriteRecordBlock(stream, "fxrp", kZeros))
        return false;
    const int64_t end = stream.Tell();
    return end >= 0 && stream.BackFillUInt32(extra, uint64_t(end - extra - 4));
}

bool WritePsdLayerChannels(CPsdStream& stream, const CBitmapFileLayer& layer, std::span<const int64_t> channelLengths,
                           IProgressNotifier* progress)
{
    CMultiResolutionBitmap& bitmap = *layer.preparedBitmap;
    CPsdRowReader own(bitmap, bitmap.GetPixelKind());
    CPsdRowReader converted(bitmap, stream.streamKind);
    if (!own.IsValid() || !converted.IsValid()) {
        AddUnexpectedError(stream.GetErrors(), "PSD layer pixels");
        return false;
    }
    const std::vector<int16_t> channels = GetPsdLayerChannels(stream);
    const double count = double(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        CFractionalProgressNotifier part(progress, double(i) / count, double(i + 1) / count);
        uint64_t length = 0;
        const bool written = channels[i] == kPsdChannelTransparency
                                 ? WritePsdTransparencyChannel(stream, own, &part, length)
                                 : WritePsdChannels(stream, converted, channels[i], &part, length);
        if (!written || !stream.BackFillLength(channelLengths[i], length)) return false;
    }
    return true;
}

bool WritePsdLayerInfo(CPsdStream& stream, const CBitmapFileLayerSet& layers, int32_t pictureHeight,
                       IProgressNotifier* progress)
{
    std::vector<const CBitmapFileLayer*> written;
    for (const CBitmapFileLayer& layer : layers.layers)
        if (HasPixels(layer)) written.push_back(&layer);
    if (written.size() > size_t(kMostLayers)) {
        AddUnexpectedError(stream.GetErrors(), "PSD layer count");
        return false;
    }

    const int64_t start = stream.Tell();
    if (start < 0 || !stream.WriteLength(0) || !stream.WriteUInt16(uint16_t(written.size()))) return false;
    std::vector<int64_t> channelLengths;
    for (size_t i = 0; i < written.size(); ++i)
        if (!WritePsdLayerRecord(stream, *written[i], pictureHeight, int32_t(i + 1), channelLengths)) return false;

    const size_t perLayer = GetPsdLayerChannels(stream).size();
    const double count = double(written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        CFractionalProgressNotifier part(progress, double(i) / count, double(i + 1) / count);
        if (!WritePsdLayerChannels(stream, *written[i], std::span(channelLengths).subspan(i * perLayer, perLayer),
                                   &part))
            return false;
    }

    int64_t end = stream.Tell();
    if (end < 0) return false;
    if (end % 2 != 0) {
        if (!stream.WriteByte(0)) return false;
        ++end;
    }
    return stream.BackFillLength(start, uint64_t(end - start) - stream.GetLengthSize());
}

bool WritePsdLayerAndMaskSection(CPsdStream& stream, const CBitmapFileLayerSet& layers, int32_t pictureHeight,
                                 IProgressNotifier* progress)
{
    const int64_t start = stream.Tell();
    if (start < 0 || !stream.WriteLength(0)) return false;

    if (!stream.IsSixteenBits()) {
        if (!WritePsdLayerInfo(stream, layers, pictureHeight, progress)) return false;
        if (!stream.WriteUInt32(14) || !WriteGlobalMaskValues(stream)) return false;
    } else {
        // An empty layer info and global layer mask information; the layers follow in "Lr16".
        if (!stream.WriteLength(0) || !stream.WriteUInt32(0)) return false;
        if (!WriteGlobalBlockHeader(stream, "Mt16", 0)) return false;
        const int64_t block = stream.Tell();
        if (block < 0 || !stream.WriteText("8BIM") || !stream.WriteText("Lr16")) return false;
        // The layer info's own length is the block's length.
        if (!WritePsdLayerInfo(stream, layers, pictureHeight, progress)) return false;
        const int64_t end = stream.Tell();
        if (end < 0 || !stream.WriteZeros(size_t((4 - (end - block) % 4) % 4))) return false;
        if (!WriteGlobalBlockHeader(stream, "LMsk", 14) || !WriteGlobalMaskValues(stream) || !stream.WriteZeros(2))
            return false;
        if (!stream.WriteText("8BIM") || !stream.WriteText("Pat2") || !stream.WriteUInt32(0)) return false;
    }

    const int64_t end = stream.Tell();
    return end >= 0 && stream.BackFillLength(start, uint64_t(end - start) - stream.GetLengthSize());
}

} // namespace Vantor::BitmapIOInternal
