// Acquisition from SANE's test backend, with a scripted window and a handler that answers the save
// question with a file name; the pages are written by the real save.
#include "engine/bitmapio/scanner/ScannerAcquisition.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "platform/rasterfiles/RasterFile.h"
#include "testing/SaneTestBackend.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace Vantor;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// Small pages: 10 x 5 mm at 25 dpi (9 x 4 pixels).
const Options kSmallPage = {{"resolution", "25"}, {"br-x", "10"}, {"br-y", "5"}};

// Plays the user: its fields say which device is chosen, what each Scan sets and whether Stop is
// pressed, and it records what it was shown. RunInBackground uses a real thread, so the hand-over
// between threads is tested as well.
class CScriptedWindow final : public IScannerWindow {
public:
    int ChooseScanner(const std::vector<std::string>& labels, int current) override
    {
        shownLabels = labels;
        shownCurrent = current;
        return choice;
    }
    bool AskScan(Platform::CScanner& scanner) override
    {
        // An empty queue means Close, which ends an acquisition. Tests also read what is left in
        // the queue to see that no further Scan was asked for.
        if (passes.empty()) return false;
        // The small page is set first, so a pass can override it with options of its own.
        for (const auto& [name, value] : kSmallPage) EXPECT_EQ(scanner.SetOption(name, value), 0) << name;
        for (const auto& [name, value] : passes.front()) EXPECT_EQ(scanner.SetOption(name, value), 0) << name;
        passes.pop_front();
        return true;
    }
    void RunInBackground(const std::string&, const std::function<void(IScanProgress&)>& work,
                         const std::function<void()>& stop) override
    {
        // Shared by both threads; the flags are read and written under lock, except holdUntilStop,
        // which is set before the worker starts.
        struct SProgress final : IScanProgress {
            std::mutex lock;
            std::condition_variable changed;
            bool reported = false, done = false, stopPressed = false, holdUntilStop = false;
            // With holdUntilStop the first report waits until Stop was pressed: a read is under way.
            void SetProgress(double) override
            {
                std::unique_lock guard(lock);
                reported = true;
                changed.notify_all();
                if (holdUntilStop) changed.wait(guard, [&] { return stopPressed; });
            }
        } progress;
        progress.holdUntilStop = stopAtFirstProgress;
        // The work runs without the lock, because SetProgress takes it from inside the work.
        std::thread worker([&] {
            work(progress);
            std::lock_guard guard(progress.lock);
            progress.done = true;
            progress.changed.notify_all();
        });
        std::unique_lock guard(progress.lock);
        // Returns when the work is done or, if Stop is wanted, at the first report. Listing and
        // opening report no progress, so they run to their end and Stop falls into the reading of
        // a page.
        progress.changed.wait(guard, [&] { return progress.done || (stopAtFirstProgress && progress.reported); });
        // Decided under the lock: work that has already ended is not stopped.
        const bool pressStop = !progress.done;
        guard.unlock();
        if (pressStop) {
            // Stop is called before stopPressed is set, so the worker, held in its first report,
            // goes on to its next read only after the cancel. This makes the outcome independent
            // of timing.
            stop();
            stopped = true;
            guard.lock();
            progress.stopPressed = true;
            progress.changed.notify_all();
            guard.unlock();
        }
        // The worker uses progress and guard's mutex on this stack frame, so it must have ended
        // before the function returns.
        worker.join();
    }
    void BringToFront() override {}

    int choice = -1;
    std::vector<std::string> shownLabels;
    // Starts at -2, which differs from the -1 passed when no device is current.
    int shownCurrent = -2;
    std::deque<Options> passes; // the options of each Scan; Close when none are left
    bool stopAtFirstProgress = false;
    bool stopped = false;
};

