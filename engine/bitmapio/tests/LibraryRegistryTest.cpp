#include "FakeLibraries.h"

#include "engine/bitmapio/BitmapFileLayerSet.h"

#include <gtest/gtest.h>

using namespace BitmapIOTesting;

namespace {

std::vector<std::string> Names(const CBitmapIOLibraryRegistry& registry)
{
    std::vector<std::string> names;
    for (const auto& library : registry.GetLibraries()) names.push_back(library->GetName());
    return names;
}

} // namespace

TEST(LibraryRegistryTest, OrdersByPriorityKeepingRegistrationOrderAmongEquals)
{
    const SProgramLikeRegistry program;
    EXPECT_EQ(Names(program.registry), (std::vector<std::string>{"PSD", "QuickTime", "Template", "Common", "TIFF"}));

    CBitmapIOLibraryRegistry registry;
    registry.AddLibrary(MakeCounted<CFakeLibrary>("zero", 0));
    registry.AddLibrary(MakeCounted<CFakeLibrary>("hundred", 100));
    registry.AddLibrary(MakeCounted<CFakeLibrary>("later zero", 0));
    registry.AddLibrary(MakeCounted<CFakeLibrary>("first", -5));
    EXPECT_EQ(Names(registry), (std::vector<std::string>{"first", "zero", "later zero", "hundred"}));
}

TEST(LibraryRegistryTest, FindsLibrariesByNameInAnyCase)
{
    const SProgramLikeRegistry program;
    EXPECT_EQ(program.registry.FindLibraryByName("tiff").Get(), program.tiff.Get());
    EXPECT_EQ(program.registry.FindLibraryByName("COMMON").Get(), program.common.Get());
    EXPECT_FALSE(program.registry.FindLibraryByName("TIF"));
}

