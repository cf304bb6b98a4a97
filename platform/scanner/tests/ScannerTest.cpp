/*
 * Checks the scanner interface against SANE's test backend: listing, options, reading a page,
 * cancelling and status texts. The fixture writes a backend configuration before each test and
 * leaves the library after it, so the next test initialises it again and reads its own
 * configuration. Tests that read follow the same path: open a device, set options, start, then
 * read until a status other than kScanGood ends the frame.
 */
#include "platform/scanner/Scanner.h"

#include "testing/SaneTestBackend.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Platform;

namespace {

class ScannerTest : public ::testing::Test {
protected:
    void Use(bool withTest, const std::string& extra = "")
    {
        Testing::WriteSaneTestConfig(withTest, extra);
    }
    void SetUp() override {
        if (Testing::SaneBackendSkippedHere()) GTEST_SKIP() << "SANE test backend under AddressSanitizer";
        Use(true);
    }
    // Runs after a skipped SetUp as well, since googletest leaves out only the test body then.
    void TearDown() override { ShutdownScanners(); }

    // Reads one frame to its end; the status that ended it.
    static int32_t ReadFrame(CScanner& scanner, std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> buffer(4096);
        for (;;) {
            size_t length = 0;
            const int32_t status = scanner.Read(buffer, length);
            if (status != kScanGood) return status;
            // A read may fill only part of the buffer, so just length bytes are kept; data is
            // appended to and not cleared first.
            data.insert(data.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(length));
        }
    }

};

TEST_F(ScannerTest, ListsTheConfiguredDevicesAndNoneWithoutABackend)
{
    std::vector<SScannerDevice> devices;
    ASSERT_EQ(ListScanners(devices), kScanGood);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "test:0");
    EXPECT_EQ(devices[1].name, "test:1");
    EXPECT_FALSE(devices[0].vendor.empty());

    Use(false);
    // The vector still holds the two devices of the first listing, so an empty result also shows
    // that old entries are replaced.
    ASSERT_EQ(ListScanners(devices), kScanGood);
    EXPECT_TRUE(devices.empty());
}

TEST_F(ScannerTest, OptionsShowTheirChoicesAndTakeTextValues)
{
    std::unique_ptr<CScanner> scanner;
    ASSERT_EQ(CScanner::Open("test:0", scanner), kScanGood);
    SScannerOption mode;
    ASSERT_TRUE(scanner->GetOption("mode", mode));
    EXPECT_EQ(mode.value, "Gray");
    EXPECT_NE(std::find(mode.choices.begin(), mode.choices.end(), "Color"), mode.choices.end());
    SScannerOption resolution;
    ASSERT_TRUE(scanner->GetOption("resolution", resolution));
    EXPECT_TRUE(resolution.number);
    EXPECT_TRUE(resolution.range);
    EXPECT_EQ(resolution.maximum, 1200.0);

    EXPECT_EQ(scanner->SetOption("mode", "Color"), kScanGood);
    EXPECT_EQ(scanner->SetOption("resolution", "75.5"), kScanGood);
    EXPECT_EQ(scanner->SetOption("three-pass", "true"), kScanGood);
    ASSERT_TRUE(scanner->GetOption("resolution", resolution));

    // One case for each reason to refuse: an unknown name, a text that is no number, a number far
    // above the maximum of 1200, and a word that is no boolean.
    const struct { const char* name; const char* value; } refused[] = {
        {"no-such-option", "1"}, {"resolution", "fifty"}, {"resolution", "1e9"}, {"three-pass", "maybe"},
    };
    for (const auto& c : refused) EXPECT_EQ(scanner->SetOption(c.name, c.value), kScanInvalid) << c.name << c.value;
}

TEST_F(ScannerTest, ReadsAGreyPageOfTheAnnouncedSize)
{
    std::unique_ptr<CScanner> scanner;
    ASSERT_EQ(CScanner::Open("test:1", scanner), kScanGood);
    ASSERT_EQ(scanner->Start(), kScanGood);
    SScanFrame frame;
    ASSERT_EQ(scanner->GetFrame(frame), kScanGood);
    EXPECT_EQ(frame.format, kFrameGrey);
    EXPECT_EQ(frame.depth, 8);
    EXPECT_TRUE(frame.lastFrame);
    // Must hold before the size is computed: -1 stands for an unknown height and would turn into a
    // huge size_t below.
    ASSERT_GT(frame.lines, 0);
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadFrame(*scanner, data), kScanEndOfFrame);
    EXPECT_EQ(data.size(), size_t(frame.lines) * size_t(frame.bytesPerLine));
}

TEST_F(ScannerTest, CancelFromAnotherThreadEndsADelayedRead)
{
    std::unique_ptr<CScanner> scanner;
    ASSERT_EQ(CScanner::Open("test:0", scanner), kScanGood);
    ASSERT_EQ(scanner->SetOption("read-delay", "true"), kScanGood);
    // Together with the size of 1, this keeps each read to a single byte, so the frame is far from
    // done when Cancel comes.
    ASSERT_EQ(scanner->SetOption("read-limit", "true"), kScanGood);
    ASSERT_EQ(scanner->SetOption("read-limit-size", "1"), kScanGood);
    ASSERT_EQ(scanner->Start(), kScanGood);
    uint8_t byte = 0;
    size_t length = 0;
    ASSERT_EQ(scanner->Read(std::span(&byte, 1), length), kScanGood);
    std::thread other([&] { scanner->Cancel(); });
    // Joining first means that Cancel has returned before the next read starts, so the outcome
    // does not hang on thread timing.
    other.join();
    std::vector<uint8_t> data;
    const int32_t status = ReadFrame(*scanner, data);
    // Either status may end the frame after a cancel; what matters is that no further byte
    // arrives.
    EXPECT_TRUE(status == kScanCancelled || status == kScanEndOfFrame) << status;
    EXPECT_TRUE(data.empty());
}

TEST_F(ScannerTest, StatusTextsComeFromTheLibrary)
{
    EXPECT_FALSE(ScanStatusText(kScanIoError).empty());
    EXPECT_NE(ScanStatusText(kScanIoError), ScanStatusText(kScanJammed));
}

} // namespace
