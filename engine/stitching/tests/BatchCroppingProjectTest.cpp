/*
 * Crops small grey pictures whose pixel values tell their source and place, and compares the saved
 * files with the values expected there. The fixture writes the pictures, hands them to a project,
 * places corner flags 0, 1 and 3, runs the project and loads what it saved. Images have to be set
 * before flags, because a flag is found by its image's number and its location by the image's
 * serial. The refusal tests look for the message id and then for the absence of output files.
 */
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/project/ProjectFactory.h"
#include "engine/project/ProjectType.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace Vantor;

namespace {

namespace fs = std::filesystem;

// The grey value of source image `seed` at (x, y): never 0, different in every pixel of a row.
uint8_t SourceValue(int32_t seed, int32_t x, int32_t y)
{
    // The result lies between 1 and 250. For seed 1 at (5, 20) it is 1 + (5 + 140 + 31) % 250 =
    // 177; one pixel further right gives 178 and one row further down 184, so a crop that is off
    // by a single pixel shows up.
    return uint8_t(1 + (x + 7 * y + 31 * seed) % 250);
}

// An image number with row 0 and the given column, used for the project's own images and also to
// name an image the project does not hold.
CImageNumber Column(uint32_t column)
{
    return CImageNumber(EImageNumberKind::Number, 0, column);
}

// The test framework builds a new fixture for each test, so project, folder and tile memory are
// not shared between tests. Only the default tile memory manager is global, and it is swapped for
// the length of a test.
class BatchCropping : public ::testing::Test {
protected:
    // New bitmaps, loaded ones included, take tile memory of the test's own.
    void SetUp() override
    {
        SetScratchDisks({});
        // Kept for TearDown, as the default outlives this fixture and other tests of the same
        // process depend on it.
        previous = GetDefaultTileMemoryManager();
        SetDefaultTileMemoryManager(manager);
    }
    void TearDown() override { SetDefaultTileMemoryManager(previous); }

    // A grey PNG of the size, pixels from SourceValue.
    std::string WriteImage(const std::string& name, int32_t width, int32_t height, int32_t seed)
    {
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create({width, height}, kPixelGrey8, 0, nullptr, errors);
        auto view = bitmap->CreateView(0, 0, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) *view->GetPixelAddress({x, y}) = SourceValue(seed, x, y);
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(*bitmap);
        arguments.fileName = (temp / name).string();
        // The format is named outright, so a file name without an extension, such as "c", is still
        // saved as a PNG.
        arguments.SetFormatName("png");
        // EXPECT rather than ASSERT, because the fatal form needs a function that returns void and
        // this one returns the path.
        EXPECT_TRUE(BitmapIO::SaveBitmap(*view, errors, {0, 0}, {width, height}, nullptr, arguments, nullptr))
            << errors.GetErrorText();
        return arguments.fileName;
    }

    // Numbers the images upwards from firstColumn in the order of the paths and takes each size
    // from the file itself. A failing ASSERT leaves only this helper, not the test that called it.
    void SetImages(const std::vector<std::string>& paths, uint32_t firstColumn = 0)
    {
        std::vector<CImageListEntry> entries;
        for (size_t i = 0; i < paths.size(); ++i) {
            entries.emplace_back(paths[i], Column(firstColumn + uint32_t(i)), kNoImageSerial);
            CBitmapFileInformation information;
            ASSERT_TRUE(BitmapIO::TryGetFileInformation(paths[i], information));
            entries.back().originalWidth = information.width;
            entries.back().originalHeight = information.height;
        }
        CError report;
        ASSERT_TRUE(project->SetImages(entries, report));
    }

    // Flags 0, 1 and 3 of the image at the given places (flag 2 plays no part).
    void SetCorners(int32_t index, CDoublePoint p0, CDoublePoint p1, CDoublePoint p3)
    {
        // The index is the place in the project's list, not the image number: the image numbered
        // 100 can have index 0.
        CImage& image = *project->GetImage(index);
        const std::pair<uint32_t, CDoublePoint> corners[] = {{0, p0}, {1, p1}, {3, p3}};
        for (const auto& [n, point] : corners) SetFlag(image, n, point);
    }

