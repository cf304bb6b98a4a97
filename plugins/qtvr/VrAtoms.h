// The VR panorama's own structures, as atom containers: the panorama sample (one 'pdat'), the VR
// world (the 'qtvr' sample description's body) and the node information (the 'qtvr' sample) with
// its 254 hot-spot definitions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Qtvr {

constexpr int kHotSpotCount = 254;

// What 'pdat' says of the panorama.
struct SPanoramaValues {
    uint32_t imageReferenceIndex = 1;
    uint32_t hotSpotReferenceIndex = 0; // 0: no hot-spot track
    float maxPan = 0;                   // P
    double tilt = 0;                    // T: tilt from -T to T, field of view up to 2T
    float defaultPan = 0;               // D
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
};

// P = panRange clamped to 0..360; T from P and the tile size; D = panRange - startOffset when that
// is below P, else P.
SPanoramaValues ComputePanoramaValues(double panRange, double startOffset, uint32_t tileWidth, uint32_t tileHeight);

// The 84 bytes of 'pdat'.
std::vector<uint8_t> PanoramaSampleAtom(const SPanoramaValues& values);
// The panorama track's sample: an atom container holding 'pdat'.
std::vector<uint8_t> PanoramaSample(const SPanoramaValues& values);
// The VR world container: header, imaging parent with two imaging atoms, node parent.
std::vector<uint8_t> VrWorldContainer();
// The node information container: node header and the hot-spot parent, every hot spot linking
// to url.
std::vector<uint8_t> NodeInfoContainer(std::string_view url);

} // namespace Qtvr
