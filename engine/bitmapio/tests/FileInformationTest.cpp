/*
 * Checks how the registry picks a library to describe, load or save a picture file, with fake
 * libraries standing where real ones would do the work. The fixture writes one small file and
 * points the fakes at one shared log, so the log shows both which libraries were reached and in
 * what order. A test first sets the hooks of a fake, such as recognises or loader, then calls the
 * registry and compares the log, the messages in CError and the filled record. Calls on a FIFO run
 * on a second thread, so that a blocked open fails the test instead of hanging it.
 */
#include "FakeLibraries.h"

#include "engine/bitmapio/BitmapIO.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/RegularFile.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace BitmapIOTesting;

namespace {

// Stores each notification as one string in order of arrival, so a test can compare the whole
// sequence with a single vector.
class CRecordingProgress final : public IProgressNotifier2 {
public:
    bool SetProgress(double fraction) override
    {
        // std::to_string prints a double with six decimals, so a fraction of 0 is stored as
        // "progress 0.000000", the text the load test expects.
        events.push_back("progress " + std::to_string(fraction));
        return true;
    }
    void SetText(const char* text) override { events.push_back(std::string("text ") + text); }
    void Restart(const char* text) override { events.push_back(std::string("restart ") + text); }

    std::vector<std::string> events;
};

class FileInformationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = (folder / "picture.tif").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test opens it.
        std::ofstream(picture) << "II*\0 some bytes";
        for (CFakeLibrary* library : {program.tiff.Get(), program.psd.Get(), program.movie.Get(),
                                      program.common.Get(), program.templates.Get()})
            library->log = &log;
    }

    // Runs the call on another thread; when it has not returned in time the FIFO is opened for
    // writing, which releases a reader blocked in its open, and the call counts as too slow.
    template <class Call>
    bool ReturnsPromptly(const std::string& fifo, Call call)
    {
        // The async policy is needed: a deferred call would not start until the wait() below, and
        // wait_for would never report it ready.
        auto future = std::async(std::launch::async, call);
        if (future.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
        // With O_NONBLOCK this open cannot hang either: if no reader is waiting on the FIFO it
        // fails at once and fd is negative.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        // The call holds references to locals of the test, so it must have ended before this
        // returns.
        future.wait();
        return false;
    }

    Testing::CTempFolder folder;
    std::string picture;
    SProgramLikeRegistry program;
    std::vector<std::string> log;
};

} // namespace

TEST_F(FileInformationTest, UnknownFileReportsItsNameAfterTheLibrariesMessages)
{
    // The library's own message is expected at index 0 and the registry's closing one, which names
    // the file, at index 1.
    program.common->declineMessage = 10090;
    CBitmapFileInformation information;
    // Set beforehand to show that the reset after a failed query spares the file name.
    information.SetFileName("kept");
    information.width = 7;
    CError errors;
    EXPECT_FALSE(program.registry.GetFileInformation(picture, information, errors));

    // An assertion that ends the test, because the lines below read index 1.
    ASSERT_EQ(errors.GetErrorCount(), 2u);
    EXPECT_EQ(errors.GetErrorIdAt(0), 10090);
    EXPECT_EQ(errors.GetErrorIdAt(1), kMessageFileNotRecognised);
    EXPECT_NE(std::string(errors.GetErrorText(1)).find(picture), std::string::npos);
    // Every library was asked, in registry order, and what they left behind is reset.
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(log.front(), "PSD info " + picture);
    EXPECT_EQ(log.back(), "TIFF info " + picture);
    EXPECT_STREQ(information.GetFormatName(), "");
    EXPECT_EQ(information.channelCount, 0);
    EXPECT_EQ(information.GetFileName(), "kept");
}

