// The writer's values, refusals and files: what it derives from the pan parameters, what it
// refuses before writing anything, and which files it leaves.
#include "MovieReader.h"
#include "TestImages.h"
#include "WriterFixture.h"

#include "plugins/qtvr/VrAtoms.h"
#include "plugins/qtvr/WriterResult.h"

#include <fstream>
#include <iterator>

namespace QtvrTest {
namespace {

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PanoramaValues, PanIsClampedAndDefaultPanStaysWithinIt)
{
    struct {
        double pan, offset;
        float maxPan, defaultPan;
    } const cases[] = {
        {400, 0, 360, 360}, {360, 0, 360, 360}, {180, 20, 180, 160}, {360, -10, 360, 360}, {90, 90, 90, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pan << " " << c.offset);
        const Qtvr::SPanoramaValues v = Qtvr::ComputePanoramaValues(c.pan, c.offset, 300, 50);
        EXPECT_EQ(v.maxPan, c.maxPan);
        EXPECT_EQ(v.defaultPan, c.defaultPan);
    }
    // Tilt: half the vertical angle a cylinder of the pan range gives the image's height.
    EXPECT_NEAR(Qtvr::ComputePanoramaValues(360, 0, 300, 50).tilt, 38.1460, 1e-3);
    EXPECT_NEAR(Qtvr::ComputePanoramaValues(180, 0, 300, 50).tilt, 21.4399, 1e-3);
}

class CWriterFilesTest : public CWriterTest {};

TEST_F(CWriterFilesTest, FilesNamedFromTheOutputAreLeftAloneAndTheMovieIsReplaced)
{
    WriteBmp(Path("image.bmp"), SyntheticImage(48, 48));
    std::ofstream(Path("x.mot")) << "mine";
    std::ofstream(Path("x.mos")) << "mine too";
    std::ofstream(Path("x.mov")) << "an older file";
    ASSERT_EQ(Write({}), 0);
    EXPECT_EQ(Contents(Path("x.mot")), "mine");
    EXPECT_EQ(Contents(Path("x.mos")), "mine too");
    EXPECT_EQ(Names(), (std::set<std::string> {"image.bmp", "tiles.mov", "x.mov", "x.mot", "x.mos"}));
    const CMovieFile movie(Path("x.mov"));
    EXPECT_EQ(movie.Tracks().size(), 3u);
}

TEST_F(CWriterFilesTest, OutputEndingInTIsWrittenUnderItsOwnName)
{
    WriteBmp(Path("image.bmp"), SyntheticImage(48, 48));
    ASSERT_EQ(Write({}, "pano.movt"), 0);
    EXPECT_EQ(Names(), (std::set<std::string> {"image.bmp", "tiles.mov", "pano.movt"}));
}

TEST_F(CWriterFilesTest, TileMovieHoldsTheTilesAsAPlainVideoTrack)
{
    WriteBmp(Path("image.bmp"), SyntheticImage(48, 48));
    ASSERT_EQ(Write({}), 0);
    const CMovieFile tiles(Path("tiles.mov"));
    ASSERT_EQ(tiles.Tracks().size(), 1u);
    const SAtom& track = *tiles.Tracks()[0];
    EXPECT_EQ(CMovieFile::Handler(track), "vide");
    EXPECT_EQ(CMovieFile::SampleCount(track), 24u);
    const SAtom* mdhd = track.Find("mdia/mdhd");
    ASSERT_TRUE(mdhd);
    EXPECT_EQ(Be32(mdhd->payload, 12), 600u);
    EXPECT_EQ(Be32(mdhd->payload, 16), 7200u);
    // The movie's image track carries the same compressed tiles.
    const CMovieFile movie(Path("x.mov"));
    for (size_t n = 0; n < 24; ++n) {
        const auto a = tiles.Sample(track, n);
        const auto b = movie.Sample(*movie.Tracks()[2], n);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "tile " << n;
    }
}

TEST_F(CWriterFilesTest, TopDownAndBottomUpImagesGiveTheSameTiles)
{
    const SImage image = SyntheticImage(40, 72);
    WriteBmp(Path("image.bmp"), image, true);
    ASSERT_EQ(Write({}, "up.mov"), 0);
    WriteBmp(Path("image.bmp"), image, false);
    ASSERT_EQ(Write({}, "down.mov"), 0);
    const CMovieFile up(Path("up.mov")), down(Path("down.mov"));
    for (size_t n = 0; n < 24; ++n) {
        const auto a = up.Sample(*up.Tracks()[2], n);
        const auto b = down.Sample(*down.Tracks()[2], n);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "tile " << n;
    }
}

TEST_F(CWriterFilesTest, PathsLongerThan255CharactersAreWrittenWhole)
{
    WriteBmp(Path("image.bmp"), SyntheticImage(48, 48));
    std::filesystem::path folder = Path("");
    for (int i = 0; i < 4; ++i) folder /= std::string(80, char('a' + i));
    std::filesystem::create_directories(folder);
    const std::filesystem::path movie = folder / "panorama.mov";
    ASSERT_GT(movie.string().size(), 255u);
    ASSERT_EQ(s_export(Path("image.bmp").c_str(), nullptr, (folder / "tiles.mov").c_str(), movie.c_str(), 4, 2, 1, 360,
                       0, 320, 240, 0),
              0);
    EXPECT_EQ(CMovieFile(movie).Tracks().size(), 3u);
}

TEST_F(CWriterFilesTest, MovieInAMissingFolderFailsWithoutLeavingAPart)
{
    WriteBmp(Path("image.bmp"), SyntheticImage(48, 48));
    EXPECT_EQ(Write({}, "missing/x.mov"), Qtvr::kFileNotFound);
    EXPECT_EQ(Names(), (std::set<std::string> {"image.bmp", "tiles.mov"}));
}

TEST_F(CWriterFilesTest, TileMovieNamedAsTheImageIsRefused)
{
    WriteBmp(Path("image.bmp"), SyntheticImage(48, 48));
    const std::string before = Contents(Path("image.bmp"));
    EXPECT_EQ(s_export(Path("image.bmp").c_str(), nullptr, Path("image.bmp").c_str(), Path("x.mov").c_str(), 4, 2, 1,
                       360, 0, 320, 240, 0),
              Qtvr::kBadParameter);
    EXPECT_EQ(Contents(Path("image.bmp")), before);
    EXPECT_EQ(Names(), (std::set<std::string> {"image.bmp"}));
}

struct SRefusal {
    const char* name;
    uint32_t width, height; // 0 x 0: no image file
    int codec;
    bool hotSpotImage;
    int result;
};

class CWriterRefusalTest : public CWriterTest, public testing::WithParamInterface<SRefusal> {};

TEST_P(CWriterRefusalTest, FailsBeforeAnyFileIsWritten)
{
    const SRefusal& r = GetParam();
    if (r.width) WriteBmp(Path("image.bmp"), SyntheticImage(r.width, r.height));
    const std::set<std::string> before = Names();
    SCall call;
    call.codec = r.codec;
    if (r.hotSpotImage) call.hotSpotImage = Path("image.bmp").string();
    EXPECT_EQ(Write(call), r.result);
    EXPECT_EQ(Names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CWriterRefusalTest,
    testing::Values(SRefusal {"FewerThan24Rows", 40, 23, 2, false, Qtvr::kBadParameter},
                    SRefusal {"SorensonTileWiderThan4095", 4096, 24, 0, false, Qtvr::kCodecError},
                    SRefusal {"SorensonTileTallerThan4095", 1, 24 * 4096, 0, false, Qtvr::kCodecError},
                    SRefusal {"MissingImage", 0, 0, 2, false, Qtvr::kFileNotFound},
                    SRefusal {"HotSpotImage", 48, 48, 2, true, Qtvr::kBadParameter}),
    [](const testing::TestParamInfo<SRefusal>& info) { return std::string(info.param.name); });

TEST_F(CWriterFilesTest, ImageOtherThan24BitsIsRefused)
{
    WriteBmp(Path("image.bmp"), SyntheticImage(48, 48));
    std::fstream file(Path("image.bmp"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(28);
    file.put(32); // bits per pixel
    file.close();
    EXPECT_EQ(Write({}), Qtvr::kBadParameter);
    EXPECT_EQ(Names(), (std::set<std::string> {"image.bmp"}));
}

} // namespace
} // namespace QtvrTest
