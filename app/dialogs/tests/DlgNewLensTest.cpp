// Keeping the lens of a lens-wizard run offscreen: the measured values shown, the name check, the
// focal length view, and what the confirmation, the new-lens dialog and saving leave behind.
#include "app/dialogs/DlgFocalLength.h"
#include "app/dialogs/DlgNewLens.h"
#include "app/dialogs/DlgWizardResult.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"

#include "DialogTesting.h"

#include "engine/foundation/Messages.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/StockLensName.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

namespace fs = std::filesystem;
using namespace NewLensControl;

QString Message(int32_t id)
{
    return QString::fromStdString(Vantor::CMessageText(id).GetString());
}

QString Text(QWidget& dialog, int id)
{
    return GetControlText(FindControl(&dialog, id));
}

// Gives null for a dialog without such an edit; the answers of the wizard test rely on this to
// tell the two dialogs apart.
QLineEdit* Edit(QWidget& dialog, int id)
{
    return FindControlAs<QLineEdit>(&dialog, id);
}

class DlgNewLensTest : public ::testing::Test {
protected:
    // The project gets a lens whose values differ from one another, so that a value shown in the
    // wrong field is noticed. K3 is left alone.
    DlgNewLensTest() : m_scope(ui)
    {
        project = DialogTesting::MakeProject(Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES, {});
        Vantor::CSmartPtr<Vantor::CLens> measured(new Vantor::CLens);
        measured->SetName("Measured");
        measured->SetType(Vantor::ELensType::FullFrameFisheye);
        measured->SetFieldOfView(150);
        measured->SetTilt(3.5);
        measured->SetRoll(-1.25);
        measured->GetMisalignment().SetHorizontal(4);
        measured->GetMisalignment().SetVertical(-2);
        measured->GetDistortion().SetK1(12);
        measured->GetDistortion().SetK2(-3);
        project->SetLens(measured.Get());
        project->SetUseCorrectionLens(true);
        // Fetched after the lens is set and the correction lens switched on. The tests look at the
        // lens through this pointer, so it is the project's own lens they see, not the local one,
        // whose smart pointer ends with the constructor.
        lens = project->GetEffectiveLens();
        // The folder belongs to the application and outlasts a test, so a lens file left by an
        // earlier run would spoil the comparison of file names. The destructor empties it again.
        ClearLensFolder();
    }
    ~DlgNewLensTest() override { ClearLensFolder(); }

    fs::path LensFolder() const { return app.GetStockLensFolder(project.Get()); }
    // With the error code, a folder that does not exist yet gives an empty walk instead of an
    // exception, so this works before anything was ever saved.
    void ClearLensFolder() const
    {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(LensFolder(), ignored))
            fs::remove_all(entry.path(), ignored);
    }
    // Bare file names, empty if the folder is missing. A directory walk has no fixed order, so
    // comparing the result directly suits the tests here, which expect one file at most.
    std::vector<std::string> LensFiles() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(LensFolder(), ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    CRecordingUserInterface ui;
    Vantor::CApplication& app = Vantor::CApplication::GetInstance();
    Vantor::CSmartPtr<Vantor::CProject> project;
    Vantor::CLens* lens = nullptr; // the project's effective lens

private:
    // Declared last, so it is destroyed before ui, to which it refers.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgNewLensTest, TheMeasuredValuesAreShownAndCannotBeEdited)
{
    ASSERT_NE(lens, nullptr);
    CDlgNewLens dialog(*project);
    // Angles are shown with two decimals and misalignments as whole numbers. The name starts empty
    // although the lens is called "Measured", so the user has to give one.
    const struct {
        int id;
        const char* text;
    } cases[] = {{kFieldOfView, "150.00"},         {kTilt, "3.50"},
                 {kRoll, "-1.25"},                 {kHorizontalMisalignment, "4"},
                 {kVerticalMisalignment, "-2"},    {kName, ""},
                 {kDescription, ""}};
    for (const auto& c : cases) EXPECT_EQ(Text(dialog, c.id), c.text) << c.id;
    for (int id : {kFieldOfView, kTilt, kRoll, kHorizontalMisalignment, kVerticalMisalignment})
        EXPECT_TRUE(Edit(dialog, id)->isReadOnly()) << id;
    EXPECT_FALSE(Edit(dialog, kName)->isReadOnly());
    EXPECT_EQ(Edit(dialog, kName)->maxLength(), 100);
    EXPECT_EQ(Edit(dialog, kDescription)->maxLength(), 255);
    auto* fisheye = FindControlAs<QCheckBox>(&dialog, kFisheye);
    EXPECT_TRUE(fisheye->isChecked());
    EXPECT_FALSE(fisheye->isEnabled());
    // The expected line is formatted from the same message with K1 12, K2 -3 and 0 for the K3 that
    // was never set.
    EXPECT_EQ(Text(dialog, kDistortionLine), QString::fromStdString(Vantor::CMessageText(10183, 12, -3, 0).GetString()));
}

TEST_F(DlgNewLensTest, AnEmptyNameIsRefusedWithTheFocusOnTheNameAndBlanksAreAName)
{
    CDlgNewLens dialog(*project);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The focus is put elsewhere first; finding it on the name afterwards then proves that the
    // refusal moved it there.
    Edit(dialog, kDescription)->setFocus();
    FindControlAs<QAbstractButton>(&dialog, kOk)->click();
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(10006));
    EXPECT_TRUE(Edit(dialog, kName)->hasFocus());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    QTest::keyClicks(Edit(dialog, kName), "   ");
    FindControlAs<QAbstractButton>(&dialog, kOk)->click();
    // Still the one record from the refusal, so blanks raised no new message. They also come back
    // unchanged: the name is not trimmed.
    EXPECT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "   ");
}