    // Moves the image's location of flag n there (adding it when there is none).
    void SetFlag(CImage& image, uint32_t n, CDoublePoint point)
    {
        CFlag* flag = project->GetFlags().GetOrAddFlag(CFlagID(image.GetImageNumber(), n));
        // An existing location is moved instead of adding a second one for the same image. That is
        // the usual case, since setting the images already gives them corner flags.
        if (CFlagLocation* location = flag->FindLocation(image.GetSerialNumber())) location->SetPosition(point, 0);
        else flag->AddLocation(image.GetSerialNumber(), point);
    }

    CError Run()
    {
        // A new report for each run, so a test that runs the project twice sees only the messages
        // of the run at hand.
        CError report;
        project->RunExecution(report, nullptr, kRunFull);
        return report;
    }

    // The saved picture: size and pixels.
    CSmartPtr<CMultiResolutionBitmap> Load(const fs::path& path)
    {
        CError errors;
        auto bitmap = BitmapIO::LoadBitmap(nullptr, 0, errors, nullptr, path.string(), nullptr);
        // A failure is recorded but the null bitmap is still returned, so the caller has to test
        // it before use.
        EXPECT_TRUE(bitmap) << path << ": " << errors.GetErrorText();
        return bitmap;
    }

    // Left and top are where the crop's first pixel lies in the source: with left 5 and top 20,
    // output pixel (0, 0) must equal source pixel (5, 20).
    void ExpectCrop(const fs::path& path, int32_t width, int32_t height, int32_t seed, int32_t left, int32_t top)
    {
        auto bitmap = Load(path);
        ASSERT_TRUE(bitmap);
        // The size is asserted before the loop, which would otherwise read pixels outside a
        // smaller bitmap.
        ASSERT_EQ(bitmap->GetWidth(), width) << path;
        ASSERT_EQ(bitmap->GetHeight(), height) << path;
        auto view = bitmap->CreateView(0, 0, 0);
        // Mismatches are counted and reported once, so a shifted crop gives one failure and not
        // one for each pixel.
        int32_t wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (*view->GetPixelAddress({x, y}) != SourceValue(seed, left + x, top + y)) ++wrong;
        EXPECT_EQ(wrong, 0) << path;
    }

    // Members are destroyed in reverse order: the project goes first, then the folder with its
    // files, then the fixture's hold on its tile memory.
    CSmartPtr<CTileMemoryManager> previous;
    CSmartPtr<CTileMemoryManager> manager = MakeCounted<CTileMemoryManager>(64);
    Testing::CTempFolder temp;
    CSmartPtr<CProjectBatchCropping> project = MakeCounted<CProjectBatchCropping>();
};

} // namespace

TEST(BatchCropRectangle, FlagsGiveAnUprightRectangleWithWholePixelSides)
{
    // Expected corners run top-left, top-right, bottom-left, bottom-right as seen in the cropped
    // picture, with y growing downwards. In the last case flag 3 lies at (40, -40) from flag 0 and
    // the bottom edge points along (0, -1), so both width and height are 40; the crop's top-left
    // corner is then (50, 90).
    const struct {
        CDoublePoint p0, p1, p3;
        CQuadrilateral expected;
    } cases[] = {
        // Exact whole-pixel corners stay.
        {{10, 90}, {110, 90}, {110, 10}, {{10, 10}, {110, 10}, {10, 90}, {110, 90}}},
        // Sides of 99.5 and 79.6 are lengthened to 100 and 80 away from the bottom-left flag.
        {{10, 90}, {109.5, 90}, {109.5, 10.4}, {{10, 10}, {110, 10}, {10, 90}, {110, 90}}},
        // Flag 1 only gives the direction of the bottom edge; flag 3 gives its length and the height.
        {{0, 50}, {10, 50}, {30, 20}, {{0, 20}, {30, 20}, {0, 50}, {30, 50}}},
        // Turned by a quarter: the bottom edge runs upwards.
        {{10, 90}, {10, 40}, {50, 50}, {{50, 90}, {50, 50}, {10, 90}, {10, 50}}},
    };
    for (const auto& c : cases) {
        const CQuadrilateral r = GetBatchCropRectangle(c.p0, c.p1, c.p3);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(r.Corner(i).x, c.expected.Corner(i).x, 1e-9) << i;
            EXPECT_NEAR(r.Corner(i).y, c.expected.Corner(i).y, 1e-9) << i;
        }
    }
}

