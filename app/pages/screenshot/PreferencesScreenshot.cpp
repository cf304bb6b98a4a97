// Shows the preferences sheet with the figures and disks of this machine and saves a screenshot of
// each page: preferences_shot FOLDER (preferences-memory.png, preferences-scratch.png,
// preferences-messages.png). Run under a display server (the tests use Xvfb). Exit status 0 when
// all are saved.
#include "app/pages/Preferences.h"
#include "engine/project/Application.h"
#include "testing/RuntimeFolder.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    Testing::MakePrivateRuntimeFolder();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: preferences_shot FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    CPreferencesSheet sheet(application, CollectPreferenceFacts(application.GetConfiguration()));
    sheet.move(20, 20);
    sheet.show();
    if (!QTest::qWaitForWindowExposed(&sheet)) return 1;
    QApplication::setActiveWindow(&sheet);
    bool saved = true;
    const char* names[] = {"preferences-memory.png", "preferences-scratch.png", "preferences-messages.png"};
    for (int page = 0; page < 3; ++page) {
        sheet.GetTabs()->setCurrentIndex(page);
        QTest::qWait(200);
        const std::filesystem::path file = folder / names[page];
        const bool done = sheet.grab().save(QString::fromStdString(file.string()), "PNG");
        std::printf("%s %s\n", done ? "saved" : "could not save", file.c_str());
        saved = saved && done;
    }
    return saved ? 0 : 1;
}