TEST_F(FileInformationTest, FirstRecognisingLibraryDescribesTheFile)
{
    // The common-formats library is asked before the TIFF library and must decline for it to see
    // the file.
    program.tiff->recognises = [](const std::string&) { return true; };
    // In this first pass only the TIFF fake accepts. It is asked last, so all five libraries
    // appear in the log, with Common at index 3 and TIFF at index 4.
    CBitmapFileInformation information;
    CError errors;
    EXPECT_TRUE(program.registry.GetFileInformation(picture, information, errors));
    EXPECT_STREQ(information.GetLibraryName(), "TIFF");
    EXPECT_EQ(log[3], "Common info " + picture);
    EXPECT_EQ(log[4], "TIFF info " + picture);
    EXPECT_FALSE(errors.HasErrors());

    // Now two libraries would accept. Common comes first, so the search ends there: four log
    // entries instead of five, and no TIFF query.
    program.common->recognises = [](const std::string&) { return true; };
    log.clear();
    EXPECT_TRUE(program.registry.GetFileInformation(picture, information, errors));
    EXPECT_STREQ(information.GetLibraryName(), "Common");
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(FileInformationTest, FifoIsRefusedWithoutReachingALibrary)
{
    const std::string fifo = (folder / "pipe.tif").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The TIFF fake would accept anything, so the refusal below can only come from a check made
    // before the libraries are asked.
    program.tiff->recognises = [](const std::string&) { return true; };

    CBitmapFileInformation information;
    CError errors;
    // Starts as true so that the later EXPECT_FALSE proves the call returned false.
    bool found = true;
    EXPECT_TRUE(ReturnsPromptly(fifo, [&] { found = program.registry.GetFileInformation(fifo, information, errors); }));
    EXPECT_FALSE(found);
    EXPECT_TRUE(log.empty());
    // The specific reason comes first and the general "not recognised" message after it.
    EXPECT_EQ(errors.GetErrorIdAt(0), kMessageNotRegularFile);
    EXPECT_EQ(errors.GetErrorIdAt(1), kMessageFileNotRecognised);

    // Readers open through here: a FIFO is refused without waiting for a writer.
    CError openErrors;
    CUniqueFd fd;
    EXPECT_TRUE(ReturnsPromptly(fifo, [&] { fd = OpenRegularFileForReading(fifo, openErrors); }));
    EXPECT_FALSE(fd);
    EXPECT_EQ(openErrors.GetErrorId(), kMessageNotRegularFile);
}

TEST_F(FileInformationTest, FoldersAndMissingFilesAreRefused)
{
    CBitmapFileInformation information;
    CError errors;
    EXPECT_FALSE(program.registry.GetFileInformation(folder.Path().string(), information, errors));
    EXPECT_EQ(errors.GetErrorIdAt(0), kMessageNotRegularFile);

    CError missing;
    EXPECT_FALSE(program.registry.GetFileInformation((folder / "missing.tif").string(), information, missing));
    // Unlike the FIFO above, a missing file yields a single message, with no "not recognised"
    // after it.
    ASSERT_EQ(missing.GetErrorCount(), 1u);
    EXPECT_EQ(missing.GetErrorId(), kMessagePictureNotOpened);
    EXPECT_NE(std::string(missing.GetErrorText(0)).find("missing.tif\" could not be opened. The system's reason: " +
                                                        GetSystemErrorText(ENOENT)),
              std::string::npos)
        << missing.GetErrorText(0);
    // Covers both queries above: neither the folder nor the missing file reached a library.
    EXPECT_TRUE(log.empty());

    CError openErrors;
    EXPECT_FALSE(OpenRegularFileForReading((folder / "missing.tif").string(), openErrors));
    EXPECT_TRUE(openErrors.HasErrors());
    CError regular;
    const CUniqueFd fd = OpenRegularFileForReading(picture, regular);
    ASSERT_TRUE(fd);
    // Checks the descriptor's status flags: whatever way the file was opened, the descriptor
    // handed out must not be in non-blocking mode.
    EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0); // reads block as usual
}

