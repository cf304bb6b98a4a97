#include "plugins/qtvr/PanoramaMovieWriter.h"

#include "plugins/qtvr/AtomWriter.h"
#include "plugins/qtvr/BmpSource.h"
#include "plugins/qtvr/FileHandle.h"
#include "plugins/qtvr/MovieAtom.h"
#include "plugins/qtvr/TileEncoder.h"
#include "plugins/qtvr/VrAtoms.h"
#include "plugins/qtvr/WriterResult.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>

namespace Qtvr {

namespace {

constexpr uint32_t kTileCount = 24;
constexpr uint32_t kTileMovieScale = 600;
constexpr uint32_t kTileDuration = 300; // of a tile in the tile movie, and in the VR movie at 3600
constexpr uint32_t kVrScale = 3600;
constexpr uint32_t kVrDuration = 7200;
constexpr uint32_t kVrTrackId = 1, kPanoramaTrackId = 2, kImageTrackId = 3;
constexpr uint64_t kCopyBlock = 4u << 20;

// The tiles as they lie in the tile movie.
struct STiles {
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> offsets; // in the tile movie's file
    uint64_t Total() const
    {
        uint64_t sum = 0;
        for (uint32_t s : sizes) sum += s;
        return sum;
    }
};

// A plain atom header of a 'mdat' of payload bytes: 8 bytes, or 16 with a 64-bit size.
std::vector<uint8_t> DataAtomHeader(uint64_t payload, bool wide)
{
    CAtomWriter w;
    if (wide) {
        w.U32(1);
        w.U32(Fourcc("mdat"));
        w.U64(payload + 16);
    } else {
        w.U32(uint32_t(payload + 8));
        w.U32(Fourcc("mdat"));
    }
    return w.Take();
}

uint16_t TrackSide(int pixels) { return uint16_t(std::clamp(pixels, 0, 0xFFFF)); }

// Writes the tile movie: one 'mdat' with the 24 compressed tiles, then its movie resource with
// one video track. The file stays open in `file` for the tiles to be copied from.
int WriteTileMovie(const CBmpSource& image, CTileEncoder& encoder, uint32_t quality, const std::filesystem::path& path,
                   CFileHandle& file, STiles& tiles)
{
    if (const int error = file.Create(path)) return ResultFromErrno(error);
    const uint32_t width = image.Width();
    const uint32_t tileHeight = image.Height() / kTileCount;
    std::vector<uint8_t> band(size_t(width) * 3 * tileHeight);
    std::vector<uint8_t> frame;
    constexpr uint64_t kPayloadStart = 16; // after the 64-bit 'mdat' header
    uint64_t at = kPayloadStart;
    for (uint32_t tile = 0; tile < kTileCount; ++tile) {
        if (const int result = image.ReadRows(tile * tileHeight, tileHeight, band)) return result;
        if (const int result = encoder.Encode(band, frame)) return result;
        if (frame.empty() || frame.size() > UINT32_MAX) return kCodecError;
        if (const int error = file.WriteAt(at, frame)) return ResultFromErrno(error);
        tiles.sizes.push_back(uint32_t(frame.size()));
        tiles.offsets.push_back(at);
        at += frame.size();
    }
    const uint64_t payload = at - kPayloadStart;
    if (const int error = file.WriteAt(0, DataAtomHeader(payload, true))) return ResultFromErrno(error);

    SMovie movie;
    movie.timeScale = kTileMovieScale;
    movie.creationTime = MovieClockNow();
    STrack track;
    track.id = 1;
    track.handler = Fourcc("vide");
    track.width = width;
    track.height = tileHeight;
    track.timeScale = kTileMovieScale;
    track.sampleDuration = kTileDuration;
    track.sampleSizes = tiles.sizes;
    track.sampleDescription = VideoSampleDescription(encoder.Format(), encoder.CompressorName(), width, tileHeight, quality);
    movie.tracks.push_back(std::move(track));
    const std::vector<uint8_t> resource = MovieAtom(movie, kPayloadStart, at > UINT32_MAX);
    if (const int error = file.WriteAt(at, resource)) return ResultFromErrno(error);
    return kNoError;
}

// A new hidden file beside the movie; removed on destruction unless kept.
class CPartFile {
public:
    ~CPartFile()
    {
        if (!m_path.empty()) {
            m_file.Close();
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }

    int Create(const std::filesystem::path& movie)
    {
        std::random_device random;
        const std::filesystem::path folder = movie.has_parent_path() ? movie.parent_path() : ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
            const std::filesystem::path path = folder / ("." + movie.filename().string() + suffix);
            const int error = m_file.CreateNew(path);
            if (!error) {
                m_path = path;
                return kNoError;
            }
            if (error != EEXIST) return ResultFromErrno(error);
        }
        return kIoError;
    }

    CFileHandle& File() { return m_file; }

