// Each codec's tiles read back by the independent tools: ffprobe sees the 24-frame tile video in
// the movie and in the tile movie, and the frames ffmpeg decodes match the picture's bands. The
// picture is a photograph of the examples turned on its side: 384 x 512, tiles of 384 x 21
// (Cinepak pads them to 384 x 24 for itself; 8 rows are dropped).
#include "MovieReader.h"
#include "TestImages.h"
#include "WriterFixture.h"
#include "plugins/qtvr/WriterResult.h"

#include <cstdio>
#include <sstream>

namespace QtvrTest {
namespace {

struct SCodecCase {
    const char* name;
    int codec;
    const char* ffmpegName;
    int quality;
    double minPsnr; // dB, over the whole picture and for every tile
};

class CCodecTest : public CWriterTest, public testing::WithParamInterface<SCodecCase> {};

// The video stream of a movie as ffprobe reports it: "codec,width,height,frames".
std::string ProbeVideo(const std::filesystem::path& movie)
{
    std::string out;
    const int status = RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", movie.string()},
                               out);
    EXPECT_EQ(status, 0) << "ffprobe could not read " << movie;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST_P(CCodecTest, ToolsReadTheTwentyFourTilesBack)
{
    const SCodecCase& c = GetParam();
    const SImage image = TurnedPhotograph();
    ASSERT_EQ(image.width, 384u);
    ASSERT_EQ(image.height, 512u);
    WriteBmp(Path("image.bmp"), image);
    SCall call;
    call.codec = c.codec;
    call.quality = c.quality;
    ASSERT_EQ(Write(call), 0);

    const std::string expected = std::string(c.ffmpegName) + ",384,21,24";
    EXPECT_EQ(ProbeVideo(Path("x.mov")), expected);
    EXPECT_EQ(ProbeVideo(Path("tiles.mov")), expected);

    std::string frames;
    ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", Path("x.mov").string(), "-map", "0:v:0", "-f", "rawvideo",
                       "-pix_fmt", "rgb24", "-"},
                      frames),
              0);
    const size_t tileBytes = size_t(384) * 21 * 3;
    ASSERT_EQ(frames.size(), tileBytes * 24);
    const std::span<const uint8_t> decoded(reinterpret_cast<const uint8_t*>(frames.data()), frames.size());
    const std::span<const uint8_t> bands(image.rgb.data(), tileBytes * 24);
    const double psnr = Psnr(decoded, bands);
    double worst = 99;
    for (size_t tile = 0; tile < 24; ++tile)
        worst = std::min(worst, Psnr(decoded.subspan(tile * tileBytes, tileBytes), bands.subspan(tile * tileBytes, tileBytes)));
    std::printf("%s quality %d: PSNR %.2f dB (worst tile %.2f dB)\n", c.name, c.quality, psnr, worst);
    RecordProperty("psnr", std::to_string(psnr));
    EXPECT_GE(psnr, c.minPsnr);
    EXPECT_GE(worst, c.minPsnr - 3);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CCodecTest,
                         testing::Values(SCodecCase {"Sorenson", 0, "svq1", 4, 30}, SCodecCase {"Cinepak", 1, "cinepak", 4, 31},
                                         SCodecCase {"Jpeg", 2, "mjpeg", 4, 32}, SCodecCase {"JpegLossless", 2, "mjpeg", 6, 50}),
                         [](const testing::TestParamInfo<SCodecCase>& info) { return std::string(info.param.name); });

// The one-row example's movie: 24 tiles of 373 pixels across. Sorenson Video's encoder loses the
// last colour rows of a tile 66 high (decoders show green stripes), so such tiles are refused and
// the movie options move the tile height to 64; every codec then decodes to the picture.
class CCodecSizes : public CWriterTest {};

TEST_F(CCodecSizes, TheExampleTilesRoundTripInEveryCodecAndSorensonRefusesSizesItMishandles)
{
    const struct {
        const char* name;
        int codec;
        uint32_t tileHeight;
        int result;
        double minPsnr;
    } kCases[] = {
        {"Sorenson, 66 rows", 0, 66, Qtvr::kCodecError, 0},
        {"Sorenson, 64 rows", 0, 64, 0, 30},
        {"Cinepak, 66 rows", 1, 66, 0, 28},
        {"Jpeg, 66 rows", 2, 66, 0, 30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("x.mov"));
        const SImage image = SyntheticImage(373, c.tileHeight * 24);
        WriteBmp(Path("image.bmp"), image);
        SCall call;
        call.codec = c.codec;
        call.quality = 4;
        ASSERT_EQ(Write(call), c.result);
        if (c.result != 0) {
            EXPECT_FALSE(std::filesystem::exists(Path("x.mov")));
            continue;
        }
        std::string frames;
        ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-i", Path("x.mov").string(), "-map", "0:v:0", "-f",
                           "rawvideo", "-pix_fmt", "rgb24", "-"},
                          frames),
                  0);
        const size_t tileBytes = size_t(373) * c.tileHeight * 3;
        ASSERT_EQ(frames.size(), tileBytes * 24);
        const std::span<const uint8_t> decoded(reinterpret_cast<const uint8_t*>(frames.data()), frames.size());
        for (size_t tile = 0; tile < 24; ++tile)
            EXPECT_GE(Psnr(decoded.subspan(tile * tileBytes, tileBytes),
                           std::span<const uint8_t>(image.rgb).subspan(tile * tileBytes, tileBytes)),
                      c.minPsnr)
                << "tile " << tile;
    }
}

} // namespace
} // namespace QtvrTest