TEST_F(DlgNewLensTest, TheFocalLengthButtonShowsTheFocalLengthOfTheFieldOfViewShown)
{
    CDlgNewLens dialog(*project);
    QString focalLength, fieldOfView;
    bool view = false;
    // The recording interface runs this in place of showing the dialog. The texts must be copied
    // out here, while the dialog exists, and are checked after the click.
    ui.dialogAnswers = {[&](QDialog& d) {
        // The second cast rules out the other focal length dialog, which would otherwise go
        // unnoticed if it also passed the first.
        view = dynamic_cast<CDlgFocalLengthFromMFOV*>(&d) && !dynamic_cast<CDlgMFOVFromFocalLength*>(&d);
        focalLength = Text(d, FocalLengthControl::kFocalLength);
        fieldOfView = Text(d, FocalLengthControl::kFieldOfView);
        return int(QDialog::Accepted);
    }};
    FindControlAs<QAbstractButton>(&dialog, kFocalLength)->click();
    EXPECT_TRUE(view);
    EXPECT_EQ(fieldOfView, "150.00");
    // A full-frame fisheye on 35 mm film: 36 / (4 sin(150 / 4 degrees)).
    EXPECT_EQ(focalLength, QString::number(36 / (4 * std::sin(37.5 * std::numbers::pi / 180)), 'f', 2));
    // Even though the focal length view was accepted, neither the field shown here nor the lens
    // has changed.
    EXPECT_EQ(Text(dialog, kFieldOfView), "150.00");
    EXPECT_DOUBLE_EQ(lens->GetFieldOfView(), 150);
}

TEST_F(DlgNewLensTest, AWizardLensIsKeptOnlyWhenBothDialogsAreAcceptedWithAPlainName)
{
    // Builds a scripted answer: fill in name and description where the dialog has them, then
    // return the given result. The pointer to the name is kept as it is, so it must outlive the
    // answer; string literals do.
    auto accept = [](int answer, const char* name = "") {
        return [answer, name](QDialog& d) {
            // The confirmation has no name edit, so there the pointer is null and just the result
            // is returned. The texts are also filled in before a rejection, which shows that typed
            // text is dropped on cancel.
            if (QLineEdit* edit = Edit(d, kName)) {
                edit->setText(QString::fromUtf8(name));
                Edit(d, kDescription)->setText("from the wizard");
            }
            return answer;
        };
    };
    const struct {
        const char* name;
        std::deque<CRecordingUserInterface::DialogAnswer> answers;
        size_t records; // dialogs and boxes
        bool saved;
    } cases[] = {
        {"cancelled at once", {accept(QDialog::Rejected)}, 1, false},
        {"no name given", {accept(QDialog::Accepted), accept(QDialog::Rejected, "Ignored")}, 2, false},
        {"no plain name", {accept(QDialog::Accepted), accept(QDialog::Accepted, "../up")}, 3, false},
        {"kept", {accept(QDialog::Accepted), accept(QDialog::Accepted, "Fisheye 8 mm")}, 2, true},
    };
    for (const auto& c : cases) {
        ui.records.clear();
        // The answers are taken in order, the first for the confirmation and the second for the
        // new-lens dialog. Assigning them anew also drops any answer an earlier row did not use.
        ui.dialogAnswers = c.answers;
        EXPECT_EQ(KeepWizardLens(*project, nullptr), c.saved) << c.name;
        ASSERT_EQ(ui.records.size(), c.records) << c.name;
        EXPECT_EQ(ui.records[0].box.caption, DialogText(kTemplateWizardResult, 0)) << c.name;
        if (c.records > 1) {
            EXPECT_EQ(ui.records[1].box.caption, DialogText(kTemplateNewLens, 0)) << c.name;
        }
        if (c.records > 2) {
            EXPECT_TRUE(ui.records[2].box.text.contains(Message(Vantor::kMessageInvalidLensName))) << c.name;
        }
        EXPECT_EQ(LensFiles(), c.saved ? std::vector<std::string>{"Fisheye 8 mm.lens"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(lens->GetName(), c.saved ? "Fisheye 8 mm" : "Measured") << c.name;
    }
    Vantor::CLens stored;
    Vantor::CError report;
    // Reads back the file that the last row saved, so it depends on the loop above. It shows that
    // the typed description and the measured values were stored along with the name.
    ASSERT_TRUE(app.LoadStockLens("Fisheye 8 mm", stored, project.Get(), report));
    EXPECT_EQ(stored.GetDescription(), "from the wizard");
    EXPECT_DOUBLE_EQ(stored.GetFieldOfView(), 150);
    EXPECT_EQ(stored.GetDistortion().GetK1(), 12);
}

} // namespace
