// The project file dialog keeps the typed name's extension in step with the chosen type.
#include "DialogTesting.h"

#include "app/dialogs/FileSaveProjectDialog.h"
#include "app/widgets/ControlId.h"

#include <QComboBox>

namespace {

// Checks how the project file dialog ties the name and the extension to the chosen type. The
// filter text holds pairs of label and pattern divided by bars, with two bars at the end. Combo
// rows count from 0 while filter indexes count from 1, so row 0 is index 1.
const QString kFilters = QStringLiteral(
    "Quilvant projects, plain (*.xqv)|*.xqv|Quilvant projects, scrambled (*.zeb)|*.zeb|All files (*)|*.*||");

TEST(FileSaveProjectDialog, ATypeSwitchRewritesTheNamesExtension)
{
    const struct {
        QString typed;
        int type; // the combo's row chosen
        QString expected;
    } cases[] = {
        {QStringLiteral("name.zeb"), 0, QStringLiteral("name.xqv")},
        {QStringLiteral("project"), 0, QStringLiteral("project.xqv")},
        {QStringLiteral("name.xqv"), 1, QStringLiteral("name.zeb")},
        {QStringLiteral("name.xqv"), 2, QStringLiteral("name.xqv")}, // all files: no extension of its own
        {QString(), 1, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        CFileSaveProjectDialog dialog(false);
        dialog.SetFilterText(kFilters);
        // Starts on another row than the one chosen below, since a combo box reports no change
        // when its current row is set again.
        dialog.SetFilterIndex(c.type == 0 ? 3 : 1);
        dialog.SetFileNameText(c.typed);
        FindControlAs<QComboBox>(&dialog, kControlTypeCombo)->setCurrentIndex(c.type);
        EXPECT_EQ(dialog.GetFileNameText(), c.expected);
    }
}

TEST(FileSaveProjectDialog, TheSelectedExtensionComesFromTheTypesText)
{
    CFileSaveProjectDialog dialog(true);
    // A type with two extensions yields the first, .zeb, and *.* yields an empty one.
    dialog.SetFilterText(QStringLiteral("Both (.zeb, .xqv)|*.zeb;*.xqv|Plain (.xqv)|*.xqv|Other|*.*||"));
    const QString expected[] = {QStringLiteral(".zeb"), QStringLiteral(".xqv"), QString()};
    for (int i = 0; i < 3; ++i) {
        dialog.SetFilterIndex(i + 1);
        EXPECT_EQ(dialog.GetSelectedExtension(), expected[i]) << i;
    }
}

} // namespace