TEST_F(BatchCropping, ANewProjectHasItsSuffixAndNoFolder)
{
    EXPECT_EQ(project->GetProjectType(), uint32_t(PT_BATCH_CROPPING));
    EXPECT_EQ(project->GetFileSuffix(), " cropped");
    EXPECT_EQ(project->GetOutputFolder(), "");
    // Both settings get values that differ from those of a new project, so a clone that merely
    // started afresh would fail below.
    project->SetFileSuffix("-x");
    project->SetOutputFolder("/out");
    CSmartPtr<CProject> clone = project->Clone();
    EXPECT_EQ(clone->GetFileSuffix(), "-x");
    EXPECT_EQ(clone->GetOutputFolder(), "/out");
}

TEST_F(BatchCropping, ThreeImagesAreCroppedToTheirFlagsAndSavedBesideTheirSources)
{
    SetImages({WriteImage("a.png", 60, 40, 0), WriteImage("b.png", 50, 50, 1), WriteImage("c", 40, 30, 2)});
    // ExpectCrop accepts no deviation from the source values, and a smoothed crop need not keep
    // them.
    project->SetAntiAliasing(false);
    SetCorners(0, {10, 30}, {50, 30}, {50, 10});        // 40 x 20 at (10, 10)
    // The bottom-left flag stays put while the sides grow: 39.5 becomes 40 to the right and 24.8
    // becomes 25 upwards, so the top edge lies at 45 - 25 = 20.
    SetCorners(1, {5, 45}, {44.5, 45}, {44.5, 20.2});   // sides rounded up: 40 x 25 at (5, 20)
    SetCorners(2, {0, 30}, {40, 30}, {40, 0});          // the whole image
    const CError report = Run();
    ASSERT_FALSE(report.HasErrors()) << report.GetErrorText();
    ExpectCrop(temp / "a cropped.png", 40, 20, 0, 10, 10);
    ExpectCrop(temp / "b cropped.png", 40, 25, 1, 5, 20);
    // A source without extension: the suffix, then the format's extension.
    ExpectCrop(temp / "c cropped.png", 40, 30, 2, 0, 0);
    // With several images the result stays empty.
    EXPECT_FALSE(project->GetResult().bitmap);
}

TEST_F(BatchCropping, ImagesNumberedFromHundredFindTheirOwnFlagsAndImagesWithoutThemAreSkipped)
{
    SetImages({WriteImage("a.png", 30, 30, 0), WriteImage("b.png", 30, 30, 1), WriteImage("c.png", 30, 30, 2)}, 100);
    // List index 0 and column 100 differ on purpose here: looking flags up by index instead of by
    // image number would find none of them.
    ASSERT_EQ(project->GetImage(0)->GetImageNumber().GetColumnIndex(), 100u);
    project->SetAntiAliasing(false);
    const fs::path out = temp / "out";
    fs::create_directory(out);
    project->SetOutputFolder(out.string());
    SetCorners(0, {0, 20}, {10, 20}, {10, 0});
    SetCorners(2, {5, 25}, {25, 25}, {25, 15});
    // Image 101 has flags 0 and 1 only.
    CImage& second = *project->GetImage(1);
    // Flag 3 supplies the length of the bottom edge and the height, so without it there is no
    // rectangle. The image is then passed over without an error, and the one after it is still
    // cropped.
    ASSERT_TRUE(project->GetFlags().RemoveFlag(CFlagID(second.GetImageNumber(), 3)));
    const CError report = Run();
    ASSERT_FALSE(report.HasErrors()) << report.GetErrorText();
    ExpectCrop(out / "a cropped.png", 10, 20, 0, 0, 0);
    EXPECT_FALSE(fs::exists(out / "b cropped.png"));
    ExpectCrop(out / "c cropped.png", 20, 10, 2, 5, 15);
    // With an output folder set, the crop goes there only and no second copy appears beside the
    // source.
    EXPECT_FALSE(fs::exists(temp / "a cropped.png"));
}

