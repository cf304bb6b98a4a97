#include "plugins/qtvr/MovieAtom.h"

#include "plugins/qtvr/AtomWriter.h"

#include <algorithm>
#include <chrono>

namespace Qtvr {

namespace {

constexpr uint32_t kUnity = 0x10000;

void Matrix(CAtomWriter& w)
{
    const uint32_t m[9] = {kUnity, 0, 0, 0, kUnity, 0, 0, 0, 0x40000000};
    for (uint32_t v : m) w.U32(v);
}

uint64_t Duration(const STrack& t) { return uint64_t(t.sampleDuration) * t.sampleSizes.size(); }

// The track's duration in the movie's time scale.
uint32_t MovieDuration(const STrack& t, uint32_t movieScale)
{
    return t.timeScale ? uint32_t(Duration(t) * movieScale / t.timeScale) : 0;
}

void Handler(CAtomWriter& w, uint32_t componentType, uint32_t subtype)
{
    w.BeginFull(Fourcc("hdlr"), 0, 0);
    w.U32(componentType);
    w.U32(subtype);
    w.U32(0); // manufacturer
    w.U32(0); // flags
    w.U32(0); // flags mask
    w.PascalString("");
    w.End();
}

void SampleTable(CAtomWriter& w, const STrack& t, uint64_t payloadStart, bool wideOffsets)
{
    w.Begin(Fourcc("stbl"));

    w.BeginFull(Fourcc("stsd"), 0, 0);
    w.U32(1);
    w.Bytes(t.sampleDescription);
    w.End();

    w.BeginFull(Fourcc("stts"), 0, 0);
    w.U32(1);
    w.U32(uint32_t(t.sampleSizes.size()));
    w.U32(t.sampleDuration);
    w.End();

    w.BeginFull(Fourcc("stsc"), 0, 0);
    w.U32(1);
    w.U32(1); // first chunk
    w.U32(uint32_t(t.sampleSizes.size()));
    w.U32(1); // sample description
    w.End();

    w.BeginFull(Fourcc("stsz"), 0, 0);
    w.U32(0); // sizes differ: a table follows
    w.U32(uint32_t(t.sampleSizes.size()));
    for (uint32_t size : t.sampleSizes) w.U32(size);
    w.End();

    w.BeginFull(wideOffsets ? Fourcc("co64") : Fourcc("stco"), 0, 0);
    w.U32(1);
    if (wideOffsets)
        w.U64(payloadStart + t.chunkOffset);
    else
        w.U32(uint32_t(payloadStart + t.chunkOffset));
    w.End();

    w.End();
}

void Track(CAtomWriter& w, const SMovie& movie, const STrack& t, uint64_t payloadStart, bool wideOffsets)
{
    const uint32_t duration = MovieDuration(t, movie.timeScale);
    w.Begin(Fourcc("trak"));

    w.BeginFull(Fourcc("tkhd"), 0, (t.enabled ? 1 : 0) | 2 | 4); // enabled, in movie, in preview
    w.U32(movie.creationTime);
    w.U32(movie.creationTime);
    w.U32(t.id);
    w.U32(0);
    w.U32(duration);
    w.Zeros(8);
    w.U16(0); // layer
    w.U16(0); // alternate group
    w.U16(0); // volume
    w.U16(0);
    Matrix(w);
    w.U32(t.width << 16);
    w.U32(t.height << 16);
    w.End();

    w.Begin(Fourcc("edts"));
    w.BeginFull(Fourcc("elst"), 0, 0);
    w.U32(1);
    w.U32(duration);
    w.U32(0);      // media time
    w.U32(kUnity); // rate
    w.End();
    w.End();

    if (!t.references.empty()) {
        w.Begin(Fourcc("tref"));
        for (const auto& [type, ids] : t.references) {
            w.Begin(type);
            for (uint32_t id : ids) w.U32(id);
            w.End();
        }
        w.End();
    }

    w.Begin(Fourcc("mdia"));
    w.BeginFull(Fourcc("mdhd"), 0, 0);
    w.U32(movie.creationTime);
    w.U32(movie.creationTime);
    w.U32(t.timeScale);
    w.U32(uint32_t(Duration(t)));
    w.U16(0); // language
    w.U16(0); // quality
    w.End();
    Handler(w, Fourcc("mhlr"), t.handler);

    w.Begin(Fourcc("minf"));
    if (t.handler == Fourcc("vide")) {
        w.BeginFull(Fourcc("vmhd"), 0, 1);
        w.U16(0x40); // dither copy
        for (int i = 0; i < 3; ++i) w.U16(0x8000);
        w.End();
    } else {
        w.Begin(Fourcc("gmhd"));
        w.BeginFull(Fourcc("gmin"), 0, 0);
        w.U16(0x40);
        for (int i = 0; i < 3; ++i) w.U16(0x8000);
        w.U16(0); // balance
        w.U16(0);
        w.End();
        w.End();
    }
    Handler(w, Fourcc("dhlr"), Fourcc("alis"));
    w.Begin(Fourcc("dinf"));
    w.BeginFull(Fourcc("dref"), 0, 0);
    w.U32(1);
    w.BeginFull(Fourcc("alis"), 0, 1); // the data lie in this file
    w.End();
    w.End();
    w.End();
    SampleTable(w, t, payloadStart, wideOffsets);
    w.End(); // minf
    w.End(); // mdia

    w.End(); // trak
}

} // namespace

std::vector<uint8_t> MovieAtom(const SMovie& movie, uint64_t payloadStart, bool wideOffsets)
{
    CAtomWriter w;
    w.Begin(Fourcc("moov"));

    uint32_t duration = 0;
    uint32_t nextId = 1;
    for (const STrack& t : movie.tracks) {
        duration = std::max(duration, MovieDuration(t, movie.timeScale));
        nextId = std::max(nextId, t.id + 1);
    }
    w.BeginFull(Fourcc("mvhd"), 0, 0);
    w.U32(movie.creationTime);
    w.U32(movie.creationTime);
    w.U32(movie.timeScale);
    w.U32(duration);
    w.U32(kUnity); // preferred rate
    w.U16(0x100);  // preferred volume
    w.Zeros(10);
    Matrix(w);
    w.Zeros(6 * 4); // preview, poster, selection and current times
    w.U32(nextId);
    w.End();

    for (const STrack& t : movie.tracks) Track(w, movie, t, payloadStart, wideOffsets);

    if (movie.vrController) {
        w.Begin(Fourcc("udta"));
        w.Begin(Fourcc("ctyp"));
        w.U32(Fourcc("qtvr"));
        w.End();
        w.End();
    }

    w.End();
    return w.Take();
}

std::vector<uint8_t> VideoSampleDescription(uint32_t format, std::string_view compressorName, uint32_t width,
                                            uint32_t height, uint32_t quality)
{
    CAtomWriter w;
    w.Begin(format);
    w.Zeros(6);
    w.U16(1); // data reference index
    w.U16(0); // version
    w.U16(0); // revision level
    w.U32(0); // vendor
    w.U32(0); // temporal quality: every frame stands alone
    w.U32(quality);
    w.U16(uint16_t(width));
    w.U16(uint16_t(height));
    w.Fixed16(72.0);
    w.Fixed16(72.0);
    w.U32(0); // data size
    w.U16(1); // frames per sample
    w.PascalString(compressorName, 32);
    w.U16(24);     // depth
    w.U16(0xFFFF); // no colour table
    w.End();
    return w.Take();
}

std::vector<uint8_t> PanoramaSampleDescription()
{
    CAtomWriter w;
    w.Begin(Fourcc("pano"));
    w.Zeros(6);
    w.U16(1);
    w.End();
    return w.Take();
}

std::vector<uint8_t> VrSampleDescription(const std::vector<uint8_t>& world)
{
    CAtomWriter w;
    w.Begin(Fourcc("qtvr"));
    w.U32(0); // reserved
    w.U16(0); // reserved
    w.U16(1); // data reference index
    w.Bytes(world);
    w.End();
    return w.Take();
}

uint32_t MovieClockNow()
{
    constexpr int64_t kFrom1904To1970 = 2082844800;
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    return uint32_t(now + kFrom1904To1970);
}

} // namespace Qtvr
