// The program's scanner behind the frame's Acquire: pages scanned on SANE's test device are saved
// through the image save dialog and added to the active project.
#include "FrameTesting.h"
#include "app/desktop/FrameScanner.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/dialogs/SaveImageAsAnswers.h"
#include "app/dialogs/ScannerDialogs.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Application.h"
#include "platform/scanner/Scanner.h"
#include "testing/SaneTestBackend.h"
#include "testing/TempFolder.h"

#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <memory>

using namespace FrameTesting;

namespace {

class FrameScanner : public CFrameFixture {
protected:
    void SetUp() override
    {
        if (Testing::SaneBackendSkippedHere()) GTEST_SKIP() << "SANE test backend under a sanitizer";
        Testing::WriteSaneTestConfig();
        Vantor::CApplication::GetInstance().SetAcquiringImages(false);
        MakeFrame();
        scanner = std::make_unique<CFrameScanner>(*frame);
        frame->SetScanner(scanner.get());
    }
    void TearDown() override
    {
        if (frame) frame->SetScanner(nullptr);
        Platform::ShutdownScanners();
    }
    // Scans one page with the device's first source.
    static int ScanOnce(QDialog& dialog)
    {
        FindControlAs<QComboBox>(&dialog, ScannerControl::kResolution)->setCurrentIndex(0);
        FindControlAs<QPushButton>(&dialog, ScannerControl::kScan)->click();
        return dialog.result();
    }

    std::unique_ptr<CFrameScanner> scanner;
};

TEST_F(FrameScanner, AScannedPageIsSavedWhereTheUserSaysAndAddedToTheProject)
{
    auto project = Vantor::MakeCounted<CScriptedProject>(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    OpenProject(project.Get());
    Testing::CTempFolder files;
    const std::filesystem::path page = files.Path() / "page.png";
    ui.dialogAnswers.push_back(ScanOnce);
    ui.dialogAnswers.push_back(SaveImageAsFile(QString::fromStdString(page.string())));
    // No answer left: the scan dialog's next showing is closed.

    frame->Router().Execute(Command::kAcquire);

    EXPECT_TRUE(std::filesystem::exists(page));
    ASSERT_EQ(project->GetImageCount(), 1u);
    EXPECT_EQ(project->GetImage(0)->GetFilePath(), page.string());
    EXPECT_FALSE(Vantor::CApplication::GetInstance().IsAcquiringImages());
}

} // namespace
