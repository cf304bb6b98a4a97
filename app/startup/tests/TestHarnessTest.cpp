// The command-line record handed to the test harness and what is taken back from it.
#include "app/startup/TestHarness.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstring>

namespace {

namespace fs = std::filesystem;

CStandardCommandLineInfo MakeCommandLine()
{
    CStandardCommandLineInfo commandLine;
    commandLine.ParseParam("in.xqv", false);
    commandLine.ParseParam("out.jpg", false);
    commandLine.ParseParam("c:80", true);
    return commandLine;
}

} // namespace

TEST(TestHarnessRecord, CarriesTheCommandLineBothWays)
{
    CStandardCommandLineInfo commandLine = MakeCommandLine();
    QuilvantCommandLineRecord record;
    FillCommandLineRecord(commandLine, record);
    EXPECT_STREQ(record.inputFileName, "in.xqv");
    EXPECT_STREQ(record.saveOptions.outputFileName, "out.jpg");
    EXPECT_STREQ(record.saveOptions.formatName, "jpg");
    EXPECT_EQ(record.saveOptions.quality, 80);
    EXPECT_EQ(record.runMode, 3);

    // Unchanged, nothing changes.
    ASSERT_TRUE(TakeCommandLineRecord(record, commandLine));
    EXPECT_STREQ(commandLine.saveArguments.GetFormatName(), "jpg");
    EXPECT_EQ(commandLine.saveArguments.quality, 80);

    // A new output name chooses its format unless the harness names one; numbers are kept in range.
    std::strcpy(record.saveOptions.outputFileName, "other.png");
    record.saveOptions.quality = 1000;
    record.saveOptions.dithering = -4;
    record.saveOptions.colourType = 12; // no pixel kind
    record.saveOptions.depthGiven = 1;
    record.verbose = 1;
    ASSERT_TRUE(TakeCommandLineRecord(record, commandLine));
    EXPECT_EQ(commandLine.saveArguments.GetOutputFileName(), "other.png");
    EXPECT_STREQ(commandLine.saveArguments.GetFormatName(), "png");
    EXPECT_EQ(commandLine.saveArguments.quality, 255);
    EXPECT_EQ(commandLine.saveArguments.dithering, 0);
    EXPECT_FALSE(commandLine.saveArguments.depthGiven);
    EXPECT_TRUE(commandLine.verbose);

    std::strcpy(record.saveOptions.outputFileName, "third.png");
    std::strcpy(record.saveOptions.formatName, "tif");
    ASSERT_TRUE(TakeCommandLineRecord(record, commandLine));
    EXPECT_STREQ(commandLine.saveArguments.GetFormatName(), "tif");
}

TEST(TestHarnessRecord, ATextWithoutItsEndIsRefusedAndChangesNothing)
{
    CStandardCommandLineInfo commandLine = MakeCommandLine();
    QuilvantCommandLineRecord record;
    FillCommandLineRecord(commandLine, record);
    std::memset(record.saveOptions.compressionName, 'x', sizeof record.saveOptions.compressionName);
    std::strcpy(record.inputFileName, "changed.xqv");
    EXPECT_FALSE(TakeCommandLineRecord(record, commandLine));
    EXPECT_EQ(commandLine.inputFileName, "in.xqv");
}

TEST(TestHarness, NoHarnessFileIsSilentAndABrokenOneIsReported)
{
    CStandardCommandLineInfo commandLine = MakeCommandLine();
    const std::string args[] = {"zeb3", "-test", "in.xqv", "out.jpg"};
    Vantor::CError report;
    EXPECT_FALSE(CreateTestHarness("/nonexistent-folder", args, commandLine, report));
    EXPECT_FALSE(report.HasErrors() || report.HasWarnings());

    const Testing::CTempFolder folder;
    fs::create_directories((folder / kTestHarnessRelativePath).parent_path());
    std::ofstream(folder / kTestHarnessRelativePath) << "not a library";
    EXPECT_FALSE(CreateTestHarness(folder.Path(), args, commandLine, report));
    EXPECT_FALSE(report.HasErrors());
    EXPECT_EQ(report.GetWarningIdAt(0), kMessageHarnessNotLoaded);
}
