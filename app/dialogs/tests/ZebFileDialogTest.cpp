// The program's file dialog: files chosen by mouse and keys in each view, the folder choice, many
// chosen files, the placement inside the screen, the ready and view-style hooks, the engine's
// filters, the overwrite question.
#include "DialogTesting.h"

#include "app/dialogs/FileDialogText.h"
#include "app/dialogs/ResultingImageFolderDialog.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "testing/TempFolder.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

using namespace DialogTesting;
namespace fs = std::filesystem;

// Each case opens a folder, may select a child in it, and presses OK. A selected child wins over
// the open folder.
TEST(ResultingImageFolderDialog, GivesTheChosenFolderWithoutTrailingSeparator)
{
    Testing::CTempFolder temp;
    const struct {
        const char* name;
        fs::path open;      // the open folder
        std::string select; // a folder selected in the view, or none
        // The root keeps its slash, since without it nothing would be left.
        QString expected;
    } cases[] = {
        {"the open folder", temp / "Images", "", QString::fromStdString((temp / "Images").string())},
        {"a selected folder", temp.Path(), "Images", QString::fromStdString((temp / "Images").string())},
        {"non-ASCII", temp / "Bilder Ünïcødé", "", QString::fromStdString((temp / "Bilder Ünïcødé").string())},
        {"the root", "/", "", QStringLiteral("/")},
    };
    // The table above holds only paths; the folders must exist before a dialog can show them.
    fs::create_directories(temp / "Images");
    fs::create_directories(temp / "Bilder Ünïcødé");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so no selection or result carries over.
        CResultingImageFolderDialog dialog;
        ASSERT_TRUE(ShowFolder(dialog, c.open));
        if (!c.select.empty()) ASSERT_TRUE(ClickInView(dialog, QString::fromStdString(c.select)));
        dialog.ClickOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetFolder(), c.expected);
    }
}

// The folder holds one file and one folder, so a single row proves that the file was filtered out.
TEST(ResultingImageFolderDialog, ShowsFoldersOnlyWithoutNameOrType)
{
    Testing::CTempFolder temp;
    MakeFiles(temp / "f", {"a.jpg"});
    fs::create_directories(temp / "f" / "sub");
    CResultingImageFolderDialog dialog;
    ASSERT_TRUE(ShowFolder(dialog, temp / "f"));
    const QModelIndex root = dialog.GetFileView()->rootIndex();
    // Rows can arrive after the folder is shown, so the count is waited for before row 0 is read.
    ASSERT_TRUE(WaitFor([&] { return dialog.GetFileModel()->rowCount(root) == 1; }));
    EXPECT_EQ(dialog.GetFileModel()->fileName(dialog.GetFileModel()->index(0, 0, root)), QStringLiteral("sub"));
    for (int id : {kControlNameEdit, kControlNameLabel, kControlTypeCombo, kControlTypeLabel}) {
        // isHidden asks whether the control itself was hidden, so it doesn't depend on the parent
        // being visible.
        EXPECT_TRUE(FindControl(&dialog, id)->isHidden()) << id;
        EXPECT_FALSE(FindControl(&dialog, id)->isEnabled()) << id;
    }
}

