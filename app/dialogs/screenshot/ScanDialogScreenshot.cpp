// Shows the scan dialog on SANE's test device, the scanner chooser and the progress pane and saves
// a screenshot of each: scan_dialog_shot FOLDER (scan-dialog.png, scanner-chooser.png,
// scan-progress.png). SANE_CONFIG_DIR must name a configuration with the test backend. Run under a
// display server (the tests use Xvfb). Exit status 0 when all are saved.
#include "app/dialogs/ScannerDialogs.h"
#include "testing/Screenshots.h"

#include <cstdio>
#include <filesystem>

namespace {

bool Save(QWidget& window, const std::filesystem::path& file)
{
    return Testing::ShootWindow(window, file, {.activate = false, .hide = true});
}

} // namespace

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();

    std::unique_ptr<Platform::CScanner> scanner;
    if (Platform::CScanner::Open("test:0", scanner) != Platform::kScanGood) {
        std::fprintf(stderr, "no test scanner\n");
        return 1;
    }
    scanner->SetOption("resolution", "300");
    CScanDialog scan(*scanner);
    const bool first = Save(scan, folder / "scan-dialog.png");

    CScannerChooserDialog chooser({"Noname frontend-tester (test:0)", "Noname frontend-tester (test:1)"}, 1);
    const bool second = Save(chooser, folder / "scanner-chooser.png");

    CScanProgressPane pane(QStringLiteral("Scanning a page..."), [] {});
    pane.SetProgress(0.4);
    const bool third = Save(pane, folder / "scan-progress.png");
    scanner.reset();
    Platform::ShutdownScanners();
    return first && second && third ? 0 : 1;
}
