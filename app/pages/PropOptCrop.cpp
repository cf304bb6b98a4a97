/*
 * Builds the page that sets where a batch cropping run puts its pictures, how it names them and
 * whether the flags are locked. Each keystroke or click goes straight into the project and marks
 * the document modified, so there is no separate step that applies the page. Choosing a folder and
 * copying flags are handed to the main frame, and a chosen folder comes back through
 * OnProjectChanged. WriteNames is the one way the folder and the suffix get from the project into
 * their fields, both at opening and later.
 */
#include "app/pages/PropOptCrop.h"

#include "app/desktop/MainFrame.h"
#include "app/pages/ProjectPages.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgHint.h"
#include "engine/foundation/Messages.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum EItem {
    kItemNames = 1,
    kItemFolder,
    kItemChooseFolder,
    kItemSuffix,
    kItemAntiAliasing,
    kItemFlags,
    kItemLockFlags,
    kItemCopyCropFlags,
    kItemKeepDefaults,
    kItemRestoreDefaults,
};

constexpr SHintEntry kHints[] = {
    {kHintDefault, 0, 10368},
    {kHintButton, kControlAntiAliasing, 10140},
    {kHintButton, kControlLockFlags, 10150},
    {kHintButton, kControlCopyCropFlags, 10593},
    {kHintEdit, kControlOutputFolder, 10142},
    {kHintEdit, kControlFileSuffix, 10141},
    {kHintButton, kControlKeepDefaults, 10363},
    {kHintButton, kControlRestoreDefaults, 10364},
};

// Only the suffix is checked; the folder is stored as typed and has no rule on this page.
constexpr int kValidated[] = {kControlFileSuffix};

void SetEditText(QLineEdit* edit, const std::string& text)
{
    // Loading is not typing: with the signals blocked, nothing that listens to the field takes the
    // new text for an edit. The price is that a check of the field has to be asked for, as
    // WriteNames does.
    const QSignalBlocker quiet(edit);
    edit->setText(QString::fromStdString(text));
    edit->setCursorPosition(0); // a long folder shows its beginning
}

} // namespace

