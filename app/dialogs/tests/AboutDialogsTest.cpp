// The About box and the credits offscreen: the version lines, the controls by number, the
// buttons' dialogs through the recording user interface, and the credits text of a bundle.
#include "app/dialogs/DlgAbout.h"
#include "app/dialogs/DlgCredits.h"
#include "app/services/DlgReport.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/CreditsCtrl.h"
#include "app/widgets/StaticLink.h"
#include "engine/foundation/ResourceModule.h"
#include "testing/TempFolder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

int Lines(const std::string& text)
{
    // The last line has no newline after it, hence the 1: two newlines make three lines, and an
    // empty text counts as one.
    return 1 + int(std::count(text.begin(), text.end(), '\n'));
}

TEST(DlgAbout, VersionTextHasALanguageLineOnlyWhenTheVersionsDiffer)
{
    EXPECT_EQ(MakeVersionText("3.5.0.1", "3.5.0.1"), "Kelvane\nQuilvant\nVersion 3.5.0.1");
    EXPECT_EQ(Lines(MakeVersionText("3.5.0.1", "3.5.0.2")), 4);
    EXPECT_EQ(MakeVersionText("3.5.0.1", "3.5.0.2"), "Kelvane\nQuilvant\nVersion 3.5.0.1\nLanguage version 3.5.0.2");
    EXPECT_EQ(Lines(MakeVersionText("3.5.0.1", "")), 3); // no bundle in use
}

TEST(DlgAbout, ControlsByNumber)
{
    CDlgAbout about;
    EXPECT_EQ(GetControlText(FindControl(&about, AboutControl::kVersion)).toStdString(), CDlgAbout::GetVersionText());
    EXPECT_TRUE(GetControlText(FindControl(&about, AboutControl::kProductId)).startsWith(" Product ID: "));
    EXPECT_EQ(FindControlAs<QLabel>(&about, AboutControl::kNotice)->font().pixelSize(), 12);
    auto* link = FindControlAs<CStaticLink>(&about, AboutControl::kLink);
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(link, nullptr);
    // The box is never shown in this test, so isVisible would be false for every control; isHidden
    // tells whether the link itself was hidden.
    EXPECT_TRUE(link->isHidden()); // no web site is configured
    EXPECT_NE(FindControlAs<CSeparator>(&about, AboutControl::kSeparator), nullptr);
    EXPECT_NE(FindControl(&about, AboutControl::kOk), nullptr);
}

TEST(DlgAbout, SystemInfoShowsTheReportAndCreditsTheCredits)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    QString report;
    bool credits = false;
    // The answers are queued in the order of the clicks below: the first meets the system
    // information, the second the credits. Both write to locals by reference, so those must
    // outlive the clicks.
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        // Another kind of dialog leaves report empty, which the check at the end of the test
        // catches.
        if (auto* window = dynamic_cast<CDlgReport*>(&dialog)) {
            report = window->TextControl()->toPlainText();
            EXPECT_EQ(window->windowTitle(), "System Information");
        }
        return 0;
    });
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        credits = dynamic_cast<CDlgCredits*>(&dialog) != nullptr;
        return 0;
    });
    CDlgAbout about;
    // click() runs the connected handler before it returns, so the results can be checked right
    // after the two clicks.
    FindControlAs<QPushButton>(&about, AboutControl::kSystemInfo)->click();
    FindControlAs<QPushButton>(&about, AboutControl::kCredits)->click();
    EXPECT_FALSE(report.isEmpty());
    EXPECT_TRUE(credits);
}

TEST(DlgCredits, ShowsTheBundleTextWithoutCarriageReturns)
{
    namespace fs = std::filesystem;
    const fs::path bundle = Testing::TestRoot() / "zeb3_tst";
    fs::create_directories(bundle / "resources/TEXT");
    // A line of strings.txt is a number, a tab and the text; this one is expected back as the
    // window title.
    std::ofstream(bundle / "strings.txt") << "111300\tThanks\n";
    std::ofstream(bundle / "version.txt") << "3.5.0.1\n";
    // Binary mode keeps the carriage returns exactly as written on every platform, since their
    // removal is what the test checks.
    std::ofstream(bundle / "resources/TEXT/251", std::ios::binary) << "one\r\ntwo\r\n";
    // The current module is shared by the whole process. The previous one is kept and put back at
    // the end, so that later tests do not read this bundle's texts.
    const auto previous = Vantor::SetCurrentResourceModule(Vantor::CResourceModule::Load(bundle));

    // The dialog is made after the bundle is in place, because its title and credits come from
    // there.
    CDlgCredits dialog;
    EXPECT_EQ(dialog.windowTitle(), "Thanks");
    CCreditsCtrl* credits = dialog.Credits();
    EXPECT_EQ(credits->GetContent(), "one\ntwo\n");
    EXPECT_EQ(credits->parentWidget(), &dialog);
    EXPECT_TRUE(FindControl(&dialog, kCreditsPlaceholder)->isHidden());
    dialog.show();
    EXPECT_EQ(credits->ScrollTimer().interval(), kCreditsInitialDelayMs);
    // The tick is called directly instead of waiting for the timer. The first one ends the initial
    // delay and changes to the scroll interval.
    credits->OnTimer();
    EXPECT_EQ(credits->ScrollTimer().interval(), kCreditsScrollIntervalMs);

    Vantor::SetCurrentResourceModule(previous);
}

TEST(DlgCredits, BuiltInTextNamesTheLibrariesAndLaysOut)
{
    // No bundle is installed by this test, so the text is the built-in one.
    const QString text = LoadCreditsText();
    for (const char* name : {"Qt 6", "LibTIFF", "libjpeg-turbo", "zlib", "libcurl", "FFTW", "LGPL"})
        EXPECT_TRUE(text.contains(name)) << name;
    CDlgCredits dialog;
    // The text has to be taller than its control, or there would be nothing to scroll.
    EXPECT_GT(dialog.Credits()->GetContentHeight(), dialog.Credits()->height());
    EXPECT_GE(dialog.Credits()->GetLayout().linkRects.size(), 10u);
}

} // namespace