// Stands in for the desktop frame: answers the save question with a numbered file name in the
// test's folder and notes the questions and the added files.
class CFakeHandler final : public IScannerMessageHandler {
public:
    explicit CFakeHandler(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The project counts as closed once projectClosesAfter files were added; the default is far
    // above what these tests add.
    bool HasProject() override { return int(added.size()) < projectClosesAfter; }
    bool AddImageFile(const char* path) override
    {
        added.emplace_back(path);
        return true;
    }
    CSmartPtr<IProgressHandler> CreateProgressHandler() override { return nullptr; }
    bool AskSaveImageAs(CBitmapFileSaveArguments& arguments) override
    {
        // Noted before declining, so declined pages are counted too.
        asked.push_back(arguments.colourType);
        dialogOptions = arguments.dialogOptions;
        if (decline) return false;
        // The question is already in asked, so page 1 takes saveAs[0]. With two entries, a third
        // page keeps the colour type offered.
        if (asked.size() <= saveAs.size()) arguments.colourType = saveAs[asked.size() - 1];
        // Numbered by question, not by file added: the first page asked about is page-1.bmp.
        arguments.fileName = (m_folder / ("page-" + std::to_string(asked.size()) + "." + format)).string();
        arguments.SetFormatName(format.c_str());
        return true;
    }

    std::vector<int32_t> asked; // the colour type of each question
    uint32_t dialogOptions = 0;
    std::vector<std::string> added;
    bool decline = false;
    std::string format = "bmp";
    std::vector<int32_t> saveAs; // the colour type chosen for each page, else the one offered
    int projectClosesAfter = 1000;

private:
    std::filesystem::path m_folder;
};

struct SPicture {
    int32_t width = 0, height = 0, bitsPerPixel = 0;
    std::vector<uint8_t> pixels; // top-down
};

// Loads a saved file back as tightly packed top-down rows. A file that cannot be opened gives a
// picture of size 0, which the size checks of the tests then catch.
SPicture ReadPicture(const std::string& path)
{
    SPicture picture;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return picture;
    Platform::SRasterInfo info;
    Platform::ReadRasterInfo(fd, info);
    picture.width = info.width;
    picture.height = info.height;
    picture.bitsPerPixel = info.bitsPerPixel;
    // Files of up to 8 bits are loaded as one byte a pixel, deeper ones as three bytes in RGB
    // order.
    const int32_t bits = info.bitsPerPixel <= 8 ? 8 : 24;
    picture.pixels.resize(size_t(info.width) * size_t(info.height) * size_t(bits / 8));
    ::lseek(fd, 0, SEEK_SET);
    // Reading the header moved the file position, hence the seek to the start before loading. The
    // rows come in blocks of count lines beginning at first, and the callback puts each in its
    // place.
    Platform::LoadRaster(fd, bits, Platform::kRasterOrderRGB,
                         [&](const Platform::SRasterRows& rows, const uint8_t* lines, int32_t first, int32_t count) {
                             const size_t bytes = size_t(rows.width) * size_t(bits / 8);
                             for (int32_t i = 0; i < count; ++i) {
                                 const int32_t row = rows.orientation == Platform::kRasterTopDown
                                                         ? first + i
                                                         : rows.height - 1 - (first + i);
                                 // Copies the pixels without the row's padding: 9 pixels of 24
                                 // bits are 27 bytes, which a BMP file pads to 28.
                                 std::copy_n(lines + size_t(i) * rows.bytesPerLine, bytes,
                                             picture.pixels.begin() + std::ptrdiff_t(size_t(row) * bytes));
                             }
                             return Platform::kRasterSuccess;
                         });
    ::close(fd);
    return picture;
}

class ScannerAcquisitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Testing::SaneBackendSkippedHere()) GTEST_SKIP() << "SANE test backend under AddressSanitizer";
        UseBackend(true);
    }
    // The kept device is deleted so that a choice made by one test does not reach the next.
    void TearDown() override
    {
        Platform::ShutdownScanners();
        GetConfiguration().DeleteValue(kConfigCurrentUser, kScannerSettingsSection, kScannerDeviceValue);
    }
    // Without the test backend in the configuration no device is found.
    void UseBackend(bool withTest)
    {
        Testing::WriteSaneTestConfig(withTest);
    }
    int32_t Acquire() { return BitmapIO::AcquireFromTwain(&window, errors, handler); }

    // Must be declared before handler, which takes its path: members are initialised in the order
    // of their declaration.
    Testing::CTempFolder m_files;
    CScriptedWindow window;
    CFakeHandler handler{m_files.Path()};
    // One report for the whole test; it is not cleared between acquisitions.
    CError errors;
};

