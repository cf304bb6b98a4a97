// The program's scanner behind the frame's Acquire: pages scanned on SANE's test device are saved
// through the image save dialog and added to the active project.
#include "FrameTesting.h"
#include "app/desktop/FrameScanner.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/dialogs/FileDialogAnswers.h"
#include "app/dialogs/SaveImageAsAnswers.h"
#include "app/dialogs/ScannerDialogs.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/project/Application.h"
#include "platform/scanner/Scanner.h"
#include "testing/SaneTestBackend.h"
#include "testing/TempFolder.h"

#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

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

// A name typed with another type's extension, the first type left chosen: the page is written in
// the typed type under the typed name. The types offered are only those a page can be written in.
TEST_F(FrameScanner, AScannedPageKeepsTheTypedTypeAndIsOfferedNoMovieOrPage)
{
    auto project = Vantor::MakeCounted<CScriptedProject>(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    OpenProject(project.Get());
    Testing::CTempFolder files;
    const std::filesystem::path page = files.Path() / "typed.png";
    std::vector<SFileDialogSeen> seen;
    ui.dialogAnswers.push_back(ScanOnce);
    ui.dialogAnswers.push_back(ChooseFile(QString::fromStdString(page.string()), &seen));

    frame->Router().Execute(Command::kAcquire);

    ASSERT_TRUE(std::filesystem::exists(page));
    std::ifstream file(page, std::ios::binary);
    const std::string head(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(head.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(std::filesystem::exists(files.Path() / "typed.jpg"));
    ASSERT_EQ(project->GetImageCount(), 1u);
    EXPECT_EQ(project->GetImage(0)->GetFilePath(), page.string());

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].filters.isEmpty());
    int unwritable = 0;
    for (const Vantor::CBitmapFileFormat* format : Vantor::BitmapIO::GetFormats()) {
        if (!format->MatchesName("mov") && !(format->flags & Vantor::kFormatWritesHtml)) continue;
        ++unwritable;
        const QString type = QString::fromStdString(format->GetDescription()).section(QLatin1Char('|'), 0, 0);
        EXPECT_FALSE(seen[0].filters.contains(type)) << type.toStdString();
    }
    EXPECT_GT(unwritable, 0); // the movie at least is registered here
}

} // namespace
