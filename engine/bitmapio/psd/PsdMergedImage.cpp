#include "engine/bitmapio/psd/PsdMergedImage.h"

#include "engine/bitmapio/psd/PsdChannelWriter.h"
#include "engine/bitmapio/psd/PsdSections.h"
#include "engine/bitmapio/psd/PsdStream.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <vector>

namespace Vantor::BitmapIOInternal {

bool WritePsdMergedImage(CPsdStream& stream, CMultiResolutionBitmap& picture, IProgressNotifier* progress)
{
    CPsdRowReader reader(picture, stream.streamKind);
    if (!reader.IsValid()) {
        AddUnexpectedError(stream.GetErrors(), "PSD merged image");
        return false;
    }
    const int32_t width = reader.GetWidth();
    const int32_t height = reader.GetHeight();

    std::vector<int16_t> channels;
    if (stream.IsGrey()) channels = {kPsdChannelRed};
    else channels = {kPsdChannelRed, kPsdChannelGreen, kPsdChannelBlue};
    if (stream.mergedAlpha) channels.push_back(kPsdChannelUserMask);

    if (!stream.WriteUInt16(stream.compression)) return false;
    int64_t table = -1;
    if (stream.compression == kPsdCompressionPackBits) {
        table = stream.Tell();
        const size_t entrySize = stream.psb ? 4 : 2;
        if (table < 0 || !stream.WriteZeros(channels.size() * size_t(height) * entrySize)) return false;
    }

    const bool realColour = stream.compression == kPsdCompressionNone || stream.realMergedWhenCompressed;
    std::vector<uint32_t> rowCounts;
    const double count = double(channels.size());
    for (size_t c = 0; c < channels.size(); ++c) {
        const bool real = realColour || channels[c] == kPsdChannelUserMask;
        CFractionalProgressNotifier part(progress, double(c) / count, double(c + 1) / count);
        CPsdChannelWriter writer(stream, width, stream.IsSixteenBits());
        if (!WritePsdChannelRows(real ? &reader : nullptr, GetPsdComponentOffset(stream.streamKind, channels[c]),
                                 false, width, height, stream.IsSixteenBits(), writer, &part))
            return false;
        rowCounts.insert(rowCounts.end(), writer.GetRowCounts().begin(), writer.GetRowCounts().end());
    }
    return table < 0 || WritePsdRowCountTable(stream, table, rowCounts);
}

} // namespace Vantor::BitmapIOInternal
