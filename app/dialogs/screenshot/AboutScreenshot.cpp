// Shows the About box and the credits and saves a screenshot of each: about_dialogs_shot FOLDER
// (about.png, credits.png, credits-scrolled.png). Run under a display server (the tests use Xvfb).
// Exit status 0 when all are saved.
#include "app/dialogs/DlgAbout.h"
#include "app/dialogs/DlgCredits.h"
#include "app/widgets/CreditsCtrl.h"
#include "testing/RuntimeFolder.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

bool Save(QWidget& window, const std::filesystem::path& file)
{
    const bool saved = window.grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    return saved;
}

bool Show(QWidget& window)
{
    window.move(20, 20);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QTest::qWait(200);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Testing::MakePrivateRuntimeFolder();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: about_dialogs_shot FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    CDlgAbout about;
    if (!Show(about)) return 1;
    const bool first = Save(about, folder / "about.png");
    about.hide();

    CDlgCredits credits;
    if (!Show(credits)) return 1;
    const bool second = Save(credits, folder / "credits.png");
    credits.Credits()->SetScrollOffset(credits.Credits()->GetContentHeight() / 2);
    QTest::qWait(100);
    const bool third = Save(credits, folder / "credits-scrolled.png");
    return first && second && third ? 0 : 1;
}