// Chooses so many files that the joined text outgrows 32767 characters, then checks that no name
// was cut or lost.
TEST(ZebFileDialog, JoinedNamesPastTheOldLimitComeBackWhole)
{
    Testing::CTempFolder temp;
    std::vector<std::string> names;
    // Each name has 110 + 4 + 4 = 118 characters. Counting from 1000 keeps every number at four
    // digits, so the order of the text is also the order of the numbers.
    for (int i = 0; i < 300; ++i) names.push_back(std::string(110, 'n') + std::to_string(1000 + i) + ".jpg");
    MakeFiles(temp / "many", names);
    CZebFileDialog dialog(true, QString(), QString(), CZebFileDialog::kAllowMultiSelect, QStringLiteral("Images|*.jpg||"));
    ASSERT_TRUE(ShowFolder(dialog, temp / "many"));
    const QModelIndex root = dialog.GetFileView()->rootIndex();
    // selectAll takes only the rows present, so all 300 must have been loaded first.
    ASSERT_TRUE(WaitFor([&] { return dialog.GetFileModel()->rowCount(root) == 300; }));
    dialog.GetFileView()->selectAll();
    // With two quotes and a separating space a name takes 121 characters, so 300 of them make
    // 36299.
    EXPECT_GT(dialog.GetFileNameText().size(), 32767);
    dialog.ClickOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    QStringList expected;
    for (const std::string& name : names) expected << QString::fromStdString((temp / "many" / name).string());
    QStringList chosen = dialog.GetPathNames();
    // The order in which a selection is reported isn't part of this test; the expected list is
    // already sorted by the way the names are built.
    chosen.sort();
    EXPECT_EQ(chosen, expected);
}

// Pairs each view style with the button that switches to it, for the tests that repeat their steps
// in every view.
const struct {
    const char* name;
    CZebFileDialog::EViewStyle style;
    int button;
} kViewStyles[] = {
    {"list", CZebFileDialog::EViewStyle::List, kControlListStyle},
    {"icons", CZebFileDialog::EViewStyle::Icons, kControlIconsStyle},
    {"details", CZebFileDialog::EViewStyle::Details, kControlDetailsStyle},
};

// Goes through the same clicks and keys in each view: first in a dialog that allows several files,
// then in one that allows a single file.
TEST(ZebFileDialog, FilesClickedOrPickedWithKeysInEveryViewAreTheChosenOnes)
{
    Testing::CTempFolder temp;
    MakeFiles(temp / "f", {"a.jpg", "b.jpg", "c.jpg"});
    fs::create_directories(temp / "f" / "sub");
    const auto path = [&](const char* name) { return QString::fromStdString((temp / "f" / name).string()); };
    for (const auto& view : kViewStyles) {
        SCOPED_TRACE(view.name);
        CZebFileDialog dialog(true, QString(), QString(), CZebFileDialog::kAllowMultiSelect, QStringLiteral("Images|*.jpg||"));
        // Four entries: the three files and the folder.
        ASSERT_TRUE(ShowEntries(dialog, temp / "f", 4));
        QTest::mouseClick(FindControl(&dialog, view.button), Qt::LeftButton);
        // Stops here if the button did not work, as the steps below would otherwise test the wrong
        // view.
        ASSERT_EQ(dialog.GetViewStyle(), view.style);

        ASSERT_TRUE(ClickInView(dialog, QStringLiteral("a.jpg")));
        EXPECT_EQ(dialog.GetSelectedPaths(), QStringList{path("a.jpg")});
        EXPECT_EQ(dialog.GetFileNameText(), QStringLiteral("a.jpg"));
        // Control adds to the selection and keeps a.jpg.
        ClickInView(dialog, QStringLiteral("c.jpg"), Qt::ControlModifier);
        EXPECT_EQ(dialog.GetSelectedPaths(), (QStringList{path("a.jpg"), path("c.jpg")}));
        // A single name stands bare, but several are each quoted and parted by a space, so that
        // names with spaces can be told apart.
        EXPECT_EQ(dialog.GetFileNameText(), QStringLiteral("\"a.jpg\" \"c.jpg\""));
        // A folder clicked alone names nothing; keys extend a selection.
        ClickInView(dialog, QStringLiteral("sub"));
        EXPECT_EQ(dialog.GetFileNameText(), QString());
        // A plain click drops the folder and sets the anchor from which Shift+End selects to the
        // last row, taking in c.jpg.
        ClickInView(dialog, QStringLiteral("b.jpg"));
        QTest::keyClick(dialog.GetFileView(), Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(dialog.GetSelectedPaths(), (QStringList{path("b.jpg"), path("c.jpg")}));

        QTest::mouseClick(FindControl(&dialog, kControlFileOk), Qt::LeftButton);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetPathNames(), (QStringList{path("b.jpg"), path("c.jpg")}));

        // A double click chooses the one file; on a folder it opens the folder.
        CZebFileDialog single(true, QString(), QString(), 0, QStringLiteral("Images|*.jpg||"));
        // Without kAllowMultiSelect the dialog holds one file at most.
        ASSERT_TRUE(ShowEntries(single, temp / "f", 4));
        // Set by call this time; the buttons were tried on the first dialog.
        single.SetViewStyle(view.style);
        ClickInView(single, QStringLiteral("a.jpg"));
        // Control can't add here: c.jpg replaces a.jpg.
        ClickInView(single, QStringLiteral("c.jpg"), Qt::ControlModifier);
        EXPECT_EQ(single.GetSelectedPaths(), QStringList{path("c.jpg")});
        // The last argument makes it a double click. It enters the folder and must leave the
        // dialog unaccepted.
        ClickInView(single, QStringLiteral("sub"), {}, true);
        EXPECT_EQ(single.GetFolderPath(), path("sub"));
        EXPECT_NE(single.result(), QDialog::Accepted);
        // Back to the parent folder, since the double click above left the dialog inside sub.
        ASSERT_TRUE(ShowEntries(single, temp / "f", 4));
        ClickInView(single, QStringLiteral("b.jpg"), {}, true);
        ASSERT_EQ(single.result(), QDialog::Accepted);
        EXPECT_EQ(single.GetPathNames(), QStringList{path("b.jpg")});
    }
}

