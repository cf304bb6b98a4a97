/*
 * Runs the scanner windows against SANE's test backend, with no person at the screen. The fixture
 * installs a recording user interface, and a test queues callbacks in it. A callback gets the
 * dialog that has just opened, works its controls and returns the result code. A dialog that finds
 * the queue empty counts as cancelled. The tests go from the single windows up to a whole
 * acquisition that saves the feeder's pages.
 */
#include "app/dialogs/ScannerDialogs.h"

#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/scanner/ScannerAcquisition.h"
#include "engine/foundation/Error.h"
#include "testing/SaneTestBackend.h"
#include "testing/TempFolder.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class ScannerDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does.
        if (Testing::SaneBackendSkippedHere()) GTEST_SKIP() << "SANE test backend under AddressSanitizer";
        Testing::WriteSaneTestConfig();
    }
    // Runs after the test body's locals are gone, so a scanner opened there is released before the
    // shutdown.
    void TearDown() override { Platform::ShutdownScanners(); }

    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // then the scope, and last the interface the scope refers to.
    CRecordingUserInterface ui;
    CUserInterfaceScope scope{ui};
    CScannerWindow window{nullptr};
};

// Collects the item data, not the shown texts, because a text may carry a unit. A null box gives
// an empty list.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; box && i < box->count(); ++i) items << box->itemData(i).toString();
    return items;
}

TEST_F(ScannerDialogsTest, TheChooserListsTheDevicesAndAnswersTheSelectedRow)
{
    QStringList shown;
    // Neither a row nor Qt's -1 for no current row, so a callback that did not run shows up as a
    // failure.
    int startRow = -2;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        auto* list = FindControlAs<QListWidget>(&dialog, ScannerControl::kList);
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        startRow = list->currentRow();
        list->setCurrentRow(0);
        return int(QDialog::Accepted);
    });
    // The chooser starts on row 1 and the callback moves to row 0, so an answer of 0 can't be the
    // start row handed back.
    EXPECT_EQ(window.ChooseScanner({"Device A", "Device B"}, 1), 0);
    EXPECT_EQ(shown, (QStringList{"Device A", "Device B"}));
    EXPECT_EQ(startRow, 1);
    EXPECT_EQ(window.ChooseScanner({"Device A"}, 0), -1); // no answer: cancelled
}

TEST_F(ScannerDialogsTest, TheScanDialogShowsTheDeviceChoicesAndSetsThemOnScan)
{
    std::unique_ptr<Platform::CScanner> scanner;
    ASSERT_EQ(Platform::CScanner::Open("test:0", scanner), Platform::kScanGood);
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        auto* mode = FindControlAs<QComboBox>(&dialog, ScannerControl::kMode);
        auto* resolution = FindControlAs<QComboBox>(&dialog, ScannerControl::kResolution);
        auto* source = FindControlAs<QComboBox>(&dialog, ScannerControl::kSource);
        // The data holds the bare value while the text adds the unit, as the dpi check below
        // shows.
        EXPECT_TRUE(Items(mode).contains("Color"));
        EXPECT_TRUE(Items(resolution).contains("300"));
        EXPECT_TRUE(resolution->itemText(0).endsWith("dpi"));
        EXPECT_TRUE(Items(source).contains("Automatic Document Feeder"));
        mode->setCurrentIndex(int(Items(mode).indexOf("Color")));
        resolution->setCurrentIndex(int(Items(resolution).indexOf("150")));
        source->setCurrentIndex(int(Items(source).indexOf("Automatic Document Feeder")));
        // Clicking the real button runs the dialog's own handling; returning Accepted from here
        // would bypass it.
        FindControlAs<QPushButton>(&dialog, ScannerControl::kScan)->click();
        return dialog.result();
    });
    EXPECT_TRUE(window.AskScan(*scanner));
    const struct { const char* name; const char* value; } expected[] = {
        {"mode", "Color"}, {"resolution", "150"}, {"source", "Automatic Document Feeder"}};
    // Read back from the device itself, which shows that the choices reached it and did not stay
    // in the boxes.
    for (const auto& e : expected) {
        Platform::SScannerOption option;
        ASSERT_TRUE(scanner->GetOption(e.name, option));
        EXPECT_EQ(option.value, e.value) << e.name;
    }
    // The only queued answer is used up, so this dialog closes unanswered.
    EXPECT_FALSE(window.AskScan(*scanner)); // Close
}

