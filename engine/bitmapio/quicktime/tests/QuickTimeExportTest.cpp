// The parent side of the movie export, with a stand-in movie writer plug-in (only loaded to check
// it) and a stand-in child program that logs what it was given and answers as told.
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/quicktime/MovieWriterPlugin.h"
#include "engine/bitmapio/quicktime/QuickTimeExport.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "testing/CommaLocale.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps the texts; with a stop file, answers false once that file exists (the stand-in child
// writes its log as it starts).
class CRecordingProgress final : public IProgressNotifier2 {
public:
    explicit CRecordingProgress(fs::path stopFile = {}) : m_stopFile(std::move(stopFile)) {}
    bool SetProgress(double) override { return m_stopFile.empty() || !fs::exists(m_stopFile); }
    void SetText(const char* text) override { texts.push_back(text); }
    void Restart(const char* text) override { texts.push_back(text); }

    std::vector<std::string> texts;

private:
    fs::path m_stopFile;
};

class QuickTimeExportTest : public BitmapTesting::CBitmapTest {
protected:
    void SetUp() override
    {
        CBitmapTest::SetUp();
        CQuickTimeVROptions::RestoreBuiltInDefaults();
        SetMovieWriterLibraryPath(QUILVANT_FAKE_MOVIE_WRITER);
        SetMovieChildProgram(QUILVANT_FAKE_MOVIE_CHILD);
        ::setenv("QUILVANT_FAKE_CHILD_LOG", log.c_str(), 1);
        ::setenv("QUILVANT_FAKE_CHILD_MODE", "0", 1);
        panorama = Make(360, 90, kPixelRGBA8);
        BitmapTesting::FillLevel0(*panorama, 1);
        arguments.InitFromBitmap(*panorama);
        arguments.fileName = movie.string();
        arguments.SetFormatName("mov");
        const CSmartPtr<CQuickTimeFileSaveParameters> parameters = MakeCounted<CQuickTimeFileSaveParameters>(arguments);
        parameters->GetOptions().SetSourceWidth(240, true);
        arguments.SetFormatParameters(parameters.Get());
    }
    void TearDown() override
    {
        SetMovieWriterLibraryPath({});
        SetMovieChildProgram({});
        SetProcessCouldUseGUI(false);
        ::unsetenv("QUILVANT_FAKE_CHILD_LOG");
        ::unsetenv("QUILVANT_FAKE_CHILD_MODE");
        arguments.SetFormatParameters(nullptr);
        panorama.Reset();
        CQuickTimeVROptions::RestoreBuiltInDefaults();
    }

    CQuickTimeVROptions& Options()
    {
        return static_cast<CQuickTimeFileSaveParameters*>(arguments.GetFormatParameters())->GetOptions();
    }

    bool Save(CError& errors, IProgressNotifier2* progress = nullptr)
    {
        auto view = panorama->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        return BitmapIO::SaveBitmap(*view, errors, {0, 0}, {360, 90}, progress, arguments, nullptr);
    }

    // The work folders left in the scratch folder.
    std::vector<std::string> WorkFoldersLeft() const
    {
        std::vector<std::string> left;
        const fs::path scratch = ChooseScratchDisk(0).productFolderPath;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(scratch, error))
            if (entry.path().filename().string().find("QT_") != std::string::npos) left.push_back(entry.path().string());
        return left;
    }

    Testing::CTempFolder temp;
    const fs::path log = temp / "child.log";
    const fs::path movie = temp / "pano.mov";
    CSmartPtr<CMultiResolutionBitmap> panorama;
    CBitmapFileSaveArguments arguments;
};

} // namespace

TEST_F(QuickTimeExportTest, TheChildGetsThirteenArgumentsAndTheTurnedSourceImageInAPrivateFolder)
{
    Testing::CCommaNumberLocale comma;
    Options().startAngle = 12.5;
    Options().codec = 2;
    CRecordingProgress progress;
    CError errors;
    ASSERT_TRUE(Save(errors, &progress)) << errors.GetErrorText();
    EXPECT_FALSE(errors.HasErrors());

    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 13u + 4u);
    const std::vector<std::string> expected = {
        QUILVANT_FAKE_MOVIE_CHILD, "-MakeQTVR", lines[2], lines[3], movie.string(), "4", "2", "1",
        "360.000000", "12.500000", "400", "300", "0", "--"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 14), expected);
    const fs::path folder = fs::path(lines[2]).parent_path();
    EXPECT_EQ(fs::path(lines[3]).parent_path(), folder);
    EXPECT_EQ(fs::path(lines[2]).filename(), "QT_source.bmp");
    EXPECT_EQ(folder.parent_path(), fs::path(ChooseScratchDisk(0).productFolderPath));
    EXPECT_EQ(lines[15], folder.string());
    EXPECT_EQ(lines[16], "700");
    // A 24-bit BMP of the turned image: source height wide, source width (240) high.
    const int32_t height = Options().sourceHeight;
    EXPECT_EQ(std::stoll(lines[14]), 54 + int64_t((height * 3 + 3) / 4 * 4) * 240);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(WorkFoldersLeft().empty());
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts.front(), "Making the QuickTime VR movie from Movie source");
}

