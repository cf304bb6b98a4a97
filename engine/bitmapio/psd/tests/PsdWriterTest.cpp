// Layered PSD/PSB saves read back with the independent reader of PsdTestReader.h.
#include "PsdTestReader.h"

#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/bitmapio/psd/PsdLibrary.h"
#include "engine/bitmapio/psd/PsdSections.h"
#include "engine/bitmapio/psd/PsdStream.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantor;
using namespace Vantor::BitmapIOInternal;

namespace {

// Samples of a test pixel on the bitmap's own scale: colour and alpha (grey uses red).
using Pixel = std::array<uint16_t, 4>;
using PixelFunction = std::function<Pixel(int32_t x, int32_t y)>;

// Values with runs (for PackBits), ramps (for prediction), and alphas 0, 1 and partial.
PixelFunction Pattern(int seed, bool sixteen)
{
    return [seed, sixteen](int32_t x, int32_t y) {
        const int a = (x + 2 * y + seed) % 7;
        const uint16_t alpha = a == 0 ? 0 : a == 1 ? 1 : a == 2 ? 128 : 255;
        Pixel p = {uint16_t((x * 7 + y * 3 + seed) & 255), uint16_t((x / 4 + seed) & 255),
                   uint16_t(x < 140 ? 200 : (y * 11) & 255), alpha};
        if (sixteen)
            for (int i = 0; i < 3; ++i) p[size_t(i)] = uint16_t(p[size_t(i)] * 257 + (x + i) % 3);
        if (sixteen && alpha > 1) p[3] = uint16_t(alpha * 257);
        return p;
    };
}

void StorePixel(uint8_t* target, PixelKind kind, const Pixel& p)
{
    switch (kind) {
    case kPixelGrey8: target[0] = uint8_t(p[0]); target[1] = uint8_t(p[3]); break;
    case kPixelRGBA8: target[0] = uint8_t(p[2]); target[1] = uint8_t(p[1]); target[2] = uint8_t(p[0]); target[3] = uint8_t(p[3]); break;
    case kPixelGrey16: { const uint16_t v[2] = {p[0], p[3]}; std::memcpy(target, v, 4); break; }
    case kPixelRGBA16: { const uint16_t v[4] = {p[2], p[1], p[0], p[3]}; std::memcpy(target, v, 8); break; }
    default: break;
    }
}

class PsdWriterTest : public ::testing::Test {
protected:
    void SetUp() override { SetScratchDisks({}); }

    CSmartPtr<CMultiResolutionBitmap> MakeBitmap(PixelKind kind, int32_t width, int32_t height, const PixelFunction& f)
    {
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(width, height), kind, CMultiResolutionBitmap::kLevel0Only,
                                                     manager, errors);
        EXPECT_TRUE(bitmap) << errors.GetErrorText();
        auto view = bitmap->CreateView(0, 4, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                CTileNode* tile = view->LockTileAt(CIntPoint(x, y));
                StorePixel(tile->GetPixelAddressUnchecked(CIntPoint(x, y)), kind, f(x, y));
                tile->MarkDirty();
            }
        return bitmap;
    }

    bool Save(CMultiResolutionBitmap& picture, CBitmapFileSaveArguments& arguments, CError& errors,
              IProgressNotifier2* progress = nullptr, const CImageNumber* number = nullptr)
    {
        if (arguments.fileName.empty()) arguments.fileName = (folder / "out.psd").string();
        auto view = picture.CreateView(0, 4, 0);
        return GetPsdLibrary()->Save(*view, errors, CIntPoint(0, 0), CIntPoint(picture.GetWidth(), picture.GetHeight()),
                                     progress, arguments, number);
    }

    PsdTest::SFile SaveAndRead(CMultiResolutionBitmap& picture, CBitmapFileSaveArguments& arguments)
    {
        CError errors;
        EXPECT_TRUE(Save(picture, arguments, errors)) << errors.GetErrorText();
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        PsdTest::SFile file;
        std::string problem;
        EXPECT_TRUE(PsdTest::ReadPsd(arguments.fileName, file, problem)) << problem;
        return file;
    }

    static CBitmapFileSaveArguments Arguments(const char* format, const char* compression, bool sixteen)
    {
        CBitmapFileSaveArguments arguments;
        arguments.SetFormatName(format);
        arguments.SetCompressionName(compression);
        arguments.sixteenBits = sixteen;
        arguments.alpha = true;
        return arguments;
    }

