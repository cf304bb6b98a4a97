// The layer and mask information of a layered PSD/PSB file: one layer per prepared layer of the
// set, each with a transparency channel (opaque where the alpha is not 0), its colour (or grey)
// channels and a user mask holding the alpha, then the global layer mask information. 16-bit files
// keep their layers in an "Lr16" block after an empty layer info.
//
// Layer rectangles are counted from the top of the picture: a layer whose box lies at top (rows from
// the bottom) in a picture of height H spans rows H - top - height to H - top. Layers without a
// prepared bitmap are left out. Names are UTF-8: the Pascal name holds their Latin-1 form ('?' for
// a character Latin-1 cannot hold), "luni" their UTF-16 code units.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {
class CBitmapFileLayer;
class CBitmapFileLayerSet;
class IProgressNotifier;
} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CPsdStream;

// The section, its length back-filled; progress covers the channel data of all layers.
bool WritePsdLayerAndMaskSection(CPsdStream& stream, const CBitmapFileLayerSet& layers, int32_t pictureHeight,
                                 IProgressNotifier* progress);

// A length (back-filled, the data padded to even length), the layer count, the records, then the
// channel data of every layer in the same order, each channel's length back-filled in its record.
bool WritePsdLayerInfo(CPsdStream& stream, const CBitmapFileLayerSet& layers, int32_t pictureHeight,
                       IProgressNotifier* progress);

// One layer record with the layer number; the positions of its channel length fields are appended
// to channelLengths in channel order.
bool WritePsdLayerRecord(CPsdStream& stream, const CBitmapFileLayer& layer, int32_t pictureHeight, int32_t number,
                         std::vector<int64_t>& channelLengths);

// The channel data of one layer, channel by channel, each length back-filled at its position.
bool WritePsdLayerChannels(CPsdStream& stream, const CBitmapFileLayer& layer, std::span<const int64_t> channelLengths,
                           IProgressNotifier* progress);

// The channel ids of a layer in the stream's colour mode, in record order.
std::vector<int16_t> GetPsdLayerChannels(const CPsdStream& stream);

// The name's Latin-1 bytes (at most 255) and UTF-16 code units.
std::string GetPsdPascalName(std::string_view utf8Name);
std::u16string GetPsdUnicodeName(std::string_view utf8Name);

} // namespace Vantor::BitmapIOInternal