// Every control is created before InitPage, because the reload it triggers looks them up by id and
// uses them without a null check.
CPropOptCrop::CPropOptCrop(Vantor::CProject& project, CMainFrame* frame) : CPropPM(project, frame, kTemplateOptCrop)
{
    GetHint().SetEntries(kHints);
    SetValidatedControls(kValidated);
    auto* layout = new QVBoxLayout(this);

    auto* names = new QGroupBox(Text(kItemNames), this);
    auto* grid = new QGridLayout(names);
    auto* folder = Numbered(new QLineEdit(names), kControlOutputFolder);
    auto* folderLabel = new QLabel(Text(kItemFolder), names);
    folderLabel->setBuddy(folder);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(folder, 0, 1);
    grid->addWidget(CreateButton(kControlChooseFolder, kItemChooseFolder), 0, 2);
    auto* suffix = Numbered(new QLineEdit(names), kControlFileSuffix);
    // The limit holds for loaded text too: of a stored suffix of 60 characters the field shows the
    // first 50, and the project keeps all 60 until the user types.
    suffix->setMaxLength(kFileSuffixLength);
    auto* suffixLabel = new QLabel(Text(kItemSuffix), names);
    suffixLabel->setBuddy(suffix);
    grid->addWidget(suffixLabel, 1, 0);
    grid->addWidget(suffix, 1, 1);
    // Spans all three columns, so its long text does not widen the label column.
    grid->addWidget(CreateCheckBox(kControlAntiAliasing, kItemAntiAliasing), 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(names);

    auto* flags = new QGroupBox(Text(kItemFlags), this);
    auto* column = new QVBoxLayout(flags);
    column->addWidget(CreateCheckBox(kControlLockFlags, kItemLockFlags));
    column->addWidget(CreateButton(kControlCopyCropFlags, kItemCopyCropFlags), 0, Qt::AlignLeft);
    layout->addWidget(flags);

    AddDefaultsAndHintPanel(layout, kItemKeepDefaults, kItemRestoreDefaults);

    InitPage(); // the shared controls (which load this page's values too), the hint panel and checks

    // textEdited comes from the user's typing only, not from setText, so WriteNames does not write
    // back into the project or mark the document.
    connect(folder, &QLineEdit::textEdited, this, [this] { OnFolderEdited(); });
    connect(suffix, &QLineEdit::textEdited, this, [this] { OnSuffixEdited(); });
    connect(FindControlAs<QCheckBox>(this, kControlLockFlags), &QCheckBox::clicked, this,
            [this](bool on) { OnLockClicked(on); });
    connect(FindControlAs<QPushButton>(this, kControlChooseFolder), &QPushButton::clicked, this,
            [this] { OnChooseFolder(); });
    connect(FindControlAs<QPushButton>(this, kControlCopyCropFlags), &QPushButton::clicked, this,
            [this] { OnCopyCropFlags(); });
}

// Runs during InitPage and again after the defaults are restored, so it must set every value the
// page shows and not only those a user has changed.
void CPropOptCrop::ReloadFromProject()
{
    CPropPM::ReloadFromProject(); // anti-aliasing
    WriteNames();
    const bool locked = GetProject().GetLockFlags();
    FindControlAs<QCheckBox>(this, kControlLockFlags)->setChecked(locked);
    // Has to repeat what OnLockClicked does, since setChecked emits no clicked signal.
    FindControl(this, kControlCopyCropFlags)->setEnabled(locked);
}

void CPropOptCrop::WriteNames()
{
    const Vantor::CProject& project = GetProject();
    SetEditText(FindControlAs<QLineEdit>(this, kControlOutputFolder), project.GetOutputFolder());
    auto* suffix = FindControlAs<QLineEdit>(this, kControlFileSuffix);
    SetEditText(suffix, project.GetFileSuffix());
    // Shows at once whether the loaded suffix is usable, although no edit signal was sent.
    HighlightInvalidControl(suffix);
}

void CPropOptCrop::OnProjectChanged(int hint)
{
    // Other hints leave the fields alone, so a text being typed is not rewritten and its cursor
    // not moved by unrelated changes.
    if (hint == kHintOutputFolder) WriteNames();
}

// Decides on the suffix itself and passes every other control to CPropPM, which knows the rules of
// the shared ones.
bool CPropOptCrop::ValidateControl(int id, QWidget* control, QString* message)
{
    if (id != kControlFileSuffix) return CPropPM::ValidateControl(id, control, message);
    const std::string suffix = GetControlText(control).toStdString();
    if (Vantor::IsPlainFileSuffix(suffix)) return true;
    // A caller that only wants the verdict passes null; the text, which quotes the suffix, is then
    // not built.
    if (message) {
        std::string text;
        Vantor::FormatMessageText(text, Vantor::kMessageBadFileSuffix, suffix);
        *message = QString::fromStdString(text);
    }
    return false;
}

// Stores the text on every keystroke, so the project never waits for the field to lose the focus.
void CPropOptCrop::OnFolderEdited()
{
    GetProject().SetOutputFolder(FindControlAs<QLineEdit>(this, kControlOutputFolder)->text().toStdString());
    MarkModified();
}

// An unusable suffix is stored as well; it is ValidateControl that reports it, not this method.
void CPropOptCrop::OnSuffixEdited()
{
    GetProject().SetFileSuffix(FindControlAs<QLineEdit>(this, kControlFileSuffix)->text().toStdString());
    MarkModified();
}

void CPropOptCrop::OnLockClicked(bool on)
{
    GetProject().SetLockFlags(on);
    // The copy button is available only while the flags are locked, the same rule as in
    // ReloadFromProject.
    FindControl(this, kControlCopyCropFlags)->setEnabled(on);
    MarkModified();
}

void CPropOptCrop::OnChooseFolder()
{
    // Nothing is stored or marked here; without a frame the click has no effect.
    if (CMainFrame* frame = GetFrame()) frame->ChooseResultingImageFolder();
}

void CPropOptCrop::OnCopyCropFlags()
{
    CMainFrame* frame = GetFrame();
    // Without a frame no flags are copied, so the document must not be marked either.
    if (!frame) return;
    frame->CopyCropFlagsFromFirstImage();
    MarkModified(); // the moved flags are part of the project
}
