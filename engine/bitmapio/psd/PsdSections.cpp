#include "engine/bitmapio/psd/PsdSections.h"

#include "engine/bitmapio/IptcBlock.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/bitmapio/psd/PsdStream.h"
#include "engine/foundation/Error.h"

#include <vector>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr uint16_t kColourModeGrey = 1;
constexpr uint16_t kColourModeRgb = 3;
constexpr size_t kIptcPadding = 4;

} // namespace

int32_t GetPsdMergedChannelCount(const CPsdStream& stream)
{
    return (stream.IsGrey() ? 1 : 3) + (stream.mergedAlpha ? 1 : 0);
}

bool WritePsdHeader(CPsdStream& stream, int32_t width, int32_t height)
{
    return stream.WriteText("8BPS") && stream.WriteUInt16(stream.psb ? 2 : 1) && stream.WriteZeros(6) &&
           stream.WriteUInt16(uint16_t(GetPsdMergedChannelCount(stream))) && stream.WriteUInt32(uint32_t(height)) &&
           stream.WriteUInt32(uint32_t(width)) && stream.WriteUInt16(stream.IsSixteenBits() ? 16 : 8) &&
           stream.WriteUInt16(stream.IsGrey() ? kColourModeGrey : kColourModeRgb) && stream.WriteUInt32(0);
}

bool WritePsdImageResource(CPsdStream& stream, uint16_t id, std::string_view name, std::span<const uint8_t> data)
{
    if (data.size() > 0xFFFFFFFFu) {
        stream.GetErrors().AddError(kMessagePsdTooLarge);
        return false;
    }
    // Resource data is padded to even length; the size field gives the data's own size.
    return stream.WriteText("8BIM") && stream.WriteUInt16(id) && stream.WritePascalString(name, 2) &&
           stream.WriteUInt32(uint32_t(data.size())) && stream.WriteBytes(data) && stream.WriteZeros(data.size() % 2);
}

bool WritePsdImageResources(CPsdStream& stream)
{
    const int64_t start = stream.Tell();
    if (start < 0 || !stream.WriteUInt32(0)) return false;
    if (const CTagMap* metadata = stream.metadata) {
        if (stream.allMetadata != 0) {
            std::vector<uint8_t> iptc;
            if (!BuildIptcBlock(*metadata, iptc, kIptcPadding))
                stream.GetErrors().AddWarning(kMessagePsdIptcLeftOut);
            else if (!iptc.empty() && !WritePsdImageResource(stream, kPsdResourceIptc, "", iptc))
                return false;
        }
        if (const CTag* profile = metadata->GetTag(kTagIccProfile))
            if (!WritePsdImageResource(stream, kPsdResourceIccProfile, "", profile->GetBytes())) return false;
    }
    const int64_t end = stream.Tell();
    return end >= 0 && stream.BackFillUInt32(start, uint64_t(end - start - 4));
}

} // namespace Vantor::BitmapIOInternal