TEST_F(BatchCropping, UnsafeSuffixesFoldersAndOutputNamesAreRefusedBeforeAnythingIsWritten)
{
    const std::string a = WriteImage("a.png", 20, 20, 0);
    // Needed for the case that uses "sub/..", which names the source folder in another spelling.
    // Comparing the path strings alone would not show that the output would land on its source.
    fs::create_directory(temp / "sub");
    std::ofstream(temp / "plain-file") << "x";
    const struct {
        const char* name;
        std::string suffix;
        std::string folder;
        int32_t message;
    } cases[] = {
        {"separator", "/../escaped", "", kMessageBadFileSuffix},
        {"backslash", "\\x", "", kMessageBadFileSuffix},
        {"control character", std::string("a\nb"), "", kMessageBadFileSuffix},
        {"missing folder", " cropped", (temp / "missing").string(), kMessageBadOutputFolder},
        {"file as folder", " cropped", (temp / "plain-file").string(), kMessageBadOutputFolder},
        {"empty suffix beside the source", "", "", kMessageOutputIsSource},
        {"empty suffix into the source folder", "", (temp / "sub" / "..").string(), kMessageOutputIsSource},
        {"output is another source", " cropped", "", kMessageOutputIsSource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case, so neither settings nor images of the case before can cause
        // the refusal.
        project = MakeCounted<CProjectBatchCropping>();
        // True for the last case only, the one with a suffix whose expected message is
        // kMessageOutputIsSource. There the crop of a.png would be named like the second
        // photograph and overwrite it.
        const bool otherSource = c.message == kMessageOutputIsSource && !c.suffix.empty();
        // "a cropped.png" as a second photograph of the project.
        SetImages(otherSource ? std::vector<std::string>{a, WriteImage("a cropped.png", 20, 20, 5)}
                              : std::vector<std::string>{a});
        SetCorners(0, {0, 10}, {10, 10}, {10, 0});
        project->SetFileSuffix(c.suffix);
        project->SetOutputFolder(c.folder);

        CError checks;
        // The check on its own must report the same id as the full run below, so a caller can
        // learn of the refusal without starting a run.
        project->CheckBeforeExecution(checks);
        EXPECT_EQ(checks.GetErrorId(), c.message);
        const CError report = Run();
        EXPECT_EQ(report.GetErrorId(), c.message) << report.GetErrorText();

        // Nothing written: the source files are whole and no other file appeared.
        ExpectCrop(a, 20, 20, 0, 0, 0);
        if (otherSource) ExpectCrop(temp / "a cropped.png", 20, 20, 5, 0, 0);
        EXPECT_FALSE(fs::exists(temp / "escaped")) ;
        EXPECT_FALSE(fs::exists(temp.Path().parent_path() / "escaped"));
        // Removing a file that does not exist just returns false, so the cases that never made
        // this picture pass through here too.
        fs::remove(temp / "a cropped.png");
    }
}

TEST_F(BatchCropping, TwoImagesSavedToOneNameAreRefused)
{
    fs::create_directory(temp / "x");
    fs::create_directory(temp / "y");
    fs::create_directory(temp / "out");
    const std::string first = WriteImage("x/a.png", 20, 20, 0);
    const std::string second = WriteImage("y/a.png", 20, 20, 1);
    // Both files have the stem "a", so a common output folder would give both crops the name "a
    // cropped.png".
    SetImages({first, second});
    SetCorners(0, {0, 10}, {10, 10}, {10, 0});
    SetCorners(1, {0, 10}, {10, 10}, {10, 0});
    project->SetOutputFolder((temp / "out").string());
    const CError report = Run();
    EXPECT_EQ(report.GetErrorId(), kMessageOutputTwice) << report.GetErrorText();
    // The clash is found before the first crop is saved, so not even one of the two exists.
    EXPECT_FALSE(fs::exists(temp / "out" / "a cropped.png"));
    // Beside their sources they are apart.
    project->SetOutputFolder("");
    // The same project runs again after its refusal, with its images and flags still in place;
    // only the folder has changed.
    EXPECT_FALSE(Run().HasErrors());
    EXPECT_TRUE(fs::exists(temp / "x" / "a cropped.png"));
    EXPECT_TRUE(fs::exists(temp / "y" / "a cropped.png"));
}

TEST_F(BatchCropping, CheckingCreatesMissingCornersOrReportsThem)
{
    // Setting the images already completed the corners; take them away again.
    SetImages({WriteImage("a.png", 80, 40, 0)});
    CImage& image = *project->GetImage(0);
    for (uint32_t n = 0; n < 4; ++n) ASSERT_TRUE(project->GetFlags().RemoveFlag(CFlagID(image.GetImageNumber(), n)));
    {
        CError report;
        // Mode 2 reports each of the four missing corners as an error and creates none; the call
        // with mode 3 below still finds all four missing.
        EXPECT_FALSE(project->CheckImageFlagLocations(2, report, image));
        EXPECT_EQ(report.GetErrorCount(), 4u);
        EXPECT_EQ(report.GetErrorId(), kMessageCornerFlagMissing);
    }
    CError report;
    // Mode 3 creates the corners, so the result is true and each one made counts as a warning
    // instead of an error.
    EXPECT_TRUE(project->CheckImageFlagLocations(3, report, image));
    EXPECT_FALSE(report.HasErrors());
    EXPECT_EQ(report.GetWarningCount(), 4u);
    // For this picture of 80 x 40 the corners lie an eighth of its size inside the edges: 80 / 8 =
    // 10 from the left and right, 40 / 8 = 5 from the top and bottom. The order is bottom-left,
    // bottom-right, top-left, top-right.
    const CDoublePoint expected[] = {{10, 35}, {70, 35}, {10, 5}, {70, 5}};
    // Flag 2, which the crop does not use, is the one created with a different kind.
    const int32_t kinds[] = {3, 3, 1, 3};
    for (uint32_t n = 0; n < 4; ++n) {
        CFlag* flag = project->GetFlags().FindFlag(CFlagID(image.GetImageNumber(), n));
        ASSERT_TRUE(flag);
        EXPECT_EQ(flag->GetKind(), kinds[n]);
        EXPECT_EQ(flag->GetMarkerCode(), int32_t(n));
        const CFlagLocation* location = flag->FindLocation(image.GetSerialNumber());
        ASSERT_TRUE(location);
        EXPECT_EQ(location->GetPosition(), expected[n]);
    }
    // A flag of another image's number in this image is stray: reported, and removed with mode 2.
    project->GetFlags().GetOrAddFlag(CFlagID(Column(7), 0))->AddLocation(image.GetSerialNumber(), {1, 1});
    CError stray;
    // The result is false although the stray location is taken away in the same call; the four
    // corners counted below are the image's own.
    EXPECT_FALSE(project->CheckImageFlagLocations(2, stray, image));
    EXPECT_EQ(stray.GetErrorId(), kMessageStrayCornerFlag);
    FlagLocationList left;
    image.GetFlagLocations(left);
    EXPECT_EQ(left.size(), 4u);
}

TEST_F(BatchCropping, FlagsOnOnePointSkipTheImageWithAWarningAndTheRunGoesOn)
{
    SetImages({WriteImage("a.png", 20, 20, 0), WriteImage("b.png", 20, 20, 1)});
    project->SetAntiAliasing(false);
    // With all three flags on one point the bottom edge has no direction and no length, so no
    // rectangle can be formed. The image comes first in the list, which lets the second one show
    // that the run continued.
    SetCorners(0, {5, 5}, {5, 5}, {5, 5});
    SetCorners(1, {0, 10}, {10, 10}, {10, 0});
    const CError report = Run();
    ASSERT_FALSE(report.HasErrors()) << report.GetErrorText();
    EXPECT_EQ(report.GetWarningIdAt(0), kMessageNoCropRectangle);
    EXPECT_FALSE(fs::exists(temp / "a cropped.png"));
    ExpectCrop(temp / "b cropped.png", 10, 10, 1, 0, 0);
}

TEST(BatchCroppingProjectType, IsMadeByTheProjectFactoryOnceRegistered)
{
    // Registering a null maker clears the entry, and creating that type then gives null. The
    // registry is shared by the whole process, so the test cannot assume that it starts empty.
    RegisterBuiltInProjectType(PT_BATCH_CROPPING, nullptr);
    RegisterBuiltInProjectType(PT_MOSAIC_STITCHING, nullptr); // as at start-up, whatever ran before
    EXPECT_EQ(CreateBuiltInProject(PT_BATCH_CROPPING), nullptr);
    RegisterBatchCroppingProjectType();
    const CSmartPtr<IProject> project = CreateBuiltInProject(PT_BATCH_CROPPING);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetProjectType(), uint32_t(PT_BATCH_CROPPING));
    EXPECT_NE(dynamic_cast<CProjectBatchCropping*>(project.Get()), nullptr);
    // Registering the batch type must leave the entries of other types alone.
    EXPECT_EQ(CreateBuiltInProject(PT_MOSAIC_STITCHING), nullptr);
}

