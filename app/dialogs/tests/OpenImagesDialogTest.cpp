// The open-images dialog: its buttons' states, adding and removing (a removed image comes back
// with its serial), moving blocks, sorting by name, the rows check and the check that carries to
// the next dialog. The project itself never changes.
#include "DialogTesting.h"

#include "app/dialogs/OpenImagesDialog.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "engine/project/ProjectType.h"
#include "testing/TempFolder.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

namespace {

using namespace DialogTesting;
namespace fs = std::filesystem;

// Works the open-images dialog on a temporary folder and compares its image list, buttons and
// result. A test makes a project from paths, Open shows the dialog on a folder, and the static
// helpers select rows and read the table. The dialog edits a list of its own: images from the
// project keep their serials, new ones carry kNoImageSerial, and the serials of removed ones are
// collected. The file view fills with a delay, so Open waits for rows before anything is selected.
const QString kFilter = QStringLiteral("Images (*.jpg)|*.jpg||");

class OpenImagesDialogTest : public ::testing::Test {
protected:
    // Puts five files and one folder into photos, the six rows a later test waits for. a.jpg and
    // A.JPG are meant as two files, so the temporary folder needs a file system that tells case
    // apart.
    OpenImagesDialogTest() : m_scope(ui)
    {
        MakeFiles(temp / "photos", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "A.JPG"});
        fs::create_directories(temp / "photos" / "more");
        MakeFiles(temp / "other", {"a.jpg"});
    }

    std::string Photo(const char* name) const { return (temp / "photos" / name).string(); }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The project is
    // passed by reference and is kept by the caller while the dialog lives.
    std::unique_ptr<COpenImagesDialog> Open(Vantor::CProject& project, const fs::path& folder)
    {
        auto dialog = std::make_unique<COpenImagesDialog>(project, QString(), CZebFileDialog::kAllowMultiSelect, kFilter);
        EXPECT_TRUE(ShowFolder(*dialog, folder));
        // Taken after ShowFolder, since the root index belongs to the folder shown. The wait ends
        // at the first row; tests that need the whole folder wait for its exact count.
        const QModelIndex root = dialog->GetFileView()->rootIndex();
        EXPECT_TRUE(WaitFor([&] { return dialog->GetFileModel()->rowCount(root) > 0; }));
        ProcessEvents();
        return dialog;
    }

    static QTableWidget& List(COpenImagesDialog& dialog) { return *FindControlAs<QTableWidget>(&dialog, kControlImageList); }

