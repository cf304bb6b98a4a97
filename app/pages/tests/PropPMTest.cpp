// The page base on real widgets: the blending percentage, the option check boxes, keeping and
// restoring the default options, the automatic positioning dialog and the checks before a run.
#include "PagesTesting.h"

#include "app/pages/PropRunAndFinalize.h"
#include "app/widgets/DlgValidation.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectType.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace PagesTesting;

// A page with every shared control.
class CSharedControlsPage : public CPropPM {
public:
    // The controls are created first, then the edit to validate is named, and InitPage comes last,
    // when everything it may have to set up exists.
    CSharedControlsPage(Vantor::CProject& project, CMainFrame* frame) : CPropPM(project, frame, 138)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(CreateBlendingControls(1));
        for (int id : {kControlKeepDefaults, kControlRestoreDefaults, kControlAutoStitchSettings})
            layout->addWidget(CreateButton(id, 2));
        for (int id : {kControlAntiAliasing, kControlAutoCrop, kControlAdjustColors})
            layout->addWidget(CreateCheckBox(id, 3));
        const int validated[] = {kControlBlending};
        SetValidatedControls(validated);
        InitPage();
    }
};

class PropPMTest : public CPagesFixture {
protected:
    PropPMTest()
    {
        // The order matters to the tests: page 0 is a bare page base, page 1 has the shared
        // controls and is the one OpenPage returns, and page 2 is the run page.
        SetProjectPageFactory([](Vantor::CProject& project, CMainFrame* frame) {
            ProjectPages pages;
            pages.push_back(std::make_unique<CPropPM>(project, frame, 149));
            pages.push_back(std::make_unique<CSharedControlsPage>(project, frame));
            pages.push_back(std::make_unique<CPropRunAndFinalize>(project, frame, kCaptionRunStitching));
            return pages;
        });
    }

    // Each call opens another document and clears its modified flag, so a flag found set later
    // comes from what the test did to the page.
    CSharedControlsPage& OpenPage(uint32_t type = Vantor::PT_PANORAMA_STITCHING_1_ROW)
    {
        document = &Open(type);
        document->SetModifiedFlag(false);
        return *Page<CSharedControlsPage>(*document, 1);
    }
    static QLineEdit* Blending(CPropPM& page) { return FindControlAs<QLineEdit>(&page, kControlBlending); }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // The text is replaced by real key presses, so the page sees each stage in between: "150"
        // arrives as an empty text, 1, 15 and 150.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    CProjectDoc* document = nullptr;
};

TEST_F(PropPMTest, TheBlendingStepGoesByTenAndSnapsToTheEnds)
{
    struct SCase {
        int position, step, result;
    };
    // A step adds or takes away 10 and the result is held within 0 to 100: 5 - 10 becomes 0 and 95
    // + 10 becomes 100. Values are not rounded to tens, so 9 goes to 19 and 91 to 81, and a step
    // outwards from 0 or 100 stays there.
    const SCase cases[] = {{5, -1, 0}, {95, +1, 100}, {0, +1, 10}, {100, -1, 90}, {50, +1, 60}, {50, -1, 40},
                           {1, -1, 0},  {99, +1, 100}, {9, +1, 19}, {91, -1, 81}, {0, -1, 0},   {100, +1, 100}};
    for (const SCase& c : cases) {
        CSharedControlsPage& page = OpenPage();
        Blending(page)->setText(QString::number(c.position));
        auto* upDown = FindControlAs<CUpDownCtrl>(&page, kControlBlendingUpDown);
        QTest::mouseClick(c.step > 0 ? upDown->UpButton() : upDown->DownButton(), Qt::LeftButton);
        EXPECT_EQ(Blending(page)->text(), QString::number(c.result)) << c.position << " " << c.step;
        EXPECT_DOUBLE_EQ(page.GetProject().GetImageBlending(), c.result / 100.0) << c.position << " " << c.step;
        EXPECT_TRUE(document->IsModified());
    }
}

TEST_F(PropPMTest, TypedBlendingIsStoredAtOnceAndRewrittenWhenTheFocusLeaves)
{
    CSharedControlsPage& page = OpenPage();
    // A widget gets the keyboard focus only in an active window, and the rewriting below depends
    // on the edit having the focus and losing it.
    Activate(*document);
    QLineEdit* edit = Blending(page);
    edit->setFocus();
    // The leading digits count and the rest is ignored, so 37abc is stored as 0.37 while the edit
    // is marked invalid.
    Type(edit, QStringLiteral("37abc"));
    EXPECT_DOUBLE_EQ(page.GetProject().GetImageBlending(), 0.37);
    EXPECT_EQ(edit->text(), QStringLiteral("37abc")); // not rewritten while typing
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(edit));
    EXPECT_TRUE(document->IsModified());

    // Moving the focus to another control makes the page write the stored value back as 37, which
    // also clears the mark.
    FindControl(&page, kControlAntiAliasing)->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("37"));
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(edit));
}