TEST_F(BatchCropping, AnOutputThatIsNoWritableRegularFileIsRefusedBeforeAnythingIsWritten)
{
    const std::string a = WriteImage("a.png", 20, 20, 0);
    const std::string b = WriteImage("b.png", 20, 20, 1);
    SetImages({a, b});
    SetCorners(0, {0, 10}, {10, 10}, {10, 0});
    SetCorners(1, {0, 10}, {10, 10}, {10, 0});
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // Each entry puts something at the output path of the second image. A crop of the first image
    // would therefore be on disk already if outputs were examined one at a time during saving.
    // Opening a FIFO for writing normally blocks until a reader appears, so that case would also
    // hang if the file were opened before its type was looked at.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"read-only file", [&](const fs::path& p) { std::ofstream(p) << "kept"; fs::permissions(p, readOnly); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path blocked = temp / "b cropped.png";
        c.make(blocked);
        const CError report = Run();
        EXPECT_EQ(report.GetErrorId(), kMessageOutputNotReplaceable) << report.GetErrorText();
        EXPECT_FALSE(fs::exists(temp / "a cropped.png")) << "nothing written, not even the other image's crop";
        // Looks at the entry itself without following links or opening it, which matters for the
        // FIFO.
        const fs::file_status status = fs::symlink_status(blocked);
        if (std::string(c.name) == "read-only file") {
            // Neither the permissions nor the content may change: a refusal must not make the file
            // writable first.
            EXPECT_EQ(status.permissions() & fs::perms::all, readOnly);
            std::stringstream kept;
            kept << std::ifstream(blocked).rdbuf();
            EXPECT_EQ(kept.str(), "kept");
        } else {
            // A saved picture in place of the folder or FIFO would be a regular file.
            EXPECT_NE(status.type(), fs::file_type::regular);
        }
        // The next case needs the same path free. On POSIX systems deleting depends on the rights
        // of the containing folder, so the read-only file can go as well, and the folder can
        // because it is empty.
        fs::remove(blocked);
    }
}