TEST_F(ScannerAcquisitionTest, ModeDepthAndFramesGiveTheColourTypeAndPixels)
{
    // The third value is the colour type offered in the save question, not a depth: true colour is
    // 16 and its file has 24 bits a pixel. Line art is offered as grey and saved with 8 bits.
    const struct {
        const char* name;
        Options options;
        int32_t colourType;
        int32_t bitsPerPixel;
        uint8_t pixel; // every sample
    } cases[] = {
        {"grey 8", {{"mode", "Gray"}, {"test-picture", "Solid white"}}, 8, 8, 255},
        {"colour 8", {{"mode", "Color"}, {"test-picture", "Solid white"}}, 16, 24, 255},
        {"line art black", {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Solid black"}}, 8, 8, 0},
        {"line art white", {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Solid white"}}, 8, 8, 255},
    };
    for (const auto& c : cases) {
        window.passes = {c.options};
        // Cleared for each case, which also restarts the file names at page-1.bmp.
        handler.asked.clear();
        handler.added.clear();
        EXPECT_EQ(Acquire(), kScanDone) << c.name;
        EXPECT_FALSE(errors.HasErrors()) << c.name << errors.GetErrorText();
        ASSERT_EQ(handler.asked, std::vector<int32_t>{c.colourType}) << c.name;
        EXPECT_EQ(handler.dialogOptions, kSaveDialogLayersName | kSaveDialogNoSixteenBits | kSaveDialogNoAlpha |
                                             kSaveDialogNoPackBitsOrLzw | kSaveDialogRasterFormatsOnly);
        ASSERT_EQ(handler.added.size(), 1u) << c.name;
        const SPicture picture = ReadPicture(handler.added[0]);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel) << c.name;
        // 10 mm at 25 dpi are 9.8 pixels and 5 mm are 4.9; the fractions are dropped.
        EXPECT_EQ(picture.width, 9) << c.name;
        EXPECT_EQ(picture.height, 4) << c.name;
        EXPECT_EQ(picture.pixels, std::vector<uint8_t>(picture.pixels.size(), c.pixel)) << c.name;
    }
}

TEST_F(ScannerAcquisitionTest, AGreyPageSavedInColourHoldsEachGreyValueInAllThreeSamples)
{
    const Options greyPattern = {{"mode", "Gray"}, {"test-picture", "Color pattern"}};
    // The same grey picture twice, saved once as grey and once in colour, so the two files can be
    // compared byte for byte.
    window.passes = {greyPattern, greyPattern};
    handler.saveAs = {kColourTypeGrey, kColourTypeTrueColour};
    EXPECT_EQ(Acquire(), kScanDone);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    ASSERT_EQ(handler.added.size(), 2u);
    const SPicture grey = ReadPicture(handler.added[0]);
    const SPicture colour = ReadPicture(handler.added[1]);
    ASSERT_EQ(grey.bitsPerPixel, 8);
    ASSERT_EQ(colour.bitsPerPixel, 24);
    EXPECT_EQ(colour.width, grey.width);
    EXPECT_EQ(colour.height, grey.height);
    ASSERT_FALSE(grey.pixels.empty());
    // On a page of one value, pixels written in the wrong place would go unnoticed.
    EXPECT_NE(grey.pixels, std::vector<uint8_t>(grey.pixels.size(), grey.pixels[0])); // a pattern, not one value
    std::vector<uint8_t> widened;
    // A grey value of 40 becomes 40, 40, 40, so the colour file must hold three times as many
    // bytes.
    for (const uint8_t value : grey.pixels) widened.insert(widened.end(), 3, value);
    EXPECT_EQ(colour.pixels, widened);
}

TEST_F(ScannerAcquisitionTest, ThreePassAndHandScannerPagesEqualTheOnePassPage)
{
    const Options pattern = {{"mode", "Color"}, {"test-picture", "Color pattern"}};
    Options threePass = pattern, hand = pattern;
    threePass.emplace_back("three-pass", "true");
    // The frames arrive as blue, green, red, while the page has to come out in RGB order.
    threePass.emplace_back("three-pass-order", "BGR");
    hand.emplace_back("hand-scanner", "true");
    window.passes = {pattern, threePass, hand};
    EXPECT_EQ(Acquire(), kScanDone);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    ASSERT_EQ(handler.added.size(), 3u);
    const SPicture one = ReadPicture(handler.added[0]);
    EXPECT_GT(one.height, 0);
    EXPECT_NE(one.pixels, std::vector<uint8_t>(one.pixels.size(), one.pixels[0])); // a pattern, not one colour
    const SPicture three = ReadPicture(handler.added[1]);
    // Equal only if each frame's samples went to their own place in the pixel, whatever the order
    // of arrival.
    EXPECT_EQ(three.pixels, one.pixels);
    const SPicture handPage = ReadPicture(handler.added[2]);
    EXPECT_GT(handPage.width, 0); // the hand scanner's own width
    EXPECT_GT(handPage.height, 0); // every line that came, however many
    // Its size is not known beforehand, so the pixels are not compared with the first page.
    // ReadPicture sizes the pixels by the file's depth, so the factor 3 shows that a colour file
    // was written.
    EXPECT_EQ(handPage.pixels.size(), size_t(handPage.width) * size_t(handPage.height) * 3);
}

TEST_F(ScannerAcquisitionTest, SixteenBitPagesAreRejectedAndTheNextPageStillComes)
{
    // The device stays open between passes, so the last one has to set the depth back to 8.
    window.passes = {{{"mode", "Gray"}, {"depth", "16"}}, {{"mode", "Color"}, {"depth", "16"}}, {{"depth", "8"}}};
    EXPECT_EQ(Acquire(), kScanDone);
    // Two pages were rejected, but the error is added once, after the last pass.
    ASSERT_EQ(errors.GetErrorCount(), 1u);
    EXPECT_EQ(errors.GetErrorIdAt(0), 10378);
    EXPECT_EQ(handler.asked.size(), 1u);
    EXPECT_EQ(handler.added.size(), 1u);
}

TEST_F(ScannerAcquisitionTest, AFeederGivesItsPagesInOrder)
{
    window.passes = {{{"source", "Automatic Document Feeder"}}};
    EXPECT_EQ(Acquire(), kScanDone);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    // The backend's feeder holds ten sheets; the no-documents status after the tenth ends the pass
    // without an error, since pages had come before it.
    ASSERT_EQ(handler.added.size(), 10u);
    for (size_t i = 0; i < handler.added.size(); ++i) {
        EXPECT_EQ(std::filesystem::path(handler.added[i]).filename(), "page-" + std::to_string(i + 1) + ".bmp");
        EXPECT_TRUE(std::filesystem::exists(handler.added[i]));
    }
}

TEST_F(ScannerAcquisitionTest, AnEmptyFeederIsReportedAndThePassEnds)
{
    // The option makes the read itself return the no-documents status on the first page, which
    // counts as an empty feeder. The second pass puts it back to Default, as the device stays
    // open.
    window.passes = {{{"read-return-value", "SANE_STATUS_NO_DOCS"}}, {{"read-return-value", "Default"}}};
    EXPECT_EQ(Acquire(), kScanDone);
    ASSERT_EQ(errors.GetErrorCount(), 1u);
    EXPECT_EQ(errors.GetErrorIdAt(0), kMessageScannerEmpty);
    EXPECT_EQ(handler.added.size(), 1u); // the next Scan still scans
}

TEST_F(ScannerAcquisitionTest, DeclinedSavesReadEveryPageAndAddNone)
{
    handler.decline = true;
    window.passes = {{{"source", "Automatic Document Feeder"}}};
    EXPECT_EQ(Acquire(), kScanDone);
    // Declining skips one page and not the pass: all ten sheets are still read and asked about.
    EXPECT_EQ(handler.asked.size(), 10u);
    EXPECT_TRUE(handler.added.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_files.Path()));
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(ScannerAcquisitionTest, AFormatThePageWriterDoesNotWriteSavesNothingAndSaysSo)
{
    // The save dialog's answer is a format that the raster writer has no entry for, so OnTwainPage
    // stops before a file is created.
    handler.format = "mov";
    window.passes = {{}};
    EXPECT_EQ(Acquire(), kScanStopped);
    EXPECT_TRUE(handler.added.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_files.Path()));
    ASSERT_TRUE(errors.HasErrors());
    // The message quotes the name of the format.
    EXPECT_NE(std::string(errors.GetErrorText()).find("\"mov\""), std::string::npos) << errors.GetErrorText();
}

TEST_F(ScannerAcquisitionTest, AProjectClosedAfterTwoPagesStopsWithoutAMessage)
{
    handler.projectClosesAfter = 2;
    window.passes = {{{"source", "Automatic Document Feeder"}}, {}};
    // The third sheet is read from the feeder, but HasProject is then false, so OnTwainPage
    // returns -6 without asking or reporting.
    EXPECT_EQ(Acquire(), kScanStopped);
    EXPECT_EQ(handler.added.size(), 2u);
    EXPECT_EQ(window.passes.size(), 1u); // no further pass
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(ScannerAcquisitionTest, AReadErrorIsReportedAndEarlierPagesStay)
{
    // The first pass is good, the second fails in its read, and the third must stay in the queue.
    window.passes = {{}, {{"read-return-value", "SANE_STATUS_IO_ERROR"}}, {}};
    EXPECT_NE(Acquire(), kScanDone);
    ASSERT_EQ(errors.GetErrorCount(), 1u);
    EXPECT_EQ(errors.GetErrorIdAt(0), kMessageScannerFailed);
    // The message carries the library's own text of the status, not just the general failure.
    EXPECT_NE(std::string(errors.GetErrorText()).find(Platform::ScanStatusText(Platform::kScanIoError)),
              std::string::npos);
    ASSERT_EQ(handler.added.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(handler.added[0]));
    EXPECT_EQ(window.passes.size(), 1u);
}

TEST_F(ScannerAcquisitionTest, StopDuringADelayedReadAddsNothingAndSaysNothing)
{
    window.stopAtFirstProgress = true;
    // Reads of at most 4 bytes make sure that the first progress report comes while most of the
    // page is still unread.
    window.passes = {{{"read-delay", "true"}, {"read-limit", "true"}, {"read-limit-size", "4"}}, {}};
    // Stop while a page is read ends the acquisition as done, not as -563; the remaining pass
    // shows that the dialog was not opened again.
    EXPECT_EQ(Acquire(), kScanDone);
    EXPECT_TRUE(window.stopped);
    EXPECT_TRUE(handler.asked.empty());
    EXPECT_TRUE(handler.added.empty());
    EXPECT_EQ(window.passes.size(), 1u);
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(ScannerAcquisitionTest, AnAnnouncedPageBeyondTheLimitsIsNotRead)
{
    const SBitmapSizeLimits saved = GetBitmapSizeLimits();
    // A width limit of 5 is below the page's 9 pixels, so BeginFrame refuses the frame before any
    // Read.
    SetBitmapSizeLimits({1000, 5, 1000});
    window.passes = {{}};
    EXPECT_NE(Acquire(), kScanDone);
    // Put back before the ASSERT below, which would leave the test early when it fails.
    SetBitmapSizeLimits(saved);
    // One error and no second one for the status, because the page was marked as reported.
    ASSERT_EQ(errors.GetErrorCount(), 1u);
    EXPECT_EQ(errors.GetErrorIdAt(0), 10213);
    EXPECT_TRUE(handler.asked.empty());
}

TEST_F(ScannerAcquisitionTest, TheChooserListsTheDevicesAndKeepsTheChoice)
{
    window.choice = 1;
    EXPECT_EQ(BitmapIO::SelectTwainSource(&window, errors), kScanDone);
    ASSERT_EQ(window.shownLabels.size(), 2u);
    EXPECT_NE(window.shownLabels[0].find("test:0"), std::string::npos);
    EXPECT_NE(window.shownLabels[1].find("test:1"), std::string::npos);
    // Nothing was kept yet, so the chooser opened without a selection.
    EXPECT_EQ(window.shownCurrent, -1);
    EXPECT_EQ(GetConfiguration().ReadString(kConfigCurrentUser, kScannerSettingsSection, kScannerDeviceValue, ""),
              "test:1");

    window.choice = -1; // Cancel keeps it and says nothing
    EXPECT_EQ(BitmapIO::SelectTwainSource(&window, errors), kScanCancelledByUser);
    // The choice kept by the first call is found again at index 1 of the new listing.
    EXPECT_EQ(window.shownCurrent, 1);
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_EQ(GetConfiguration().ReadString(kConfigCurrentUser, kScannerSettingsSection, kScannerDeviceValue, ""),
              "test:1");
}

TEST_F(ScannerAcquisitionTest, AMissingDeviceIsReported)
{
    // An empty kept name counts as no choice, so the second case gives the message for no scanner
    // and not the one for a missing device.
    const struct { const char* name; bool backend; const char* kept; int32_t message; } cases[] = {
        {"kept device gone", true, "test:7", kMessageScannerGone},
        {"no device at all", false, "", kMessageNoScanner},
    };
    for (const auto& c : cases) {
        UseBackend(c.backend);
        GetConfiguration().WriteString(kConfigCurrentUser, kScannerSettingsSection, kScannerDeviceValue, c.kept);
        // Separate reports, so that each entry point is seen to add exactly one message of its
        // own.
        CError acquireErrors, chooseErrors;
        window.passes = {{}};
        EXPECT_NE(BitmapIO::AcquireFromTwain(&window, acquireErrors, handler), kScanDone) << c.name;
        ASSERT_EQ(acquireErrors.GetErrorCount(), 1u) << c.name;
        EXPECT_EQ(acquireErrors.GetErrorIdAt(0), c.message) << c.name;
        // With the kept device gone the chooser does open and is cancelled here; with no device
        // the call fails before it. Both leave one message.
        window.choice = -1;
        BitmapIO::SelectTwainSource(&window, chooseErrors);
        ASSERT_EQ(chooseErrors.GetErrorCount(), 1u) << c.name;
        EXPECT_EQ(chooseErrors.GetErrorIdAt(0), c.message) << c.name;
        EXPECT_TRUE(handler.asked.empty()) << c.name;
    }
}

} // namespace
