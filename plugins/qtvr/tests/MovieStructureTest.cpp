// The VR movie's atoms, read back by the test's own reader: a 40 x 100 panorama image (tiles of
// 40 x 4; the last 4 rows dropped), pan range 400 (written as 360), default pan offset 0.
#include "MovieReader.h"
#include "TestImages.h"
#include "WriterFixture.h"

#include "plugins/qtvr/WriterResult.h"

#include <cstdlib>

namespace QtvrTest {
namespace {

class CMovieStructureTest : public CWriterTest {
protected:
    void SetUp() override
    {
        WriteBmp(Path("image.bmp"), SyntheticImage(40, 100));
        ::setenv("QUILVANT_QTVR_HOTSPOT_URL", "https://example.org/pano", 1);
        SCall call;
        call.panRange = 400;
        ASSERT_EQ(Write(call), 0);
        ::unsetenv("QUILVANT_QTVR_HOTSPOT_URL");
        m_movie = std::make_unique<CMovieFile>(Path("x.mov"));
        m_tracks = m_movie->Tracks();
        ASSERT_EQ(m_tracks.size(), 3u);
    }

    std::vector<uint8_t> Bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }
    const SAtom& Track(size_t i) { return *m_tracks.at(i); }

    std::unique_ptr<CMovieFile> m_movie;
    std::vector<const SAtom*> m_tracks;
};

TEST_F(CMovieStructureTest, MovieResourceComesBeforeTheOneDataAtom)
{
    ASSERT_EQ(m_movie->Top().size(), 2u);
    EXPECT_EQ(m_movie->Top()[0].type, "moov");
    EXPECT_EQ(m_movie->Top()[1].type, "mdat");
    const SAtom* mvhd = m_movie->Movie()->Child("mvhd");
    ASSERT_TRUE(mvhd);
    EXPECT_EQ(Be32(mvhd->payload, 12), 3600u); // time scale
    EXPECT_EQ(Be32(mvhd->payload, 16), 7200u); // duration
    const SAtom* ctyp = m_movie->Movie()->Find("udta/ctyp");
    ASSERT_TRUE(ctyp);
    EXPECT_EQ(Code(Be32(ctyp->payload, 0)), "qtvr");
}

TEST_F(CMovieStructureTest, TracksAreVrPanoramaAndTheDisabledImageTrackWithReferences)
{
    const std::string handlers[] = {"qtvr", "pano", "vide"};
    const bool enabled[] = {true, true, false};
    const uint32_t widths[] = {320, 320, 40}, heights[] = {240, 240, 4};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(handlers[i]);
        EXPECT_EQ(CMovieFile::Handler(Track(i)), handlers[i]);
        const SAtom* tkhd = Track(i).Child("tkhd");
        ASSERT_TRUE(tkhd);
        EXPECT_EQ(bool(Be32(tkhd->payload, 0) & 1), enabled[i]);
        EXPECT_EQ(Be32(tkhd->payload, 12), i + 1);                   // track id
        EXPECT_EQ(Be32(tkhd->payload, 20), 7200u);                   // duration
        EXPECT_EQ(Be32(tkhd->payload, 76) >> 16, widths[i]);
        EXPECT_EQ(Be32(tkhd->payload, 80) >> 16, heights[i]);
        const SAtom* mdhd = Track(i).Find("mdia/mdhd");
        ASSERT_TRUE(mdhd);
        EXPECT_EQ(Be32(mdhd->payload, 12), 3600u);
        EXPECT_EQ(Be32(mdhd->payload, 16), 7200u);
    }
    // VR -> panorama ('pano', track 2); panorama -> image ('imgt', track 3, reference index 1).
    const SAtom* pano = Track(0).Find("tref/pano");
    ASSERT_TRUE(pano);
    EXPECT_EQ(pano->payload.size(), 4u);
    EXPECT_EQ(Be32(pano->payload, 0), 2u);
    const SAtom* imgt = Track(1).Find("tref/imgt");
    ASSERT_TRUE(imgt);
    EXPECT_EQ(imgt->payload.size(), 4u);
    EXPECT_EQ(Be32(imgt->payload, 0), 3u);
    EXPECT_EQ(Track(1).Find("tref/hott"), nullptr);
    EXPECT_EQ(Track(2).Child("tref"), nullptr);
}