TEST(LibraryRegistryTest, FindsFormatsByNameAndAliasInRegistryOrder)
{
    const SProgramLikeRegistry program;
    const struct {
        const char* name;
        const CBitmapFileFormat* expected;
    } cases[] = {
        {"jpg", &kJpg}, {"JPEG", &kJpg}, {"Tiff", &kTif}, {"psd", &kPsd}, {"PSD-ML", &kPsdLayers},
        {"psb", nullptr}, {"", nullptr}, {"jp", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(program.registry.FindFormat(c.name), c.expected) << c.name;

    const std::vector<const CBitmapFileFormat*> all = program.registry.CollectFormats();
    EXPECT_EQ(all, (std::vector<const CBitmapFileFormat*>{&kPsdLayers, &kPsbLayers, &kSpherePage, &kBmp, &kJpg, &kPsd,
                                                          &kGrey, &kPhotoCd, &kTif}));
}

TEST(LibraryRegistryTest, ExtensionRule)
{
    const SProgramLikeRegistry program;
    const struct {
        const char* name;
        const char* format;
        bool changed;
        const char* result;
    } cases[] = {
        {"a.JPG", "jpg", false, "a.JPG"},
        {"a.tif", "jpg", true, "a.jpg"},
        {"a", "bmp", true, "a.bmp"},
        {"a.jpeg", "jpg", true, "a.jpeg.jpg"},
        {"a.b", "jpeg", true, "a.b.jpg"},
        {"pano.tif", "TIFF", false, "pano.tif"},
        {"/photos/a.b/pano", "tif", true, "/photos/a.b/pano.tif"},
        {"/photos/abc.d/e", "tif", true, "/photos/abc.d/e.tif"},
        {"a.tif", "nosuch", false, "a.tif"},
        {"a", "pcd", false, "a"}, // a format that is never saved has no extension to give
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(program.registry.SetExtensionForFormat(name, c.format), c.changed) << c.name << " " << c.format;
        EXPECT_EQ(name, c.result);
    }
}

TEST(LibraryRegistryTest, SaveFilterOffersLayeredFormatsOnlyForSeveralLayers)
{
    const SProgramLikeRegistry program;
    CBitmapFileSaveArguments arguments;
    arguments.colourType = kColourTypeTrueColour;
    CBitmapFileLayerSet layers;
    layers.layers.resize(1);
    arguments.layers = &layers;
    EXPECT_EQ(program.registry.BuildSaveFilter(arguments),
              "Bitmap|*.bmp|Grey picture|*.grey|JPEG picture|*.jpg|Photo document|*.psd|TIFF|*.tif||");

    layers.layers.resize(2);
    const std::string withLayers = program.registry.BuildSaveFilter(arguments);
    EXPECT_NE(withLayers.find("Photo document with layers|*.psd|"), std::string::npos);
    EXPECT_NE(withLayers.find("Large photo document with layers|*.psb|"), std::string::npos);
}

TEST(LibraryRegistryTest, SaveFilterFollowsColourTypeAndUsage)
{
    const SProgramLikeRegistry program;
    CBitmapFileSaveArguments arguments;
    // True colour needs any colour type: the grey-only format qualifies.
    arguments.colourType = kColourTypeTrueColour;
    EXPECT_NE(program.registry.BuildSaveFilter(arguments).find("Grey picture"), std::string::npos);
    // A full sphere adds the page format.
    arguments.usage = kUsageEquirectangular360;
    EXPECT_NE(program.registry.BuildSaveFilter(arguments).find("Sphere viewer page"), std::string::npos);
    arguments.usage = kUsageRectilinear;
    EXPECT_EQ(program.registry.BuildSaveFilter(arguments).find("Sphere viewer page"), std::string::npos);

    EXPECT_TRUE(IsColourTypeSupported(0x10, kColourTypeTrueColour));
    EXPECT_FALSE(IsColourTypeSupported(0x10, kColourTypeGrey));
    EXPECT_TRUE(IsColourTypeSupported(0x08, kColourTypeBlackWhite)); // the type itself is not tested
    EXPECT_FALSE(IsColourTypeSupported(0, kColourTypeTrueColour));
}

TEST(LibraryRegistryTest, EmptyRegistryGivesBareFilters)
{
    const CBitmapIOLibraryRegistry registry;
    CBitmapFileSaveArguments arguments;
    EXPECT_EQ(registry.BuildSaveFilter(arguments), "|");
    int32_t count = -1;
    EXPECT_EQ(registry.BuildOpenFilter(false, count), "|");
    EXPECT_EQ(count, 0);
}

TEST(LibraryRegistryTest, OpenFilterSortsReadableFormatsAndAddsAllFiles)
{
    const SProgramLikeRegistry program;
    int32_t count = 0;
    // Open entries: jpg 10321, bmp 10322, psd 10327; tif's 19999 has no text, grey is left out.
    EXPECT_EQ(program.registry.BuildOpenFilter(false, count), "Image %1ResultResulting image|");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(program.registry.BuildOpenFilter(true, count), "Image %1ResultResulting imageAll files (*)|*||");
    EXPECT_EQ(count, 3);
}

TEST(LibraryRegistryTest, PrepareSaveParametersMakesThemOnceAndChecksThem)
{
    SProgramLikeRegistry program;
    std::vector<std::string> log;
    program.common->log = &log;
    CBitmapFileSaveArguments arguments;
    arguments.SetFormatName("nosuch");
    EXPECT_FALSE(program.registry.PrepareSaveParameters(arguments));

    arguments.SetFormatName("JPG");
    EXPECT_TRUE(program.registry.PrepareSaveParameters(arguments));
    EXPECT_TRUE(arguments.GetFormatParameters());
    EXPECT_TRUE(program.registry.PrepareSaveParameters(arguments));
    EXPECT_EQ(log, std::vector<std::string>{"Common make parameters"});

    program.common->parametersUsable = false;
    EXPECT_FALSE(program.registry.PrepareSaveParameters(arguments));
}

TEST(LibraryRegistryTest, OutputNameComesFromTheAcceptingLibrary)
{
    SProgramLikeRegistry program;
    program.psd->outputSuffix = ".layers";
    CBitmapFileSaveArguments arguments;
    arguments.fileName = "/out/pano";
    arguments.SetFormatName("psd-ml");
    std::string output;
    EXPECT_TRUE(program.registry.GetOutputFileName(output, arguments));
    EXPECT_EQ(output, "/out/pano.layers");

    arguments.SetFormatName("nosuch");
    EXPECT_FALSE(program.registry.GetOutputFileName(output, arguments));
    EXPECT_EQ(output, "/out/pano");
}
