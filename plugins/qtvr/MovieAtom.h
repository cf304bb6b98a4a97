// The movie resource ('moov') of a movie whose samples lie in one 'mdat' of the same file: each
// track's samples lie together (one chunk), so a track is described by its handler, sizes,
// timing, sample description, sample sizes and where its chunk starts.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace Qtvr {

struct STrack {
    uint32_t id = 0;
    uint32_t handler = 0; // media type: 'vide', 'pano', 'qtvr'
    bool enabled = true;
    uint32_t width = 0, height = 0; // pixels
    uint32_t timeScale = 0;         // the media's
    uint32_t sampleDuration = 0;    // in the media's time scale
    std::vector<uint32_t> sampleSizes;
    uint64_t chunkOffset = 0;       // from the start of the 'mdat' payload
    std::vector<uint8_t> sampleDescription; // the whole 'stsd' entry
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> references; // type, track ids
};

struct SMovie {
    uint32_t timeScale = 600;
    uint32_t creationTime = 0; // seconds since 1904
    std::vector<STrack> tracks;
    bool vrController = false; // user data 'ctyp' = 'qtvr'
};

// The 'moov' atom, with chunk offsets counted from payloadStart (the file offset of the 'mdat'
// payload); wideOffsets writes them as 64-bit ('co64').
std::vector<uint8_t> MovieAtom(const SMovie& movie, uint64_t payloadStart, bool wideOffsets);

// A video sample description entry for tiles of width x height.
std::vector<uint8_t> VideoSampleDescription(uint32_t format, std::string_view compressorName, uint32_t width,
                                            uint32_t height, uint32_t quality);
// The panorama track's 16-byte entry.
std::vector<uint8_t> PanoramaSampleDescription();
// The VR track's entry: 16 bytes of header, then the VR world container.
std::vector<uint8_t> VrSampleDescription(const std::vector<uint8_t>& world);

// Now as seconds since 1904, the movie clock's origin.
uint32_t MovieClockNow();

} // namespace Qtvr