TEST_F(CMovieStructureTest, ImageTrackHoldsTheTwentyFourTiles)
{
    const SAtom& image = Track(2);
    ASSERT_EQ(CMovieFile::SampleCount(image), 24u);
    const SAtom* stts = image.Find("mdia/minf/stbl/stts");
    ASSERT_TRUE(stts);
    EXPECT_EQ(Be32(stts->payload, 4), 1u);
    EXPECT_EQ(Be32(stts->payload, 8), 24u);
    EXPECT_EQ(Be32(stts->payload, 12), 300u);
    const SAtom* stsd = image.Find("mdia/minf/stbl/stsd");
    ASSERT_TRUE(stsd);
    const auto entry = stsd->payload.subspan(8);
    EXPECT_EQ(Code(Be32(entry, 4)), "jpeg");
    EXPECT_EQ(Be16(entry, 14), 1u);  // data reference index
    EXPECT_EQ(Be16(entry, 32), 40u); // width
    EXPECT_EQ(Be16(entry, 34), 4u);  // height
    for (size_t n = 0; n < 24; ++n) {
        const auto sample = m_movie->Sample(image, n);
        ASSERT_GE(sample.size(), 4u);
        EXPECT_EQ(Be16(sample, 0), 0xFFD8u) << "tile " << n;
        EXPECT_EQ(Be16(sample, sample.size() - 2), 0xFFD9u) << "tile " << n;
    }
}