    static void SelectRows(COpenImagesDialog& dialog, const std::vector<int>& rows)
    {
        QTableWidget& list = List(dialog);
        // The rows are then added one by one to an empty selection, so {0, 2} selects two separate
        // rows.
        list.clearSelection();
        for (int row : rows)
            list.selectionModel()->select(list.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    static std::vector<int> SelectedRows(COpenImagesDialog& dialog)
    {
        std::vector<int> rows;
        for (const QModelIndex& index : List(dialog).selectionModel()->selectedRows()) rows.push_back(index.row());
        // The selection model promises no order, so the rows are sorted before they are compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static QStringList Names(COpenImagesDialog& dialog)
    {
        QStringList names;
        // Column 1 holds the name; column 0 holds the number.
        for (int i = 0; i < List(dialog).rowCount(); ++i) names << List(dialog).item(i, 1)->text();
        return names;
    }

    static bool Enabled(COpenImagesDialog& dialog, int id) { return FindControl(&dialog, id)->isEnabled(); }

    // Declared first and so destroyed last, after the recorder and its scope.
    Testing::CTempFolder temp;
    CRecordingUserInterface ui;

private:
    CUserInterfaceScope m_scope;
};

TEST_F(OpenImagesDialogTest, ButtonsFollowTheSelectionsAndTheMaximum)
{
    const struct {
        const char* name;
        // The project type sets the maximum: two or three images for the lens wizard types used
        // here.
        uint32_t type;
        int images;
        std::vector<int> rows;     // selected in the list
        const char* viewSelection; // a file, a folder or nothing in the view
        bool remove, up, down, add;
    } cases[] = {
        {"nothing selected", Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, {}, "", false, false, false, false},
        {"the first row", Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, {0}, "", true, false, true, false},
        {"the last two rows", Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, {1, 2}, "", true, true, false, false},
        {"a gap", Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, {0, 2}, "", true, false, false, false},
        {"a file, below 10000", Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, {}, "d.jpg", false, false, false, true},
        {"a folder only", Vantor::PT_PANORAMA_STITCHING_1_ROW, 3, {}, "more", false, false, false, false},
        {"a file, 1 of 2", Vantor::PT_LENS_WIZARD_1_COL_2_IMAGES, 1, {}, "d.jpg", false, false, false, true},
        {"a file, 2 of 2", Vantor::PT_LENS_WIZARD_1_COL_2_IMAGES, 2, {}, "d.jpg", false, false, false, false},
        {"a file, 2 of 3", Vantor::PT_LENS_WIZARD_1_COL_3_IMAGES, 2, {}, "d.jpg", false, false, false, true},
        {"a file, 3 of 3", Vantor::PT_LENS_WIZARD_1_COL_3_IMAGES, 3, {}, "d.jpg", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        // Builds a.jpg, b.jpg, c.jpg from the index; d.jpg stays free as the file to be added.
        for (int i = 0; i < c.images; ++i) paths.push_back(Photo(std::string(1, char('a' + i)).append(".jpg").c_str()));
        Vantor::CSmartPtr<Vantor::CProject> project = MakeProject(c.type, paths);
        ASSERT_NE(project, nullptr);
        auto dialog = Open(*project, temp / "photos");
        SelectRows(*dialog, c.rows);
        // An empty string selects nothing in the view.
        if (*c.viewSelection) dialog->SelectInView({QString::fromUtf8(c.viewSelection)});
        EXPECT_EQ(Enabled(*dialog, kControlRemoveImages), c.remove);
        // Of three rows, {1, 2} can go up but already touch the end, {0} can go down only, and {0,
        // 2} can do neither.
        EXPECT_EQ(Enabled(*dialog, kControlMoveUp), c.up);
        EXPECT_EQ(Enabled(*dialog, kControlMoveDown), c.down);
        EXPECT_EQ(Enabled(*dialog, kControlAddImages), c.add);
    }
}

TEST_F(OpenImagesDialogTest, FilesClickedInEveryViewAreAddedByTheButtonADoubleClickOrEnter)
{
    for (const auto style : {CZebFileDialog::EViewStyle::List, CZebFileDialog::EViewStyle::Icons,
                             CZebFileDialog::EViewStyle::Details}) {
        SCOPED_TRACE(int(style));
        Vantor::CSmartPtr<Vantor::CProject> project = MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {});
        auto dialog = Open(*project, temp / "photos");
        // Waits for the five files and the folder, so that the clicks below find their items in
        // each style.
        ASSERT_TRUE(WaitFor([&] { return dialog->GetFileModel()->rowCount(dialog->GetFileView()->rootIndex()) == 6; }));
        dialog->SetViewStyle(style);
        EXPECT_FALSE(Enabled(*dialog, kControlAddImages));

        ASSERT_TRUE(ClickInView(*dialog, QStringLiteral("a.jpg")));
        ClickInView(*dialog, QStringLiteral("b.jpg"), Qt::ControlModifier);
        ASSERT_TRUE(Enabled(*dialog, kControlAddImages));
        QTest::mouseClick(FindControlAs<QPushButton>(dialog.get(), kControlAddImages), Qt::LeftButton);
        EXPECT_EQ(Names(*dialog), (QStringList{"a.jpg", "b.jpg"}));

        // The click on the folder replaces the file selection, and a folder alone cannot be added.
        ClickInView(*dialog, QStringLiteral("more"));
        EXPECT_FALSE(Enabled(*dialog, kControlAddImages));
        ClickInView(*dialog, QStringLiteral("c.jpg"), {}, true);
        // A double click on a file adds it to the list and must not accept the dialog.
        EXPECT_TRUE(dialog->isVisible());
        ClickInView(*dialog, QStringLiteral("d.jpg"));
        QTest::keyClick(dialog->GetFileView(), Qt::Key_Return);
        EXPECT_EQ(Names(*dialog), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));

        FindControlAs<QPushButton>(dialog.get(), kControlImagesOk)->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->GetImageEntries().back().filePath.GetFullPath(), Photo("d.jpg"));
    }
}

TEST_F(OpenImagesDialogTest, ARemovedImageAddedAgainKeepsItsSerialAndNumber)
{
    Vantor::CSmartPtr<Vantor::CProject> project =
        MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg")});
    std::vector<Vantor::CImageListEntry> before;
    // The serials given by the project are the yardstick for everything compared below.
    project->GetImageList(before);
    auto dialog = Open(*project, temp / "photos");

    SelectRows(*dialog, {0});
    QTest::mouseClick(FindControlAs<QPushButton>(dialog.get(), kControlRemoveImages), Qt::LeftButton);
    // The keys are the serials of project images removed so far.
    ASSERT_EQ(dialog->GetImageKeys(), std::vector<Vantor::CSerialNumber>{before[0].serial});
    // The same name in another case is another file: a new image.
    dialog->SelectInView({QStringLiteral("A.JPG"), QStringLiteral("a.jpg")});
    dialog->AddSelectedFiles();
    const auto& entries = dialog->GetImageEntries();
    // Two images remained and two were added. Coming back takes a.jpg off the removed keys.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(dialog->GetImageKeys().empty());
    // Looked up by path, so the test does not depend on the order in which the two files were
    // added.
    const auto back = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.filePath.GetFullPath() == Photo("a.jpg"); });
    ASSERT_NE(back, entries.end());
    EXPECT_EQ(back->serial, before[0].serial);
    const auto upper = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.filePath.GetFullPath() == Photo("A.JPG"); });
    ASSERT_NE(upper, entries.end());
    EXPECT_EQ(upper->serial, Vantor::kNoImageSerial);
    // The added rows are selected; numbers follow the order shown.
    EXPECT_EQ(SelectedRows(*dialog), (std::vector<int>{2, 3}));
    // The number column counts from 1, so row 3 shows 4.
    EXPECT_EQ(List(*dialog).item(3, 0)->text(), QStringLiteral("4"));

    // The same name in another folder is a new image too.
    SelectRows(*dialog, {0});
    dialog->RemoveSelectedImages(); // b.jpg
    ASSERT_TRUE(ShowFolder(*dialog, temp / "other"));
    // The root index is read again on each try, because changing the folder changes it. One row
    // means that the other folder is loaded.
    ASSERT_TRUE(WaitFor([&] { return dialog->GetFileModel()->rowCount(dialog->GetFileView()->rootIndex()) == 1; }));
    dialog->SelectInView({QStringLiteral("a.jpg")});
    dialog->AddSelectedFiles();
    EXPECT_EQ(dialog->GetImageEntries().back().serial, Vantor::kNoImageSerial);
    // Only b.jpg counts as removed; the a.jpg of the other folder neither takes over a serial nor
    // changes the keys.
    EXPECT_EQ(dialog->GetImageKeys(), std::vector<Vantor::CSerialNumber>{before[1].serial});

    // The project stays as it was.
    std::vector<Vantor::CImageListEntry> after;
    project->GetImageList(after);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].serial, before[0].serial);
}