    // Completes the file and gives it the movie's name.
    int Commit(const std::filesystem::path& movie)
    {
        if (const int error = m_file.SyncAndClose()) return ResultFromErrno(error);
        std::error_code error;
        std::filesystem::rename(m_path, movie, error);
        if (error) return ResultFromErrno(error.value());
        m_path.clear();
        return kNoError;
    }

private:
    std::filesystem::path m_path;
    CFileHandle m_file;
};

int CopyTiles(const CFileHandle& from, const STiles& tiles, const CFileHandle& to, uint64_t at)
{
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < tiles.sizes.size(); ++i) {
        for (uint64_t done = 0; done < tiles.sizes[i];) {
            const size_t count = size_t(std::min<uint64_t>(kCopyBlock, tiles.sizes[i] - done));
            buffer.resize(count);
            if (const int error = from.ReadAt(tiles.offsets[i] + done, buffer)) return ResultFromErrno(error);
            if (const int error = to.WriteAt(at, buffer)) return ResultFromErrno(error);
            done += count;
            at += count;
        }
    }
    return kNoError;
}

int WriteVrMovie(const SWriterParameters& p, const CBmpSource& image, const CTileEncoder& encoder, uint32_t quality,
                 const CFileHandle& tileFile, const STiles& tiles)
{
    const uint32_t tileWidth = image.Width();
    const uint32_t tileHeight = image.Height() / kTileCount;
    SPanoramaValues values = ComputePanoramaValues(p.panRange, p.startOffset, tileWidth, tileHeight);
    values.imageReferenceIndex = 1; // the first (only) 'imgt' reference of the panorama track
    values.hotSpotReferenceIndex = 0;
    const std::vector<uint8_t> panoramaSample = PanoramaSample(values);
    const std::vector<uint8_t> nodeInfo = NodeInfoContainer(p.hotSpotUrl);
    const uint64_t tileBytes = tiles.Total();

    SMovie movie;
    movie.timeScale = kVrScale;
    movie.creationTime = MovieClockNow();
    movie.vrController = true;

    STrack vr;
    vr.id = kVrTrackId;
    vr.handler = Fourcc("qtvr");
    vr.width = TrackSide(p.viewWidth);
    vr.height = TrackSide(p.viewHeight);
    vr.timeScale = kVrScale;
    vr.sampleDuration = kVrDuration;
    vr.sampleSizes = {uint32_t(nodeInfo.size())};
    vr.chunkOffset = tileBytes + panoramaSample.size();
    vr.sampleDescription = VrSampleDescription(VrWorldContainer());
    vr.references = {{Fourcc("pano"), {kPanoramaTrackId}}};

    STrack panorama;
    panorama.id = kPanoramaTrackId;
    panorama.handler = Fourcc("pano");
    panorama.width = vr.width;
    panorama.height = vr.height;
    panorama.timeScale = kVrScale;
    panorama.sampleDuration = kVrDuration;
    panorama.sampleSizes = {uint32_t(panoramaSample.size())};
    panorama.chunkOffset = tileBytes;
    panorama.sampleDescription = PanoramaSampleDescription();
    panorama.references = {{Fourcc("imgt"), {kImageTrackId}}};

    STrack imageTrack;
    imageTrack.id = kImageTrackId;
    imageTrack.handler = Fourcc("vide");
    imageTrack.enabled = false;
    imageTrack.width = tileWidth;
    imageTrack.height = tileHeight;
    imageTrack.timeScale = kVrScale;
    imageTrack.sampleDuration = kTileDuration;
    imageTrack.sampleSizes = tiles.sizes;
    imageTrack.chunkOffset = 0;
    imageTrack.sampleDescription =
        VideoSampleDescription(encoder.Format(), encoder.CompressorName(), tileWidth, tileHeight, quality);

    movie.tracks = {std::move(vr), std::move(panorama), std::move(imageTrack)};

    // The chunk offsets depend on the resource's size, which depends only on their width.
    const uint64_t payload = tileBytes + panoramaSample.size() + nodeInfo.size();
    const bool wideData = payload + 8 > UINT32_MAX;
    const uint64_t headerSize = wideData ? 16 : 8;
    bool wideOffsets = MovieAtom(movie, 0, false).size() + headerSize + payload > UINT32_MAX;
    const uint64_t payloadStart = MovieAtom(movie, 0, wideOffsets).size() + headerSize;
    const std::vector<uint8_t> resource = MovieAtom(movie, payloadStart, wideOffsets);

    CPartFile part;
    if (const int result = part.Create(p.movie)) return result;
    const CFileHandle& out = part.File();
    if (const int error = out.WriteAt(0, resource)) return ResultFromErrno(error);
    if (const int error = out.WriteAt(resource.size(), DataAtomHeader(payload, wideData))) return ResultFromErrno(error);
    if (const int result = CopyTiles(tileFile, tiles, out, payloadStart)) return result;
    if (const int error = out.WriteAt(payloadStart + tileBytes, panoramaSample)) return ResultFromErrno(error);
    if (const int error = out.WriteAt(payloadStart + tileBytes + panoramaSample.size(), nodeInfo))
        return ResultFromErrno(error);
    return part.Commit(p.movie);
}

} // namespace

int WritePanoramaMovie(const SWriterParameters& p)
{
    if (p.image.empty() || p.tileMovie.empty() || p.movie.empty()) return kBadParameter;

    // Everything that can be refused is checked before any file is written.
    CBmpSource image;
    if (const int result = image.Open(p.image)) return result;
    std::error_code ignored;
    if (std::filesystem::equivalent(p.image, p.tileMovie, ignored)) return kBadParameter; // would destroy the image
    if (image.Height() < kTileCount) return kBadParameter;
    const int level = QualityLevel(p.quality);
    std::unique_ptr<CTileEncoder> encoder;
    if (const int result = CTileEncoder::Make(CodecFromParameter(p.codec), level, image.Width(),
                                              image.Height() / kTileCount, encoder))
        return result;

    CFileHandle tileFile;
    STiles tiles;
    if (const int result = WriteTileMovie(image, *encoder, CodecQuality(level), p.tileMovie, tileFile, tiles))
        return result;
    return WriteVrMovie(p, image, *encoder, CodecQuality(level), tileFile, tiles);
}

} // namespace Qtvr
