// Shows the preferences sheet with the figures and disks of this machine and saves a screenshot of
// each page: preferences_shot FOLDER (preferences-memory.png, preferences-scratch.png,
// preferences-messages.png). Run under a display server (the tests use Xvfb). Exit status 0 when
// all are saved.
#include "app/pages/Preferences.h"
#include "engine/project/Application.h"
#include "testing/Screenshots.h"

#include <QTabWidget>

#include <filesystem>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();

    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CPreferencesSheet sheet(application, CollectPreferenceFacts(application.GetConfiguration()));
    if (!Testing::ShowWindow(sheet)) return 1;
    bool saved = true;
    const char* names[] = {"preferences-memory.png", "preferences-scratch.png", "preferences-messages.png"};
    for (int page = 0; page < 3; ++page) {
        sheet.GetTabs()->setCurrentIndex(page);
        const bool done = Testing::SaveWindow(sheet, folder / names[page], 200);
        saved = saved && done;
    }
    return saved ? 0 : 1;
}
