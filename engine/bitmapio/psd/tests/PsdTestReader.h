// A small reader of layered PSD/PSB files for the tests, written from the file format alone (it
// shares no code with the writer): header, image resources, layer records with their channel data
// (plain, PackBits or zip with prediction, in the layer info or in an "Lr16" block) and the merged
// image. Every read is bounds-checked; any inconsistency (a length that does not match what it
// covers, stray bytes, a truncated stream) makes the read fail with a reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace PsdTest {

struct SChannel {
    int16_t id = 0;
    uint64_t length = 0;      // from the layer record
    uint16_t compression = 0; // from the channel data
    std::vector<uint16_t> samples; // rows from the top
};

struct SRect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const SRect&) const = default;
};

struct SLayer {
    SRect rect;
    std::vector<SChannel> channels;
    std::string blendMode;
    int opacity = 0;
    int flags = 0;
    bool hasMask = false;
    SRect maskRect;
    int maskDefaultColour = -1;
    std::vector<uint8_t> pascalName; // without the length byte and padding
    size_t pascalNameBytes = 0;      // with the length byte and padding
    std::u16string unicodeName;
    uint32_t unicodeBlockLength = 0;
    int32_t layerId = -1;
    std::vector<std::string> blockKeys; // of the extra data, in order
    int blendingRangePairs = 0;

    const SChannel* Find(int16_t id) const
    {
        for (const SChannel& c : channels)
            if (c.id == id) return &c;
        return nullptr;
    }
    int32_t Width() const { return rect.right - rect.left; }
    int32_t Height() const { return rect.bottom - rect.top; }
};

struct SGlobalBlock {
    std::string key;
    uint64_t length = 0;
    size_t lengthSize = 0;
};

struct SFile {
    int version = 0;
    int channelCount = 0;
    int32_t width = 0, height = 0;
    int depth = 0;
    int colourMode = 0;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> resources;
    uint64_t layerInfoLength = 0; // of the plain layer info
    bool layersInLr16 = false;
    std::vector<SGlobalBlock> globalBlocks;
    std::vector<SLayer> layers;
    uint16_t mergedCompression = 0;
    std::vector<std::vector<uint16_t>> merged; // per channel, rows from the top
};

// Reads the whole file; false with the reason in error.
bool ReadPsd(const std::filesystem::path& path, SFile& file, std::string& error);

} // namespace PsdTest
