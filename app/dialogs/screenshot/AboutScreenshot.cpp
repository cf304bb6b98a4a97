// Shows the About box and the credits and saves a screenshot of each: about_dialogs_shot FOLDER
// (about.png, credits.png, credits-scrolled.png). Run under a display server (the tests use Xvfb).
// Exit status 0 when all are saved.
#include "app/dialogs/DlgAbout.h"
#include "app/dialogs/DlgCredits.h"
#include "app/widgets/CreditsCtrl.h"
#include "testing/Screenshots.h"

#include <filesystem>

int main(int argc, char** argv)
{
    const Testing::CScreenshotStart start(argc, argv, 1, "FOLDER");
    if (!start.IsReady()) return 2;
    const std::filesystem::path& folder = start.Shots();

    CDlgAbout about;
    const bool first = Testing::ShootWindow(about, folder / "about.png", {.activate = false, .hide = true});

    CDlgCredits credits;
    const bool second = Testing::ShootWindow(credits, folder / "credits.png", {.activate = false});
    credits.Credits()->SetScrollOffset(credits.Credits()->GetContentHeight() / 2);
    const bool third = Testing::SaveWindow(credits, folder / "credits-scrolled.png", 100);
    return first && second && third ? 0 : 1;
}