TEST_F(QuickTimeExportTest, TheUserInterfaceFlagGoesToTheChild)
{
    SetProcessCouldUseGUI(true);
    CError errors;
    ASSERT_TRUE(Save(errors)) << errors.GetErrorText();
    EXPECT_EQ(ReadLines(log).at(12), "1");
}

TEST_F(QuickTimeExportTest, AChildThatFailsFailsTheSaveWithOneMessageOfWhy)
{
    const std::string diskFull = GetSystemErrorText(ENOSPC);
    const struct {
        const char* mode;
        int32_t id;
        const char* shown; // in the message's text
    } cases[] = {
        {"35", kMessageMovieWriterResult, "35"},
        {"-34", kMessageMovieNotWritten, diskFull.c_str()},
        {"segv", kMessageMovieWriterNoResult, nullptr},
        {"silent", kMessageMovieWriterNoResult, nullptr},
        {"lie", kMessageMovieWriterNoResult, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ::setenv("QUILVANT_FAKE_CHILD_MODE", c.mode, 1);
        CError errors;
        EXPECT_FALSE(Save(errors));
        ASSERT_EQ(errors.GetErrorCount(), 1u) << errors.GetErrorText();
        EXPECT_EQ(errors.GetErrorId(), c.id);
        if (c.shown) {
            EXPECT_NE(std::string(errors.GetErrorText(0)).find(c.shown), std::string::npos) << errors.GetErrorText();
        }
        EXPECT_TRUE(WorkFoldersLeft().empty());
    }
}

// A file-size limit stands in for a full scratch disk: the source image is not written.
TEST_F(QuickTimeExportTest, AFullScratchDiskGivesOneMessageWithTheSystemsReason)
{
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CError errors;
    const bool saved = Save(errors);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    ASSERT_EQ(errors.GetErrorCount(), 1u) << errors.GetErrorText();
    EXPECT_NE(errors.GetErrorId(), kMessageMovieFailed);
    EXPECT_NE(std::string(errors.GetErrorText()).find(GetSystemErrorText(EFBIG)), std::string::npos)
        << errors.GetErrorText();
    EXPECT_FALSE(fs::exists(log)); // no child was started
    EXPECT_TRUE(WorkFoldersLeft().empty());
}

TEST_F(QuickTimeExportTest, AStopKillsTheChildAndFailsTheSave)
{
    ::setenv("QUILVANT_FAKE_CHILD_MODE", "sleep", 1);
    CRecordingProgress progress(log);
    CError errors;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Save(errors, &progress));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(errors.GetErrorId(), kMessageMovieCancelled);
    EXPECT_TRUE(fs::exists(log)) << "the child was started";
    EXPECT_TRUE(WorkFoldersLeft().empty());
}

TEST_F(QuickTimeExportTest, AStopWhileTheSourceImageIsMadeStartsNoChild)
{
    const fs::path always = temp / "stop";
    std::ofstream(always) << "";
    CRecordingProgress progress(always);
    CError errors;
    EXPECT_FALSE(Save(errors, &progress));
    EXPECT_EQ(errors.GetErrorId(), kMessageMovieCancelled);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(WorkFoldersLeft().empty());
}

TEST_F(QuickTimeExportTest, RefusalsBeforeAnythingIsWritten)
{
    Dl_info libc{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::abort), &libc), 0);
    const struct {
        const char* name;
        std::string writer;
        int32_t codec;
        int32_t sourceHeight;
        int32_t message;
    } cases[] = {
        {"Sorenson Video above 2047 rows", QUILVANT_FAKE_MOVIE_WRITER, 0, 2048, kMessageMovieTooHighForSorenson},
        {"no plug-in", "/nonexistent/libDravik.so", 2, 100, kMessageMovieWriterMissing},
        {"a plug-in without the export", libc.dli_fname, 2, 100, kMessageMovieFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMovieWriterLibraryPath(c.writer);
        Options().codec = c.codec;
        Options().sourceHeight = c.sourceHeight;
        CError errors;
        EXPECT_FALSE(Save(errors));
        EXPECT_EQ(errors.GetErrorId(), c.message) << errors.GetErrorText();
        EXPECT_FALSE(fs::exists(log));
        EXPECT_FALSE(fs::exists(movie));
        EXPECT_TRUE(WorkFoldersLeft().empty());
    }
}

TEST_F(QuickTimeExportTest, CinepakTakesTallSourceImages)
{
    Options().SetSourceWidth(24, false);
    Options().codec = 1;
    Options().sourceHeight = 2048;
    CError errors;
    EXPECT_TRUE(Save(errors)) << errors.GetErrorText();
}

TEST_F(QuickTimeExportTest, SaveArgumentsWithoutMovieParametersAreRefused)
{
    arguments.SetFormatParameters(nullptr);
    CError errors;
    EXPECT_FALSE(Save(errors));
    EXPECT_EQ(errors.GetErrorId(), kMessageMovieFailed);
    EXPECT_FALSE(fs::exists(log));
}