// Switches through all the views with one file selected; both the selection and the name field
// must survive each switch.
TEST(ZebFileDialog, ASwitchOfViewKeepsTheSelection)
{
    Testing::CTempFolder temp;
    MakeFiles(temp / "f", {"a.jpg", "b.jpg"});
    // The empty filter string still lets both files be listed, as the two entries awaited below
    // show.
    CZebFileDialog dialog(true, QString(), QString(), CZebFileDialog::kAllowMultiSelect, QString());
    ASSERT_TRUE(ShowEntries(dialog, temp / "f", 2));
    ClickInView(dialog, QStringLiteral("b.jpg"));
    const QStringList chosen{QString::fromStdString((temp / "f" / "b.jpg").string())};
    for (const auto& view : kViewStyles) {
        SCOPED_TRACE(view.name);
        QTest::mouseClick(FindControl(&dialog, view.button), Qt::LeftButton);
        EXPECT_EQ(dialog.GetSelectedPaths(), chosen);
        EXPECT_EQ(dialog.GetFileNameText(), QStringLiteral("b.jpg"));
    }
}

// Types into the name field instead of clicking: first a folder's name, then two quoted relative
// paths.
TEST(ZebFileDialog, TypedNamesAreTakenInTheOpenFolderAndAFolderNameOpensIt)
{
    Testing::CTempFolder temp;
    MakeFiles(temp / "f", {"a.xqv", "b c.xqv"});
    fs::create_directories(temp / "f" / "sub");
    CZebFileDialog dialog(true, QString(), QString(), CZebFileDialog::kAllowMultiSelect, QString());
    ASSERT_TRUE(ShowFolder(dialog, temp / "f"));
    dialog.SetFileNameText(QStringLiteral("sub"));
    dialog.ClickOk();
    // Rejected is also the result a QDialog starts with, so here it means that OK did not finish
    // the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetFolderPath(), QString::fromStdString((temp / "f" / "sub").string()));
    // Taken from the folder just opened, so "../a.xqv" in f/sub is f/a.xqv, and the answer comes
    // back without the dots. The quotes hold "b c.xqv" together across its space.
    dialog.SetFileNameText(QStringLiteral("\"../a.xqv\" \"../b c.xqv\""));
    dialog.ClickOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPathNames(), (QStringList{QString::fromStdString((temp / "f" / "a.xqv").string()),
                                                  QString::fromStdString((temp / "f" / "b c.xqv").string())}));
}