// Recognising and loading can fall to different libraries: Common describes the file, but its
// answer names "TIFF", and that is where the load must arrive.
TEST_F(FileInformationTest, LoadGoesToTheLibraryTheInformationNames)
{
    program.common->recognises = [](const std::string&) { return true; };
    program.common->loader = "TIFF";
    CRecordingProgress progress;
    CError errors;
    // Shown to the user as "B3" below: both parts count from zero, so 1 becomes the letter B and 2
    // the number 3.
    const CImageNumber number(1, 2);
    EXPECT_FALSE(program.registry.LoadBitmap(nullptr, 1, errors, &progress, picture, &number, CIntPoint(320, 240)));
    EXPECT_EQ(log.back(), "TIFF load " + picture + " 320x240 flags 1 format bmp");
    EXPECT_EQ(progress.events, std::vector<std::string>{"text Loading B3"});

    progress.events.clear();
    // Without an image number there is no text to show, and the notifier gets a progress of 0
    // instead.
    program.registry.LoadBitmap(nullptr, 0, errors, &progress, picture, nullptr, {});
    EXPECT_EQ(progress.events, std::vector<std::string>{"progress 0.000000"});
}

TEST_F(FileInformationTest, LoadAndSaveWithoutALibraryReport10092)
{
    program.common->recognises = [](const std::string&) { return true; };
    // The file is recognised, but no registered library answers to this name, so the load fails
    // after the query has succeeded.
    program.common->loader = "Scanner";
    CError errors;
    EXPECT_FALSE(program.registry.LoadBitmap(nullptr, 0, errors, nullptr, picture, nullptr, {}));
    EXPECT_EQ(errors.GetErrorId(), kMessageUnknownFileFormat);

    CError unknown;
    // Here the load fails earlier, on the missing file, and reports that reason rather than the
    // unknown format.
    EXPECT_FALSE(program.registry.LoadBitmap(nullptr, 0, unknown, nullptr, (folder / "none").string(), nullptr, {}));
    EXPECT_EQ(unknown.GetErrorId(), kMessagePictureNotOpened);

    SetScratchDisks({});
    const auto manager = MakeCounted<CTileMemoryManager>(4);
    CError created;
    const auto bitmap = CMultiResolutionBitmap::Create(CIntPoint(4, 4), kPixelRGBA8, 0, manager, created);
    ASSERT_TRUE(bitmap);
    const auto view = bitmap->CreateView(0, 1, 0);
    CBitmapFileSaveArguments arguments;
    arguments.fileName = "out.xyz";
    arguments.SetFormatName("nosuch");
    CError saveErrors;
    EXPECT_FALSE(program.registry.SaveBitmap(*view, saveErrors, {}, {4, 4}, nullptr, arguments, nullptr));
    EXPECT_EQ(saveErrors.GetErrorId(), kMessageUnknownFileFormat);
    // The file name stays "out.xyz" while the format name changes, which shows that the format
    // name selects the library, not the extension. "JPG" leads to Common.
    arguments.SetFormatName("JPG");
    EXPECT_TRUE(program.registry.SaveBitmap(*view, saveErrors, {}, {4, 4}, nullptr, arguments, nullptr));
    EXPECT_EQ(log.back(), "Common save out.xyz");
}

TEST_F(FileInformationTest, ProgramEntryPointsReportAnUnknownFile)
{
    CBitmapFileInformation information;
    CError errors;
    EXPECT_FALSE(BitmapIO::GetFileInformation(picture, information, errors));
    // Only the last message is compared, so the test does not depend on how many messages the
    // program's own libraries add before it.
    EXPECT_EQ(errors.GetErrorIdAt(errors.GetErrorCount() - 1), kMessageFileNotRecognised);
    EXPECT_FALSE(BitmapIO::TryGetFileInformation(picture, information));
    EXPECT_FALSE(BitmapIO::FindFormat("nosuch"));
}