TEST_F(CMovieStructureTest, PanoramaSampleIsTheExpectedPdat)
{
    const SAtom* stsd = Track(1).Find("mdia/minf/stbl/stsd");
    ASSERT_TRUE(stsd);
    const std::vector<uint8_t> description = {0, 0, 0, 16, 'p', 'a', 'n', 'o', 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(Be32(stsd->payload, 4), 1u);
    EXPECT_EQ(Bytes(stsd->payload.subspan(8)), description);

    ASSERT_EQ(CMovieFile::SampleCount(Track(1)), 1u);
    const SQtAtom root = ReadContainer(m_movie->Sample(Track(1), 0));
    EXPECT_EQ(root.type, "sean");
    ASSERT_EQ(root.children.size(), 1u);
    const SQtAtom& pdat = root.children[0];
    EXPECT_EQ(pdat.type, "pdat");
    EXPECT_EQ(pdat.id, 1u);
    // P 400 -> 360; T = atan(360 * pi/360 * 40 / 96) = 52.6222 degrees; D = P; 96 of the 100 rows.
    const std::vector<uint8_t> golden = {
        0x00, 0x02, 0x00, 0x00,                         // version 2.0
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, // image reference 1, no hot spots
        0x00, 0x00, 0x00, 0x00, 0x43, 0xb4, 0x00, 0x00, // pan 0 .. 360
        0xc2, 0x52, 0x7d, 0x2a, 0x42, 0x52, 0x7d, 0x2a, // tilt -T .. T
        0x00, 0x00, 0x00, 0x00, 0x42, 0xd2, 0x7d, 0x2a, // field of view 0 .. 2T
        0x43, 0xb4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // default pan 360, tilt 0
        0x42, 0xa8, 0x64, 0x21,                         // default field of view 0.8 x 2T
        0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x60, 0x00, 0x01, 0x00, 0x18, // image 40 x 96, 1 x 24
        0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x60, 0x00, 0x01, 0x00, 0x18, // hot spots the same
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // flags, type, reserved
    };
    EXPECT_EQ(Bytes(pdat.data), golden);
}

TEST_F(CMovieStructureTest, VrSampleDescriptionHoldsTheVrWorld)
{
    const SAtom* stsd = Track(0).Find("mdia/minf/stbl/stsd");
    ASSERT_TRUE(stsd);
    const auto entry = stsd->payload.subspan(8);
    EXPECT_EQ(Be32(entry, 0), entry.size()); // container size + 16
    EXPECT_EQ(Code(Be32(entry, 4)), "qtvr");
    EXPECT_EQ(Be32(entry, 8), 0u);
    EXPECT_EQ(Be16(entry, 12), 0u);
    EXPECT_EQ(Be16(entry, 14), 1u); // data reference index
    const SQtAtom world = ReadContainer(entry.subspan(16));
    ASSERT_EQ(world.children.size(), 3u);

    const SQtAtom* vrsc = world.Child("vrsc");
    ASSERT_TRUE(vrsc);
    const std::vector<uint8_t> header = {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(vrsc->data), header); // name 0, default node 1

    const SQtAtom* imgp = world.Child("imgp");
    ASSERT_TRUE(imgp);
    ASSERT_EQ(imgp->Count("impn"), 2u);
    const uint32_t modes[] = {2, 1}, qualities[] = {256, 768}, direct[] = {1, 0};
    for (size_t i = 0; i < 2; ++i) {
        const SQtAtom& impn = *imgp->Child("impn", i);
        EXPECT_EQ(impn.id, i + 1);
        ASSERT_EQ(impn.data.size(), 56u);
        EXPECT_EQ(Be32(impn.data, 4), modes[i]);
        EXPECT_EQ(Be32(impn.data, 8), 7u);
        EXPECT_EQ(Be32(impn.data, 12), 2u);
        EXPECT_EQ(Be32(impn.data, 16), qualities[i]);
        EXPECT_EQ(Be32(impn.data, 20), direct[i]);
    }

    const SQtAtom* vrni = world.Child("vrnp") ? world.Child("vrnp")->Child("vrni") : nullptr;
    ASSERT_TRUE(vrni);
    EXPECT_EQ(vrni->id, 1u);
    const SQtAtom* nloc = vrni->Child("nloc");
    ASSERT_TRUE(nloc);
    ASSERT_EQ(nloc->data.size(), 24u);
    EXPECT_EQ(Code(Be32(nloc->data, 4)), "pano");
}

TEST_F(CMovieStructureTest, NodeInformationHolds254HotSpots)
{
    ASSERT_EQ(CMovieFile::SampleCount(Track(0)), 1u);
    const SQtAtom node = ReadContainer(m_movie->Sample(Track(0), 0));
    const SQtAtom* ndhd = node.Child("ndhd");
    ASSERT_TRUE(ndhd);
    ASSERT_EQ(ndhd->data.size(), 28u);
    EXPECT_EQ(Code(Be32(ndhd->data, 4)), "pano");
    EXPECT_EQ(Be32(ndhd->data, 8), 1u); // node id

    const SQtAtom* hspa = node.Child("hspa");
    ASSERT_TRUE(hspa);
    ASSERT_EQ(hspa->Count("hots"), 254u);
    for (uint32_t n = 1; n <= 254; ++n) {
        SCOPED_TRACE(n);
        const SQtAtom& hots = *hspa->Child("hots", n - 1);
        EXPECT_EQ(hots.id, n);
        const SQtAtom* vrsg = hots.Child("vrsg");
        const SQtAtom* hsin = hots.Child("hsin");
        const SQtAtom* url = hots.Child("url ");
        ASSERT_TRUE(vrsg && hsin && url);
        const std::string name = "Hot Spot Index " + std::to_string(n);
        EXPECT_EQ(Be16(vrsg->data, 0), 1u);
        EXPECT_EQ(Be16(vrsg->data, 2), name.size()); // without the NUL
        ASSERT_EQ(vrsg->data.size(), 4 + name.size() + 1);
        EXPECT_EQ(std::string(vrsg->data.begin() + 4, vrsg->data.end()), name + '\0');
        ASSERT_EQ(hsin->data.size(), 68u);
        EXPECT_EQ(Code(Be32(hsin->data, 4)), "url ");
        EXPECT_EQ(Be32(hsin->data, 8), vrsg->id);
        EXPECT_EQ(std::string(url->data.begin(), url->data.end()), "https://example.org/pano");
    }
}

} // namespace
} // namespace QtvrTest
