// Shows a window whose status bar has two progress panes, fed by two workers through the progress
// manager, and a text pane, and saves a screenshot of it: status_bar_shot FOLDER.
// Run under a display server (the tests use Xvfb). Exit status 0 when the screenshot is saved.
#include "StatusBarProgressHelper.h"

#include "app/desktop/ZebStatusBar.h"
#include "app/widgets/TextProgressCtrl.h"
#include "testing/Screenshots.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();

    QMainWindow window;
    window.setWindowTitle("Status bar");
    auto* bar = new CZebStatusBar(&window);
    window.setStatusBar(bar);
    window.setCentralWidget(new QLabel("Project window", &window));
    window.resize(900, 200);
    window.move(20, 20);
    bar->showMessage("Ready");
    window.show();
    // Leaving here is simple because no worker has been started yet; after that, every path must
    // join both threads.
    if (!QTest::qWaitForWindowExposed(&window)) return 1;

    CStatusBarProgressHelper helper(*bar);
    helper.manager = Vantor::MakeCounted<CProgressManager>(&helper);
    std::promise<void> shot;
    // A shared future lets both workers wait for the same signal, which keeps their handlers
    // unfinished until the screenshot has been taken.
    std::shared_future<void> done = shot.get_future().share();
    auto report = [&](const char* text, double fraction) {
        // The helper is captured by reference and must outlive the threads; the future is copied,
        // so each worker waits on its own.
        return std::thread([&helper, done, text, fraction] {
            auto handler = helper.manager->CreateProgressHandler();
            handler->SetText(text);
            handler->SetProgress(fraction);
            done.wait();
            auto task = Vantor::MakeCounted<CNamedTaskForBar>("Work");
            handler->OnEnd(task.Get());
        });
    };
    auto shows = [bar](int pane, double fraction) {
        // Waiting this way keeps processing events on the main thread, where the bar's widgets
        // have to be created. The comparison is exact, so the fraction must reach the control
        // unchanged.
        return QTest::qWaitFor([=] {
            const CTextProgressCtrl* control = bar->GetPaneControl(pane);
            return control && control->GetPos() == fraction;
        });
    };
    std::thread blending = report("Blending image 3 of 8", 0.4);
    // Waiting for pane 6 before starting the second worker fixes the order: panes are given out
    // from the right, so the second one lands in pane 5.
    const bool first = shows(6, 0.4);
    std::thread loading = report("Loading path-source.jpg", 0.75);
    const bool second = shows(5, 0.75);
    // With 6 and 5 taken, the text pane becomes number 4.
    const int coordinates = bar->AllocatePane(CZebStatusBar::kTextPane);
    bar->SetPaneText(coordinates, "x 1280, y 1150", true);

    const bool saved = first && second && Testing::SaveWindow(window, folder / "status-bar.png", 200);
    // Must come before the joins, since both workers block on this signal. It is also reached when
    // a check above failed, so the program still ends.
    shot.set_value();
    blending.join();
    loading.join();
    const bool finished = QTest::qWaitFor([&] { return helper.finished == 2; });
    return saved && finished ? 0 : 1;
}
