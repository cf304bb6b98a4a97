#include "plugins/qtvr/VrAtoms.h"

#include "plugins/qtvr/AtomWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Qtvr {

namespace {

constexpr uint16_t kMajorVersion = 2;
constexpr uint16_t kMinorVersion = 0;
constexpr uint32_t kNodeId = 1;

void Versions(CAtomWriter& w)
{
    w.U16(kMajorVersion);
    w.U16(kMinorVersion);
}

void ImagingAtom(CAtomWriter& w, uint32_t id, uint32_t mode, uint32_t quality, uint32_t directDraw)
{
    CAtomWriter data;
    Versions(data);
    data.U32(mode);
    data.U32(7); // valid flags: correction, quality, direct draw
    data.U32(2); // full correction
    data.U32(quality);
    data.U32(directDraw);
    data.Zeros(6 * 4 + 2 * 4); // imaging properties, reserved
    w.QtLeaf(Fourcc("impn"), id, data.Bytes());
}

void HotSpot(CAtomWriter& w, int number, std::string_view url)
{
    constexpr uint32_t kNameId = 1; // the first id of a string atom under this hot spot
    w.BeginQt(Fourcc("hots"), uint32_t(number));

    char name[32];
    const int length = std::snprintf(name, sizeof name, "Hot Spot Index %d", number);
    CAtomWriter text;
    text.U16(1); // string usage
    text.U16(uint16_t(length));
    text.Text(std::string_view(name, size_t(length)));
    text.U8(0);
    w.QtLeaf(Fourcc("vrsg"), kNameId, text.Bytes());

    CAtomWriter info;
    Versions(info);
    info.U32(Fourcc("url "));
    info.U32(kNameId);
    info.U32(0);            // comment atom id
    info.Zeros(3 * 4);      // cursors
    info.Zeros(3 * 4);      // best pan, tilt, field of view
    info.Zeros(2 * 4);      // best view centre
    info.Zeros(4 * 2);      // hot-spot rectangle
    info.U32(0);            // flags
    info.Zeros(2 * 4);      // reserved
    w.QtLeaf(Fourcc("hsin"), 1, info.Bytes());

    w.QtLeaf(Fourcc("url "), 1, {reinterpret_cast<const uint8_t*>(url.data()), url.size()});
    w.EndQt();
}

} // namespace

SPanoramaValues ComputePanoramaValues(double panRange, double startOffset, uint32_t tileWidth, uint32_t tileHeight)
{
    SPanoramaValues v;
    const double p = std::clamp(std::isnan(panRange) ? 0.0 : panRange, 0.0, 360.0);
    const double t = std::atan(p * 0.00872663888888889 * tileWidth / (24.0 * tileHeight)) * 57.29582790879778;
    const double start = panRange - startOffset;
    v.maxPan = float(p);
    v.tilt = t;
    v.defaultPan = float(start < p ? start : p);
    v.tileWidth = tileWidth;
    v.tileHeight = tileHeight;
    return v;
}

std::vector<uint8_t> PanoramaSampleAtom(const SPanoramaValues& v)
{
    CAtomWriter w;
    Versions(w);
    w.U32(v.imageReferenceIndex);
    w.U32(v.hotSpotReferenceIndex);
    w.F32(0); // minimum pan
    w.F32(v.maxPan);
    w.F32(float(-v.tilt));
    w.F32(float(v.tilt));
    w.F32(0); // minimum field of view
    w.F32(float(2 * v.tilt));
    w.F32(v.defaultPan);
    w.F32(0); // default tilt
    w.F32(float(0.8 * 2 * v.tilt));
    for (int image = 0; image < 2; ++image) { // the image, then the hot spots of the same size
        w.U32(v.tileWidth);
        w.U32(24 * v.tileHeight);
        w.U16(1);
        w.U16(24);
    }
    w.U32(0); // flags
    w.U32(0); // panorama type
    w.U32(0); // reserved
    return w.Take();
}

std::vector<uint8_t> PanoramaSample(const SPanoramaValues& values)
{
    CAtomWriter w;
    w.BeginContainer();
    w.QtLeaf(Fourcc("pdat"), 1, PanoramaSampleAtom(values));
    w.EndContainer();
    return w.Take();
}

std::vector<uint8_t> VrWorldContainer()
{
    CAtomWriter w;
    w.BeginContainer();

    CAtomWriter header;
    Versions(header);
    header.U32(0);       // name atom id
    header.U32(kNodeId); // default node
    header.U32(0);       // world flags
    header.Zeros(2 * 4);
    w.QtLeaf(Fourcc("vrsc"), 1, header.Bytes());

    w.BeginQt(Fourcc("imgp"), 1);
    ImagingAtom(w, 1, 2, 256, 1); // motion
    ImagingAtom(w, 2, 1, 768, 0); // static
    w.EndQt();

    w.BeginQt(Fourcc("vrnp"), 1);
    w.BeginQt(Fourcc("vrni"), kNodeId);
    CAtomWriter location;
    Versions(location);
    location.U32(Fourcc("pano"));
    location.U32(0); // location flags
    location.U32(0); // location data
    location.Zeros(2 * 4);
    w.QtLeaf(Fourcc("nloc"), 1, location.Bytes());
    w.EndQt();
    w.EndQt();

    w.EndContainer();
    return w.Take();
}

std::vector<uint8_t> NodeInfoContainer(std::string_view url)
{
    CAtomWriter w;
    w.BeginContainer();

    CAtomWriter header;
    Versions(header);
    header.U32(Fourcc("pano"));
    header.U32(kNodeId);
    header.U32(0); // name atom id
    header.U32(0); // comment atom id
    header.Zeros(2 * 4);
    w.QtLeaf(Fourcc("ndhd"), 1, header.Bytes());

    w.BeginQt(Fourcc("hspa"), 1);
    for (int n = 1; n <= kHotSpotCount; ++n) HotSpot(w, n, url);
    w.EndQt();

    w.EndContainer();
    return w.Take();
}

} // namespace Qtvr