TEST_F(OpenImagesDialogTest, EnterInTheViewAddsAndStopsAtTheMaximum)
{
    Vantor::CSmartPtr<Vantor::CProject> project = MakeProject(Vantor::PT_LENS_WIZARD_1_COL_3_IMAGES, {Photo("a.jpg")});
    auto dialog = Open(*project, temp / "photos");
    // Three files for two free places: b.jpg and c.jpg fill them and d.jpg is dropped.
    dialog->SelectInView({QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg")});
    QTest::keyClick(dialog->GetFileView(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Names(*dialog), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    EXPECT_FALSE(Enabled(*dialog, kControlAddImages));
}

TEST_F(OpenImagesDialogTest, AMovedBlockStaysSelected)
{
    Vantor::CSmartPtr<Vantor::CProject> project = MakeProject(
        Vantor::PT_PANORAMA_STITCHING_1_ROW, {Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg"), Photo("d.jpg")});
    auto dialog = Open(*project, temp / "photos");
    SelectRows(*dialog, {1, 2});
    QTest::mouseClick(FindControlAs<QPushButton>(dialog.get(), kControlMoveUp), Qt::LeftButton);
    EXPECT_EQ(Names(*dialog), (QStringList{"b.jpg", "c.jpg", "a.jpg", "d.jpg"}));
    // The selection moves with the images, so the next move acts on the same block.
    EXPECT_EQ(SelectedRows(*dialog), (std::vector<int>{0, 1}));
    EXPECT_FALSE(Enabled(*dialog, kControlMoveUp));
    // Two steps down: b c a d becomes a b c d, then a d b c. This works only because the block
    // stays selected between the calls.
    dialog->MoveSelectedImages(1);
    dialog->MoveSelectedImages(1);
    EXPECT_EQ(Names(*dialog), (QStringList{"a.jpg", "d.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(SelectedRows(*dialog), (std::vector<int>{2, 3}));
    EXPECT_FALSE(Enabled(*dialog, kControlMoveDown));
    // The numbers stay in list order.
    EXPECT_EQ(dialog->GetImageEntries()[3].imageNumber.GetColumnIndex(), 3u);
}

TEST_F(OpenImagesDialogTest, TheNameHeaderSortsAndAnEditEndsTheSortKeepingTheOrder)
{
    Vantor::CSmartPtr<Vantor::CProject> project =
        MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {Photo("c.jpg"), Photo("a.jpg"), Photo("d.jpg")});
    auto dialog = Open(*project, temp / "photos");
    QHeaderView* header = List(*dialog).horizontalHeader();
    // The section position is relative to the header's viewport, which is also the widget clicked;
    // the point lies 5 pixels inside the section at half height.
    const auto click = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(0); // the number column does nothing
    EXPECT_EQ(dialog->GetSortState(), 0);
    click(1);
    EXPECT_EQ(Names(*dialog), (QStringList{"a.jpg", "c.jpg", "d.jpg"}));
    // A second click on the same column reverses the order and gives sort state 2.
    click(1);
    EXPECT_EQ(Names(*dialog), (QStringList{"d.jpg", "c.jpg", "a.jpg"}));
    EXPECT_EQ(dialog->GetSortState(), 2);
    dialog->SelectInView({QStringLiteral("b.jpg")});
    dialog->AddSelectedFiles();
    // Adding ends the sort: the descending order stays as it is and b.jpg goes to the end instead
    // of being sorted in.
    EXPECT_EQ(dialog->GetSortState(), 0);
    EXPECT_EQ(Names(*dialog), (QStringList{"d.jpg", "c.jpg", "a.jpg", "b.jpg"}));
}

TEST_F(OpenImagesDialogTest, RowsOutsideOneToAHundredKeepTheDialogOpen)
{
    Vantor::CSmartPtr<Vantor::CProject> project = MakeProject(
        Vantor::PT_PANORAMA_STITCHING_N_ROWS, {Photo("a.jpg"), Photo("b.jpg"), Photo("c.jpg"), Photo("d.jpg")});
    auto dialog = Open(*project, temp / "photos");
    auto* rows = FindControlAs<QLineEdit>(dialog.get(), kControlRows);
    auto* ok = FindControlAs<QPushButton>(dialog.get(), kControlImagesOk);
    ASSERT_TRUE(rows && ok && rows->isVisible());
    // One below the range, one above it and one that is no number.
    for (const char* bad : {"0", "101", "x"}) {
        SCOPED_TRACE(bad);
        rows->setText(QString::fromLatin1(bad));
        ok->click();
        EXPECT_TRUE(dialog->isVisible());
        // A dialog that has not ended also reports Rejected, so the visibility check above is the
        // one that proves it is still open.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(rows->hasFocus());
    }
    // Two rows lay four images out as two columns.
    rows->selectAll();
    QTest::keyClicks(rows, QStringLiteral("2"));
    EXPECT_EQ(FindControlAs<QLineEdit>(dialog.get(), kControlColumns)->text(), QStringLiteral("2"));
    // With two rows and two columns, the image at index 2 starts the second row: row 1, column 0,
    // both counted from 0.
    const Vantor::CImageNumber& third = dialog->GetImageEntries()[2].imageNumber;
    EXPECT_EQ(third.GetRowIndex(), 1u);
    EXPECT_EQ(third.GetColumnIndex(), 0u);
    ok->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The option value handed out is the number of rows.
    EXPECT_EQ(dialog->GetOptionValue(), 2);
}

TEST_F(OpenImagesDialogTest, TheOpenCheckCarriesToTheNextDialog)
{
    Vantor::CSmartPtr<Vantor::CProject> project = MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {});
    // Both states are tried, so a dialog that opened with a constant state would fail one of the
    // rounds.
    for (bool state : {false, true}) {
        auto first = Open(*project, temp / "photos");
        auto* check = FindControlAs<QCheckBox>(first.get(), kControlOpenAdded);
        // Set to the opposite first, so the real click that follows ends in the wanted state.
        check->setChecked(!state);
        QTest::mouseClick(check, Qt::LeftButton);
        EXPECT_EQ(first->GetOptionFlag(), state);
        // The state carries over even though the dialog is cancelled.
        FindControlAs<QPushButton>(first.get(), kControlImagesCancel)->click();
        auto next = Open(*project, temp / "photos");
        EXPECT_EQ(FindControlAs<QCheckBox>(next.get(), kControlOpenAdded)->isChecked(), state);
        EXPECT_EQ(next->GetOptionFlag(), state);
        next->reject();
    }
}

TEST_F(OpenImagesDialogTest, TheRunHandsBackTheChoiceAndLeavesTheProject)
{
    Vantor::CSmartPtr<Vantor::CProject> project =
        MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {Photo("a.jpg"), Photo("b.jpg")});
    std::vector<Vantor::CImageListEntry> before;
    project->GetImageList(before);
    ui.dialogAnswers = {[&](QDialog& shown) {
        // The cast to a reference throws if another kind of dialog is run, so a wrong dialog
        // cannot pass unnoticed.
        auto& dialog = dynamic_cast<COpenImagesDialog&>(shown);
        SelectRows(dialog, {0});
        dialog.RemoveSelectedImages();
        dialog.SelectInView({QStringLiteral("c.jpg")});
        dialog.AddSelectedFiles();
        FindControlAs<QPushButton>(&dialog, kControlImagesOk)->click();
        return dialog.result();
    }};
    SOpenImagesRequest request;
    request.filterText = kFilter.toStdString();
    request.folder = (temp / "photos").string();
    SOpenImagesChoice choice;
    ASSERT_TRUE(RunOpenImagesDialog(*project, request, choice));
    ASSERT_EQ(choice.entries.size(), 2u);
    // a.jpg was removed, so b.jpg moves to the front with the serial it had as second image.
    EXPECT_EQ(choice.entries[0].serial, before[1].serial);
    EXPECT_EQ(choice.entries[1].filePath.GetFullPath(), Photo("c.jpg"));
    EXPECT_EQ(choice.removedSerials, std::vector<Vantor::CSerialNumber>{before[0].serial});
    EXPECT_EQ(choice.filterIndex, 1);
    std::vector<Vantor::CImageListEntry> after;
    project->GetImageList(after);
    // Still two images in the project: the choice is handed back and not applied.
    EXPECT_EQ(after.size(), 2u);

    ui.dialogAnswers.clear(); // cancelled
    // A cancelled run must leave the caller's choice unfilled.
    SOpenImagesChoice untouched;
    EXPECT_FALSE(RunOpenImagesDialog(*project, request, untouched));
    EXPECT_TRUE(untouched.entries.empty());
}

} // namespace

namespace {

TEST(OpenImagesDialogHelp, TheHelpButtonAndF1AskForTheDialogsTopic)
{
    std::vector<uint32_t> asked;
    // The handler refers to the local list, so it is taken out again before the test ends.
    SetDialogHelp([&](uint32_t id) { asked.push_back(id); });
    Vantor::CSmartPtr<Vantor::CProject> project = DialogTesting::MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {});
    COpenImagesDialog dialog(*project, QString(), 0, QString());
    FindControlAs<QPushButton>(&dialog, kControlImagesHelp)->click();
    QTest::keyClick(&dialog, Qt::Key_F1);
    SetDialogHelp({});
    // Two equal entries, one from the button and one from F1.
    EXPECT_EQ(asked, (std::vector<uint32_t>{131292, 131292}));
}

} // namespace