    CSmartPtr<CTileMemoryManager> manager = MakeCounted<CTileMemoryManager>(64);
    Testing::CTempFolder folder;
};

// The expected samples of a layer channel, rows from the top; the bitmap's kind is the file's.
std::vector<uint16_t> ExpectedChannel(const PixelFunction& f, int32_t width, int32_t height, int16_t id, bool sixteen)
{
    std::vector<uint16_t> samples;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t x = 0; x < width; ++x) {
            const Pixel p = f(x, height - 1 - row);
            if (id == -1) samples.push_back(p[3] ? (sixteen ? 0xFFFF : 0xFF) : 0);
            else if (id == -2) samples.push_back(p[3]);
            else samples.push_back(p[size_t(id)]);
        }
    return samples;
}

void ExpectLayerPixels(const PsdTest::SLayer& layer, const PixelFunction& f, bool grey, bool sixteen)
{
    const std::vector<int16_t> ids = grey ? std::vector<int16_t>{-1, 0, -2} : std::vector<int16_t>{-1, 0, 1, 2, -2};
    ASSERT_EQ(layer.channels.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(layer.channels[i].id, ids[i]);
        EXPECT_EQ(layer.channels[i].samples, ExpectedChannel(f, layer.Width(), layer.Height(), ids[i], sixteen))
            << "channel " << ids[i];
    }
}

struct SCase {
    const char* format;
    const char* compression;
    bool sixteen;
    bool grey;
    uint16_t code; // the compression code the file must carry
};

std::ostream& operator<<(std::ostream& out, const SCase& c)
{
    return out << c.format << "/" << c.compression << "/" << (c.sixteen ? 16 : 8) << (c.grey ? "/grey" : "/rgb");
}

class PsdRoundTripTest : public PsdWriterTest, public ::testing::WithParamInterface<SCase> {};