// Follows one save dialog through a refused overwrite, an accepted one, and a new name that needs
// no question.
TEST(ZebFileDialog, ASaveAsksBeforeReplacingAndAddsTheTypesExtension)
{
    Testing::CTempFolder temp;
    MakeFiles(temp.Path(), {"old.xqv"});
    CRecordingUserInterface ui;
    // Sends the overwrite question to the recorder, which replies from the queued answers.
    CUserInterfaceScope scope(ui);
    CZebFileDialog dialog(false, QStringLiteral("zeb"), QString(), CZebFileDialog::kOverwritePrompt,
                          QStringLiteral("Plain|*.xqv|Any|*.*||"));
    dialog.SetInitialFolder(QString::fromStdString(temp.Path().string()));
    ui.answers = {kAnswerNo};
    // Typed without an extension: the chosen type *.xqv completes it to old.xqv, which exists. The
    // default extension zeb is not used while the type has its own.
    dialog.SetFileNameText(QStringLiteral("old"));
    dialog.ClickOk();
    // After No the dialog isn't accepted and the typed name stays, so the next OK asks about the
    // same file.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(ui.records[0].box.text.contains(QStringLiteral("old.xqv")));

    ui.answers = {kAnswerYes};
    dialog.ClickOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPathName(), QString::fromStdString((temp / "old.xqv").string()));

    // A type of any files: the default extension.
    dialog.SetFilterIndex(2);
    // Filter indexes count from one, so 2 is the Any type. Its *.* offers no extension, and the
    // name becomes new.zeb.
    dialog.SetFileNameText(QStringLiteral("new"));
    dialog.ClickOk();
    EXPECT_EQ(dialog.GetPathName(), QString::fromStdString((temp / "new.zeb").string()));
    // The count stays at the two questions asked for old.xqv, the No and the Yes.
    EXPECT_EQ(ui.records.size(), 2u); // nothing to replace
}

// Opens real dialogs near the screen's corner and well inside it, then checks the shift
// calculation alone with plain numbers.
TEST(ZebFileDialog, AnOverhangingDialogMovesInByExactlyTheOverhang)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The available area leaves out space the desktop reserves, such as a task bar.
    const QRect area = screen->availableGeometry();
    const struct {
        const char* name;
        // The first position leaves about 150 by 100 pixels for a dialog of 400 by 300, so it
        // overhangs on both edges.
        QPoint at;
        bool inside;
    } cases[] = {
        {"past the right and bottom edges", QPoint(area.right() - 150, area.bottom() - 100), false},
        {"inside", area.topLeft() + QPoint(10, 10), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZebFileDialog dialog(true, QString(), QString(), 0, QString());
        dialog.resize(400, 300);
        dialog.move(c.at);
        dialog.open();
        // Lets the placement take effect before the geometry is read.
        ProcessEvents();
        const QRect frame = dialog.frameGeometry();
        if (c.inside) {
            EXPECT_EQ(dialog.pos(), c.at);
        } else {
            // Compares x plus width, because QRect's right() is one less than that sum. The frame
            // must touch the edge exactly, neither short of it nor past it.
            EXPECT_EQ(frame.x() + frame.width(), area.x() + area.width());
            EXPECT_EQ(frame.y() + frame.height(), area.y() + area.height());
        }
    }
    // 90 + 20 and 80 + 30 both reach 110, ten past the area's 100, so the shift is -10 each way.
    EXPECT_EQ(OverhangShift(QRect(90, 80, 20, 30), QRect(0, 0, 100, 100)), QPoint(-10, -10));
    // Ends at 30 and 40, inside the area, so nothing moves.
    EXPECT_EQ(OverhangShift(QRect(10, 10, 20, 30), QRect(0, 0, 100, 100)), QPoint(0, 0));
}

// Counts the calls of the two hooks that CZebFileDialog offers to derived classes.
class CHookCounter : public CZebFileDialog {
public:
    CHookCounter() : CZebFileDialog(true, QString(), QString(), 0, QString()) {}
    int ready = 0;
    int styleChanges = 0;

protected:
    bool OnDialogReady() override
    {
        ++ready;
        return true;
    }
    void OnViewStyleChanged() override { ++styleChanges; }
};