TEST_F(PropPMTest, BlendingBeyondTheRangeIsClampedShownRedAndTheRunIsRefused)
{
    CSharedControlsPage& page = OpenPage();
    Activate(*document);
    // The run page is put in front so that the refused run has to bring the page with the faulty
    // edit back.
    View(*document).GetSheet()->setCurrentIndex(2);
    QLineEdit* edit = Blending(page);
    Type(edit, QStringLiteral("150"));
    // The project gets the nearest allowed value, 1.0, but the edit keeps 150. The run is
    // therefore refused because of the text shown, not because of the value stored.
    EXPECT_DOUBLE_EQ(page.GetProject().GetImageBlending(), 1.0);
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(edit));

    frame->ExecuteProject(false);
    EXPECT_FALSE(frame->IsStopAvailable()); // no run started
    ASSERT_EQ(ui.records.size(), 1u);
    std::string text;
    // The expected text is built from the same message with the limits 0 and 100, so the test does
    // not depend on its wording.
    Vantor::FormatMessageText(text, kMessageIntRange, 0, 100);
    EXPECT_EQ(ui.records[0].box.text, QString::fromStdString(text));
    EXPECT_EQ(View(*document).GetSheet()->currentWidget(), &page); // its page came to the front
    EXPECT_TRUE(edit->hasFocus());
    // The whole entry is selected, so the next key typed replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("150"));
}

TEST_F(PropPMTest, TheOptionCheckBoxesWriteTheirProjectFields)
{
    CSharedControlsPage& page = OpenPage();
    Vantor::CProject& project = page.GetProject();
    struct SCase {
        int id;
        bool (Vantor::IProject::*get)() const;
    };
    // Each control is paired with the project's getter for its option. The box must show the
    // field's value first, and one click must then turn that value round.
    for (const SCase c : {SCase{kControlAntiAliasing, &Vantor::IProject::GetAntiAliasing},
                          SCase{kControlAutoCrop, &Vantor::IProject::GetAutoCrop},
                          SCase{kControlAdjustColors, &Vantor::IProject::GetAdjustColors}}) {
        auto* box = FindControlAs<QCheckBox>(&page, c.id);
        EXPECT_EQ(box->isChecked(), (project.*c.get)()) << c.id;
        const bool before = (project.*c.get)();
        // Cleared for each box, or the click on the first would hide a later one that fails to
        // mark the document.
        document->SetModifiedFlag(false);
        box->click();
        EXPECT_EQ((project.*c.get)(), !before) << c.id;
        EXPECT_TRUE(document->IsModified()) << c.id;
    }
}

TEST_F(PropPMTest, RestoringTheDefaultsChangesTheProjectAndTheStoredDefaults)
{
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    Vantor::CError report;
    // With false the project is created with the built-in options, with true it takes the stored
    // defaults; the checks below use both to tell the two apart.
    const Vantor::CSmartPtr<Vantor::IProject> fresh =
        application.CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, false, report);
    const double builtIn = fresh->GetImageBlending();

    CSharedControlsPage& page = OpenPage();
    // The new value must differ from the built-in one: 70 is typed unless the built-in percentage
    // is 70 already, and then 30.
    Blending(page)->setText(QStringLiteral("%1").arg(int(builtIn * 100) == 70 ? 30 : 70));
    const double changed = page.GetProject().GetImageBlending();
    ASSERT_NE(changed, builtIn);
    FindControlAs<QPushButton>(&page, kControlKeepDefaults)->click();
    EXPECT_EQ(application.CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, true, report)->GetImageBlending(), changed);

    document->SetModifiedFlag(false);
    FindControlAs<QPushButton>(&page, kControlRestoreDefaults)->click();
    EXPECT_EQ(page.GetProject().GetImageBlending(), builtIn);
    EXPECT_EQ(Blending(page)->text(), QString::number(int(builtIn * 100)));
    EXPECT_TRUE(document->IsModified());
    // Restoring resets the stored defaults too, not just this project. The application object is
    // shared by the whole process, so this also keeps the changed blending from reaching later
    // tests.
    EXPECT_EQ(application.CreateProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, true, report)->GetImageBlending(), builtIn);
}

TEST_F(PropPMTest, TheAutomaticPositioningSettingsOpenThroughTheUserInterface)
{
    CSharedControlsPage& page = OpenPage();
    FindControlAs<QPushButton>(&page, kControlAutoStitchSettings)->click();
    EXPECT_TRUE(ui.records.empty()); // no dialog installed: nothing opens

    Vantor::CProject* shown = nullptr;
    SPageDialogs dialogs;
    // The factory notes which project it was given and returns the dialog; the page's user
    // interface shows it, which is why the fixture's ui has a record of it.
    dialogs.autoStitchSettings = [&](Vantor::CProject& project, QWidget* parent) {
        shown = &project;
        auto dialog = std::make_unique<QDialog>(parent);
        dialog->setObjectName(QStringLiteral("autoStitchSettings"));
        return dialog;
    };
    SetPageDialogs(dialogs);
    FindControlAs<QPushButton>(&page, kControlAutoStitchSettings)->click();
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(ui.records[0].dialog);
    // Compared by address: the dialog must work on the page's own project and not on a copy.
    EXPECT_EQ(shown, &page.GetProject());
}

} // namespace