TEST_P(PsdRoundTripTest, LayersAndMergedImageReadBackAsSaved)
{
    const SCase c = GetParam();
    const PixelKind kind = c.grey ? (c.sixteen ? kPixelGrey16 : kPixelGrey8) : (c.sixteen ? kPixelRGBA16 : kPixelRGBA8);
    const PixelFunction merged = Pattern(0, c.sixteen), first = Pattern(3, c.sixteen), second = Pattern(5, c.sixteen);

    CBitmapFileLayerSet set;
    set.prepared = true;
    set.mergedBitmap = MakeBitmap(kind, 150, 200, merged);
    CBitmapFileLayer a;
    a.name = "first";
    a.SetPreparedBitmap(MakeBitmap(kind, 100, 50, first));
    a.left = 10, a.top = 0, a.width = 100, a.height = 50;
    CBitmapFileLayer b;
    b.name = "ab";
    b.SetPreparedBitmap(MakeBitmap(kind, 30, 80, second));
    b.left = 0, b.top = 120, b.width = 30, b.height = 80;
    CBitmapFileLayer outside; // left without pixels by the preparation
    outside.name = "outside";
    set.layers = {a, outside, b};

    CBitmapFileSaveArguments arguments = Arguments(c.format, c.compression, c.sixteen);
    arguments.layers = &set;
    const PsdTest::SFile file = SaveAndRead(*set.mergedBitmap, arguments);

    const bool psb = std::string(c.format) == "psb-ml";
    EXPECT_EQ(file.version, psb ? 2 : 1);
    EXPECT_EQ(file.width, 150);
    EXPECT_EQ(file.height, 200);
    EXPECT_EQ(file.depth, c.sixteen ? 16 : 8);
    // Colour mode, channel count and channels agree.
    EXPECT_EQ(file.colourMode, c.grey ? 1 : 3);
    EXPECT_EQ(file.channelCount, (c.grey ? 1 : 3) + (c.sixteen ? 1 : 0));

    ASSERT_EQ(file.layers.size(), 2u);
    const PsdTest::SLayer& la = file.layers[0];
    const PsdTest::SLayer& lb = file.layers[1];
    EXPECT_EQ(la.rect, (PsdTest::SRect{150, 10, 200, 110}));
    EXPECT_EQ(lb.rect, (PsdTest::SRect{0, 0, 80, 30}));
    EXPECT_EQ(la.maskRect, la.rect);
    EXPECT_EQ(la.maskDefaultColour, 0);
    EXPECT_EQ(la.layerId, 1);
    EXPECT_EQ(lb.layerId, 2);
    EXPECT_EQ(la.blendMode, "norm");
    EXPECT_EQ(la.opacity, 255);
    EXPECT_EQ(la.flags, 9);
    EXPECT_EQ(la.blendingRangePairs, c.grey ? 3 : 5);
    EXPECT_EQ(la.blockKeys, (std::vector<std::string>{"luni", "lyid", "clbl", "infx", "knko", "lspf", "lclr", "fxrp"}));
    for (const PsdTest::SLayer* layer : {&la, &lb})
        for (const PsdTest::SChannel& channel : layer->channels) EXPECT_EQ(channel.compression, c.code);
    ExpectLayerPixels(la, first, c.grey, c.sixteen);
    ExpectLayerPixels(lb, second, c.grey, c.sixteen);

    // 16-bit files keep their layers in "Lr16" after an empty layer info.
    EXPECT_EQ(file.layersInLr16, c.sixteen);
    if (c.sixteen) {
        EXPECT_EQ(file.layerInfoLength, 0u);
        ASSERT_EQ(file.globalBlocks.size(), 4u);
        const char* keys[] = {"Mt16", "Lr16", "LMsk", "Pat2"};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(file.globalBlocks[i].key, keys[i]);
            EXPECT_EQ(file.globalBlocks[i].lengthSize, psb && i < 3 ? 8u : 4u) << keys[i];
        }
        EXPECT_EQ(file.globalBlocks[2].length, 14u);
    } else {
        EXPECT_TRUE(file.globalBlocks.empty());
    }

    // Merged image: real samples uncompressed; compressed, white colour channels and real alpha.
    EXPECT_EQ(file.mergedCompression, c.code);
    const uint16_t white = c.sixteen ? 0xFFFF : 0xFF;
    ASSERT_EQ(file.merged.size(), size_t(file.channelCount));
    for (size_t i = 0; i < file.merged.size(); ++i) {
        const bool alpha = c.sixteen && i + 1 == file.merged.size();
        std::vector<uint16_t> expected = ExpectedChannel(merged, 150, 200, alpha ? -2 : int16_t(i), c.sixteen);
        if (c.code != 0 && !alpha) expected.assign(expected.size(), white);
        EXPECT_EQ(file.merged[i], expected) << "merged channel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FormsDepthsAndCompressions, PsdRoundTripTest,
    ::testing::Values(SCase{"psd-ml", "none", false, false, 0}, SCase{"psd-ml", "packbits", false, false, 1},
                      SCase{"psd-ml", "zip", false, false, 3}, SCase{"psd-ml", "none", true, false, 0},
                      SCase{"psd-ml", "packbits", true, false, 0}, SCase{"psd-ml", "zip", true, false, 3},
                      SCase{"psb-ml", "none", false, false, 0}, SCase{"psb-ml", "packbits", false, false, 1},
                      SCase{"psb-ml", "zip", false, false, 3}, SCase{"psb-ml", "none", true, false, 0},
                      SCase{"psb-ml", "zip", true, false, 3}, SCase{"PSD-ML", "PackBits", false, true, 1},
                      SCase{"psd-ml", "none", true, true, 0}, SCase{"psb-ml", "zip", true, true, 3},
                      SCase{"psd-ml", "zip", false, true, 3}),
    [](const ::testing::TestParamInfo<SCase>& info) {
        std::string name = std::string(info.param.format) + "_" + info.param.compression + "_" +
                           (info.param.sixteen ? "16" : "8") + (info.param.grey ? "_grey" : "_rgb");
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(PsdWriterTest, SaveWithoutLayerSetWritesOneLayerOverTheWholePicture)
{
    // Wider than a tile, so rows are read across several tiles.
    const PixelFunction f = Pattern(1, false);
    auto picture = MakeBitmap(kPixelRGBA8, 1100, 260, f);
    ASSERT_GT(picture->GetLevel(0).tilesAcross, 1);
    CBitmapFileSaveArguments arguments = Arguments("psd-ml", "packbits", false);
    const PsdTest::SFile file = SaveAndRead(*picture, arguments);
    ASSERT_EQ(file.layers.size(), 1u);
    const PsdTest::SLayer& layer = file.layers[0];
    EXPECT_EQ(layer.rect, (PsdTest::SRect{0, 0, 260, 1100}));
    EXPECT_EQ(std::string(layer.pascalName.begin(), layer.pascalName.end()), "Layer 1");
    EXPECT_EQ(layer.layerId, 1);
    ExpectLayerPixels(layer, f, false, false);
}

TEST_F(PsdWriterTest, ZipChannelsLargerThanTheOutputBlockReadBack)
{
    // Noise barely compresses: each 16-bit channel of 1200 x 300 passes the 640 KiB output block.
    const PixelFunction noise = [](int32_t x, int32_t y) {
        uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return Pixel{uint16_t(h), uint16_t(h >> 7), uint16_t(h >> 16), uint16_t(h & 1 ? 65535 : h >> 3)};
    };
    auto picture = MakeBitmap(kPixelRGBA16, 1200, 300, noise);
    CBitmapFileSaveArguments arguments = Arguments("psd-ml", "zip", true);
    const PsdTest::SFile file = SaveAndRead(*picture, arguments);
    ASSERT_EQ(file.layers.size(), 1u);
    ASSERT_GT(file.layers[0].Find(0)->length, 655360u);
    ExpectLayerPixels(file.layers[0], noise, false, true);
    EXPECT_EQ(file.merged[3], ExpectedChannel(noise, 1200, 300, -2, true));
}

TEST_F(PsdWriterTest, AlphaOneIsOpaqueInTransparencyAndOneInTheMask)
{
    auto picture = MakeBitmap(kPixelRGBA8, 3, 1, [](int32_t x, int32_t) {
        return Pixel{10, 20, 30, uint16_t(x == 0 ? 1 : x == 1 ? 0 : 255)};
    });
    CBitmapFileSaveArguments arguments = Arguments("psd-ml", "none", false);
    const PsdTest::SFile file = SaveAndRead(*picture, arguments);
    ASSERT_EQ(file.layers.size(), 1u);
    EXPECT_EQ(file.layers[0].Find(-1)->samples, (std::vector<uint16_t>{255, 0, 255}));
    EXPECT_EQ(file.layers[0].Find(-2)->samples, (std::vector<uint16_t>{1, 0, 255}));
}

TEST_F(PsdWriterTest, EightBitPictureSavedWithSixteenBitsIsScaled)
{
    auto picture = MakeBitmap(kPixelRGBA8, 2, 1, [](int32_t x, int32_t) { return Pixel{uint16_t(x ? 255 : 1), 0, 0, 255}; });
    CBitmapFileSaveArguments arguments = Arguments("psb-ml", "zip", true);
    const PsdTest::SFile file = SaveAndRead(*picture, arguments);
    ASSERT_EQ(file.layers.size(), 1u);
    EXPECT_EQ(file.depth, 16);
    EXPECT_EQ(file.layers[0].Find(0)->samples, (std::vector<uint16_t>{257, 65535}));
    EXPECT_EQ(file.layers[0].Find(-1)->samples, (std::vector<uint16_t>{65535, 65535}));
}

TEST_F(PsdWriterTest, LayerNamesArePascalLatin1AndUnicode)
{
    struct SName {
        std::string utf8;
        std::string pascal;
        size_t pascalBytes;
        std::u16string unicode;
        uint32_t unicodeLength;
    };
    const SName names[] = {
        {"ab", "ab", 4, u"ab", 8},
        {"", "", 4, u"", 4},
        {"Caf\xC3\xA9 \xE2\x98\x83\xF0\x9F\x98\x80", "Caf\xE9 ??", 8, u"Caf\u00E9 \u2603\U0001F600", 20},
        {std::string(300, 'x'), std::string(255, 'x'), 256, std::u16string(300, u'x'), 604},
    };
    for (const SName& n : names) {
        auto picture = MakeBitmap(kPixelRGBA8, 2, 2, Pattern(0, false));
        CBitmapFileLayerSet set;
        set.prepared = true;
        set.mergedBitmap = picture;
        CBitmapFileLayer layer;
        layer.name = n.utf8;
        layer.SetPreparedBitmap(picture);
        layer.width = layer.height = 2;
        set.layers = {layer};
        CBitmapFileSaveArguments arguments = Arguments("psd-ml", "none", false);
        arguments.layers = &set;
        const PsdTest::SFile file = SaveAndRead(*picture, arguments);
        ASSERT_EQ(file.layers.size(), 1u);
        EXPECT_EQ(std::string(file.layers[0].pascalName.begin(), file.layers[0].pascalName.end()), n.pascal);
        EXPECT_EQ(file.layers[0].pascalNameBytes, n.pascalBytes);
        EXPECT_EQ(file.layers[0].unicodeName, n.unicode);
        EXPECT_EQ(file.layers[0].unicodeBlockLength, n.unicodeLength);
    }
}

TEST_F(PsdWriterTest, MetadataBecomesEvenPaddedResources)
{
    CTagMap metadata;
    ASSERT_TRUE(metadata.SetStringTag(MakeIptcTagId(2, 120), "A caption"));
    const uint8_t profile[5] = {1, 2, 3, 4, 5}; // odd: the resource is padded
    ASSERT_TRUE(metadata.SetTag(kTagIccProfile, profile, sizeof profile, kTagTypeByte));
    auto picture = MakeBitmap(kPixelRGBA8, 4, 4, Pattern(0, false));

    for (const int32_t allMetadata : {-1, 0}) {
        CBitmapFileSaveArguments arguments = Arguments("psd-ml", "zip", false);
        arguments.metadata = &metadata;
        arguments.allMetadata = allMetadata;
        const PsdTest::SFile file = SaveAndRead(*picture, arguments);
        std::vector<uint16_t> ids;
        for (const auto& [id, data] : file.resources) {
            ids.push_back(id);
            if (id == kPsdResourceIccProfile) {
                EXPECT_EQ(data, std::vector<uint8_t>(profile, profile + 5));
            }
            if (id == kPsdResourceIptc) {
                ASSERT_GE(data.size(), 14u);
                EXPECT_EQ(data.size() % 4, 0u);
                EXPECT_EQ(std::string(data.begin() + 5, data.begin() + 14), "A caption");
            }
        }
        const std::vector<uint16_t> expected = allMetadata ? std::vector<uint16_t>{kPsdResourceIptc, kPsdResourceIccProfile}
                                                           : std::vector<uint16_t>{kPsdResourceIccProfile};
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(PsdWriterTest, IptcValueTooLongIsLeftOutWithAWarning)
{
    CTagMap metadata;
    // A dataset outside the catalogue keeps its whole value.
    const std::vector<uint8_t> huge(70000, 'x');
    ASSERT_TRUE(metadata.SetTag(MakeIptcTagId(2, 250), huge.data(), huge.size(), kTagTypeString));
    auto picture = MakeBitmap(kPixelRGBA8, 4, 4, Pattern(0, false));
    CBitmapFileSaveArguments arguments = Arguments("psd-ml", "none", false);
    arguments.metadata = &metadata;
    arguments.fileName = (folder / "warned.psd").string();
    CError errors;
    ASSERT_TRUE(Save(*picture, arguments, errors)) << errors.GetErrorText();
    EXPECT_EQ(errors.GetWarningIdAt(0), kMessagePsdIptcLeftOut);
    PsdTest::SFile file;
    std::string problem;
    ASSERT_TRUE(PsdTest::ReadPsd(arguments.fileName, file, problem)) << problem;
    EXPECT_TRUE(file.resources.empty());
}

TEST_F(PsdWriterTest, PictureWiderThanAPsdHoldsIsRefusedNamingPsb)
{
    auto picture = MakeBitmap(kPixelRGBA8, 30001, 1, [](int32_t, int32_t) { return Pixel{1, 2, 3, 255}; });
    CBitmapFileSaveArguments arguments = Arguments("psd-ml", "packbits", false);
    CError errors;
    EXPECT_FALSE(Save(*picture, arguments, errors));
    EXPECT_EQ(errors.GetErrorId(), kMessagePsdTooWide);
    EXPECT_NE(std::string(errors.GetErrorText()).find("PSB"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(arguments.fileName));

    // The large-document form takes it, with 32-bit PackBits row counts.
    CBitmapFileSaveArguments large = Arguments("psb-ml", "packbits", false);
    large.fileName = (folder / "wide.psb").string();
    const PsdTest::SFile file = SaveAndRead(*picture, large);
    EXPECT_EQ(file.width, 30001);
    EXPECT_EQ(file.version, 2);
}

TEST_F(PsdWriterTest, FailedWritesFailTheSave)
{
    auto picture = MakeBitmap(kPixelRGBA8, 64, 64, Pattern(0, false));
    {
        // A device is no file to replace: refused, and left alone.
        CBitmapFileSaveArguments arguments = Arguments("psd-ml", "none", false);
        arguments.fileName = "/dev/full";
        CError errors;
        EXPECT_FALSE(Save(*picture, arguments, errors));
        EXPECT_TRUE(errors.HasErrors());
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
    {
        // A folder that does not exist: the system's reason.
        CBitmapFileSaveArguments arguments = Arguments("psd-ml", "none", false);
        arguments.fileName = (folder / "missing" / "out.psd").string();
        CError errors;
        EXPECT_FALSE(Save(*picture, arguments, errors));
        EXPECT_TRUE(errors.HasErrors());
        EXPECT_FALSE(std::filesystem::exists(arguments.fileName));
    }
}

TEST_F(PsdWriterTest, SaveFailingPartWayLeavesTheOlderFileAndNothingElse)
{
    // A file size limit makes a write fail after the first bytes reached the file.
    auto picture = MakeBitmap(kPixelRGBA8, 64, 64, Pattern(0, false));
    CBitmapFileSaveArguments arguments = Arguments("psd-ml", "none", false);
    arguments.fileName = (folder / "cut.psd").string();
    { std::ofstream(arguments.fileName) << "an older file"; }
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    CError errors;
    const bool result = Save(*picture, arguments, errors);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(result);
    EXPECT_EQ(errors.GetErrorId(), kMessagePsdWriteFailed);
    EXPECT_EQ(errors.GetErrorCount(), 1u);
    std::stringstream kept;
    kept << std::ifstream(arguments.fileName).rdbuf();
    EXPECT_EQ(kept.str(), "an older file");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
    EXPECT_EQ(files, 1u);
}

class CRecordingProgress final : public IProgressNotifier2 {
public:
    bool SetProgress(double fraction) override
    {
        if (fraction < last) backwards = true;
        last = fraction;
        return true;
    }
    void SetText(const char* text) override { texts.push_back(text); }
    void Restart(const char* text) override { texts.push_back(text); }

    double last = -1;
    bool backwards = false;
    std::vector<std::string> texts;
};

TEST_F(PsdWriterTest, ProgressNamesTheImageAndRunsToTheEnd)
{
    auto picture = MakeBitmap(kPixelRGBA8, 16, 16, Pattern(0, false));
    CBitmapFileSaveArguments arguments = Arguments("psd-ml", "zip", false);
    CRecordingProgress progress;
    const CImageNumber number(EImageNumberKind::Number, 0, 7);
    CError errors;
    ASSERT_TRUE(Save(*picture, arguments, errors, &progress, &number));
    ASSERT_EQ(progress.texts.size(), 1u);
    EXPECT_EQ(progress.texts[0], CMessageText(kMessageSavingImage, number.GetText(CImageNumber::kShortText)).GetString());
    EXPECT_DOUBLE_EQ(progress.last, 1.0);
    EXPECT_FALSE(progress.backwards);
}

TEST_F(PsdWriterTest, RegistryOffersBothFormatsUnderOneLibrary)
{
    for (const char* format : {"psd-ml", "PSB-ML"}) {
        CBitmapFileSaveArguments arguments = Arguments(format, "zip", false);
        const CSmartPtr<CBitmapIOLibrary> library = FindLibraryForSave(arguments);
        ASSERT_TRUE(library) << format;
        EXPECT_STREQ(library->GetName(), "MLPSD");
    }
    CBitmapFileSaveArguments tiff = Arguments("tif", "none", false);
    EXPECT_FALSE(GetPsdLibrary()->AcceptsSaveArguments(tiff));

    const CBitmapFileFormat* psd = FindFormat("psd-ml");
    const CBitmapFileFormat* psb = FindFormat("psb-ml");
    ASSERT_TRUE(psd && psb);
    EXPECT_EQ(psd->maximumWidth, 30000);
    EXPECT_EQ(psb->maximumWidth, 300000);
    EXPECT_STREQ(psb->defaultExtension, ".psb");
    EXPECT_EQ(psd->flags, kFormatLayered);
    // 16-bit PackBits is not offered; every compression takes grey and RGB with alpha.
    ASSERT_EQ(psd->GetCompressions().size(), 3u);
    EXPECT_EQ(psd->GetCompressions()[1].colourTypes16Alpha, 0u);
    EXPECT_EQ(psd->GetCompressions()[2].colourTypes16Alpha, uint32_t(kColourTypeGrey | kColourTypeTrueColour));
    EXPECT_EQ(psd->GetCompressions()[0].colourTypes8, 0u);
}

} // namespace