TEST(ZebFileDialog, IsReadyOnceAndHearsOfEachViewSwitchOnce)
{
    CHookCounter dialog;
    dialog.open();
    ASSERT_TRUE(WaitFor([&] { return dialog.ready == 1; }));
    // Hiding and opening again must not announce the dialog as ready a second time.
    dialog.hide();
    dialog.open();
    ProcessEvents();
    EXPECT_EQ(dialog.ready, 1);
    // The style the dialog opens with doesn't count as a change.
    EXPECT_EQ(dialog.styleChanges, 0);

    auto* details = FindControlAs<QToolButton>(&dialog, kControlDetailsStyle);
    auto* list = FindControlAs<QToolButton>(&dialog, kControlListStyle);
    ASSERT_TRUE(details && list);
    QTest::mouseClick(details, Qt::LeftButton);
    // The hook runs from the event loop and not inside the click, so events must be processed
    // before the count is read.
    ProcessEvents();
    EXPECT_EQ(dialog.styleChanges, 1);
    EXPECT_EQ(dialog.GetViewStyle(), CZebFileDialog::EViewStyle::Details);
    QTest::mouseClick(details, Qt::LeftButton); // already there
    ProcessEvents();
    EXPECT_EQ(dialog.styleChanges, 1);
    // No events run between this click and the next, so the hook sees only the final style and the
    // count goes from 1 to 2.
    QTest::mouseClick(FindControl(&dialog, kControlIconsStyle), Qt::LeftButton);
    QTest::mouseClick(list, Qt::LeftButton); // two switches before the dialog is idle: one change
    ProcessEvents();
    EXPECT_EQ(dialog.styleChanges, 2);
}

TEST(FileDialogText, EngineFiltersBecomeNameFilters)
{
    // The text is a row of name and pattern pairs parted by bars, and the first empty name ends
    // it. The pair of single spaces still counts as a filter, while everything after the double
    // bar is dropped.
    const std::vector<SFileFilter> filters =
        ParseFileFilters(QStringLiteral("Projects (*.xqv;*.zeb)|*.xqv;*.zeb|All files (*.*)|*.*| | ||ignored|*.x|"));
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].name, QStringLiteral("Projects (*.xqv;*.zeb)"));
    EXPECT_EQ(filters[0].patterns, (QStringList{QStringLiteral("*.xqv"), QStringLiteral("*.zeb")}));
    // *.* turns into *, because as a wildcard it would leave out names without a dot.
    EXPECT_EQ(filters[1].patterns, QStringList{QStringLiteral("*")});
    EXPECT_TRUE(filters[2].patterns.isEmpty()); // a blank pattern matches nothing
    EXPECT_TRUE(ParseFileFilters(QString()).empty());
}

// Only the last dot of the last path part starts an extension: the dot in the folder x.d doesn't
// count, and a.b.ovk loses just .ovk.
TEST(FileDialogText, ExtensionsAreThoseOfTheLastPart)
{
    const struct {
        QString name;
        // Includes the dot, and is empty when the name has none.
        QString extension;
        // Where there is no extension to replace, the new one is appended.
        QString replaced;
    } cases[] = {
        {QStringLiteral("a.zeb"), QStringLiteral(".zeb"), QStringLiteral("a.xqv")},
        {QStringLiteral("project"), QString(), QStringLiteral("project.xqv")},
        {QStringLiteral("/x.d/project"), QString(), QStringLiteral("/x.d/project.xqv")},
        {QStringLiteral("a.b.ovk"), QStringLiteral(".ovk"), QStringLiteral("a.b.xqv")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExtension(c.name), c.extension) << c.name.toStdString();
        EXPECT_EQ(ReplaceExtension(c.name, QStringLiteral(".xqv")), c.replaced) << c.name.toStdString();
    }
}

} // namespace