// Needs no fixture, as the option is filled in by hand.
TEST(ScannerDialogs, ResolutionRangesOfferTheUsualValuesInside)
{
    Platform::SScannerOption option;
    option.number = option.range = true;
    option.minimum = 100;
    option.maximum = 600;
    option.value = "250";
    // The current value 250 is merged in numeric order between 200 and 300, so it can still be
    // chosen.
    EXPECT_EQ(ResolutionChoices(option), (std::vector<std::string>{"100", "150", "200", "250", "300", "400", "600"}));
    // A plain list comes back untouched: 250 is still the value, yet it isn't added.
    option.range = false;
    option.choices = {"75", "150"};
    EXPECT_EQ(ResolutionChoices(option), option.choices);
}

TEST_F(ScannerDialogsTest, StopOnThePaneReachesTheWorkAndThePaneWaitsForIt)
{
    std::atomic<bool> stopped{false}, workEnded{false};
    // Presses Stop as soon as the pane appears, while the work is still in its loop.
    window.onPaneShown = [](CScanProgressPane& pane) { pane.StopButton()->click(); };
    window.RunInBackground(
        "reading",
        [&](Vantor::IScanProgress& progress) {
            // The loop below ends only through the stop callback; a click that did not reach it
            // would hang the test instead of failing it.
            progress.SetProgress(0.5);
            while (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Set after the loop, so finding it true once RunInBackground has returned shows that
            // the call waited for the work.
            workEnded = true;
        },
        [&] { stopped = true; });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(workEnded);
}

// The whole acquisition through the real windows: the scan dialog picks the feeder, the pages are
// read behind the pane and saved by the engine.
TEST_F(ScannerDialogsTest, AcquisitionThroughTheDialogsSavesTheFeederPages)
{
    struct SHandler final : Vantor::IScannerMessageHandler {
        std::filesystem::path folder;
        std::vector<std::string> added;
        bool HasProject() override { return true; }
        bool AddImageFile(const char* path) override
        {
            added.emplace_back(path);
            return true;
        }
        Vantor::CSmartPtr<Vantor::IProgressHandler> CreateProgressHandler() override { return nullptr; }
        bool AskSaveImageAs(Vantor::CBitmapFileSaveArguments& arguments) override
        {
            // Numbered by the files added so far: scan0.png, then scan1.png. The names differ only
            // if each page is added before the next name is asked for.
            arguments.fileName = (folder / ("scan" + std::to_string(added.size()) + ".png")).string();
            arguments.SetFormatName("png");
            return true;
        }
    } handler;
    Testing::CTempFolder files;
    handler.folder = files.Path();
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        auto* source = FindControlAs<QComboBox>(&dialog, ScannerControl::kSource);
        source->setCurrentIndex(int(Items(source).indexOf("Automatic Document Feeder")));
        auto* resolution = FindControlAs<QComboBox>(&dialog, ScannerControl::kResolution);
        resolution->setCurrentIndex(0);
        FindControlAs<QPushButton>(&dialog, ScannerControl::kScan)->click();
        return dialog.result();
    });
    Vantor::CError errors;
    EXPECT_EQ(Vantor::BitmapIO::AcquireFromTwain(&window, errors, handler), Vantor::kScanDone);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    // The feeder runs empty after ten pages, which counts as a finished scan and not as an error.
    ASSERT_EQ(handler.added.size(), 10u);
    for (const std::string& path : handler.added) EXPECT_GT(std::filesystem::file_size(path), 0u);
}

} // namespace
