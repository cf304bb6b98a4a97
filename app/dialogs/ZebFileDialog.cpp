/*
 * Lets the user pick or name files in one folder at a time, shown by three views that share a file
 * system model and one selection. OpenFolder is the path for every change of folder, and ClickOk
 * the one for confirming, whether from the button, a double click or Enter in a view. The flag
 * m_nameFromSelection tells whether the name field mirrors the selected rows or holds a text of
 * its own, and ClickOk takes its paths from the rows or the text accordingly. Derived dialogs hook
 * in through the virtual calls made on changes of folder, name, type and view style, and through
 * OnFileNameOK, which can keep the dialog open.
 */
#include "app/dialogs/ZebFileDialog.h"

#include "app/dialogs/FileDialogText.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/foundation/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Items of the file dialog's texts.
enum EText {
    // The values are the item numbers handed to DialogText, so they must follow the text table;
    // renumbering them would show the wrong labels.
    kTextFolder = 1, kTextName = 2, kTextType = 3, kTextOpen = 4, kTextSave = 5, kTextCancel = 6,
    kTextUp = 7, kTextList = 8, kTextDetails = 9, kTextHome = 10, kTextDesktop = 11, kTextDocuments = 12,
    kTextPictures = 13, kTextRoot = 14, kTextIcons = 15, kTextSaveFolder = 16,
};

constexpr int kHelpIdDialogBase = 131072;
constexpr int kPathRole = Qt::UserRole + 1;

std::function<void(uint32_t)>& DialogHelp()
{
    // Created on first use, so a handler can be installed at any time, even during the start-up of
    // other static objects.
    static std::function<void(uint32_t)> help;
    return help;
}

QString Text(int item)
{
    return DialogText(kFileDialogTemplate, item);
}

// The pictures of the list and icons buttons: rows of small squares with their names, and four
// large squares (the style's own list picture looks like icons).
QIcon ViewStyleIcon(bool icons, const QColor& colour)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    if (icons) {
        for (const QPoint& at : {QPoint(1, 1), QPoint(9, 1), QPoint(1, 9), QPoint(9, 9)}) painter.fillRect(QRect(at, QSize(6, 6)), colour);
    } else {
        for (int y : {2, 7, 12}) {
            painter.fillRect(QRect(1, y, 3, 3), colour);
            painter.fillRect(QRect(6, y + 1, 9, 1), colour);
        }
    }
    return QIcon(picture);
}

// Turns /home/ into /home but leaves the root alone, as a single character is never cut. Folder
// paths are compared as text, so both sides need this form.
QString WithoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

} // namespace

void SetDialogHelp(std::function<void(uint32_t helpId)> help)
{
    DialogHelp() = std::move(help);
}

void ShowDialogHelp(int dialogHelpId)
{
    // A dialog's number is moved up by the base: 10 is passed on as 131082. Zero means the dialog
    // has no help, and without a handler nothing happens.
    if (DialogHelp() && dialogHelpId != 0) DialogHelp()(uint32_t(kHelpIdDialogBase + dialogHelpId));
}

CZebFileDialog::CZebFileDialog(bool open, const QString& defaultExtension, const QString& initialName, unsigned flags,
                               const QString& filterText, QWidget* parent)
    : QDialog(parent), CDlgValidation(this), m_open(open), m_flags(flags), m_defaultExtension(defaultExtension),
      m_icons(std::make_unique<QFileIconProvider>()), m_model(new QFileSystemModel(this))
{
    m_model->setIconProvider(m_icons.get());
    m_model->setReadOnly(true);
    // Files that do not match the type are hidden rather than shown greyed out.
    m_model->setNameFilterDisables(false);
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // The model can also report a folder that was left in the meantime; only the one now shown
        // counts as loaded.
        if (WithoutTrailingSeparator(path) == m_folder) m_loaded = true;
    });
    // The widgets must exist before the steps that fill them. The initial name comes after the
    // current folder because a name with a path of its own opens another folder.
    BuildLayout();
    SetFilterText(filterText);
    OpenFolder(QDir::currentPath());
    if (!initialName.isEmpty()) SetFileName(initialName);
    SetFlags(flags);
}

CZebFileDialog::~CZebFileDialog()
{
    // As a child of the dialog the model would otherwise be deleted by the base class, after the
    // member m_icons had already gone.
    delete m_model; // before its icon provider
}

void CZebFileDialog::BuildLayout()
{
    // The button's text serves as the title too, so its shortcut mark is taken out.
    setWindowTitle(Text(m_open ? kTextOpen : kTextSave).remove(QLatin1Char('&')));
    setSizeGripEnabled(true);

    auto* folderLabel = Numbered(new QLabel(Text(m_open ? kTextFolder : kTextSaveFolder), this), kControlFolderLabel);
    m_folderEdit = Numbered(new QLineEdit(this), kControlFolderEdit);
    folderLabel->setBuddy(m_folderEdit);
    m_folderEdit->installEventFilter(this);
    const auto toolButton = [this](int id, QStyle::StandardPixmap icon, int text) {
        auto* button = Numbered(new QToolButton(this), id);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(Text(text));
        button->setAutoRaise(true);
        return button;
    };
    m_up = toolButton(kControlFolderUp, QStyle::SP_FileDialogToParent, kTextUp);
    m_listStyle = toolButton(kControlListStyle, QStyle::SP_FileDialogListView, kTextList);
    m_iconsStyle = toolButton(kControlIconsStyle, QStyle::SP_FileDialogListView, kTextIcons);
    // Both buttons were given the style's list picture above; the drawn ones replace it so that
    // the two can be told apart.
    m_listStyle->setIcon(ViewStyleIcon(false, palette().color(QPalette::ButtonText)));
    m_iconsStyle->setIcon(ViewStyleIcon(true, palette().color(QPalette::ButtonText)));
    m_detailsStyle = toolButton(kControlDetailsStyle, QStyle::SP_FileDialogDetailedView, kTextDetails);
    for (QToolButton* button : {m_listStyle, m_iconsStyle, m_detailsStyle}) button->setCheckable(true);
    m_listStyle->setChecked(true);
    connect(m_up, &QToolButton::clicked, this, [this] {
        QDir folder(m_folder);
        if (folder.cdUp()) OpenFolder(folder.absolutePath());
    });
    connect(m_listStyle, &QToolButton::clicked, this, [this] { SetViewStyle(EViewStyle::List); });
    connect(m_iconsStyle, &QToolButton::clicked, this, [this] { SetViewStyle(EViewStyle::Icons); });
    connect(m_detailsStyle, &QToolButton::clicked, this, [this] { SetViewStyle(EViewStyle::Details); });

    m_places = Numbered(new QListWidget(this), kControlPlaces);
    m_places->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 11);
    FillPlaces();
    connect(m_places, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OpenFolder(item->data(kPathRole).toString()); });

    m_list = new QListView(this);
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setIconSize(QSize(16, 16));
    m_list->setSpacing(1);
    m_iconView = new QListView(this);
    m_iconView->setViewMode(QListView::IconMode);
    m_iconView->setMovement(QListView::Static);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setIconSize(QSize(48, 48));
    m_iconView->setGridSize(QSize(112, 84));
    m_iconView->setWordWrap(true);
    m_iconView->setUniformItemSizes(true);
    m_details = new QTreeView(this);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setSortingEnabled(true);
    m_details->sortByColumn(0, Qt::AscendingOrder);
    m_details->setAllColumnsShowFocus(true);
    m_views = Numbered(new QStackedWidget(this), kControlFileList);
    // One selection model for all views keeps the selected files when the user changes the view
    // style.
    m_selection = new QItemSelectionModel(m_model, this);
    for (QAbstractItemView* view : FileViews()) {
        // Setting the model gives a view a fresh selection model of its own, so the shared one has
        // to be set afterwards.
        view->setModel(m_model);
        view->setSelectionModel(m_selection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::activated, this, &CZebFileDialog::OnActivated);
        m_views->addWidget(view);
    }
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, &CZebFileDialog::OnSelectionChanged);
    m_details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_details->header()->setStretchLastSection(false);

    m_nameLabel = Numbered(new QLabel(Text(kTextName), this), kControlNameLabel);
    m_nameEdit = Numbered(new QLineEdit(this), kControlNameEdit);
    // A line edit stops at 32767 characters by default, which a long list of quoted names could
    // exceed.
    m_nameEdit->setMaxLength(std::numeric_limits<int>::max());
    m_nameLabel->setBuddy(m_nameEdit);
    // This signal comes only from the user's editing, not from setText, so names written by
    // OnSelectionChanged do not reset the flag.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this] { m_nameFromSelection = false; });
    m_typeLabel = Numbered(new QLabel(Text(kTextType), this), kControlTypeLabel);
    m_typeCombo = Numbered(new QComboBox(this), kControlTypeCombo);
    m_typeLabel->setBuddy(m_typeCombo);
    // The list is filtered before the derived class hears of the new type. SetFilterText and
    // SetFilterIndex block this signal and so call ApplyFilter themselves, without OnTypeChange.
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, [this] {
        ApplyFilter();
        OnTypeChange();
    });
    m_ok = Numbered(new QPushButton(Text(m_open ? kTextOpen : kTextSave), this), kControlFileOk);
    m_ok->setDefault(true);
    m_cancel = Numbered(new QPushButton(Text(kTextCancel), this), kControlFileCancel);
    connect(m_ok, &QPushButton::clicked, this, &CZebFileDialog::ClickOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(folderLabel);
    top->addWidget(m_folderEdit, 1);
    top->addWidget(m_up);
    top->addWidget(m_listStyle);
    top->addWidget(m_iconsStyle);
    top->addWidget(m_detailsStyle);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_places);
    middle->addWidget(m_views, 1);
    auto* bottom = m_bottom = new QGridLayout;
    bottom->addWidget(m_nameLabel, 0, 0);
    bottom->addWidget(m_nameEdit, 0, 1);
    bottom->addWidget(m_ok, 0, 2);
    bottom->addWidget(m_typeLabel, 1, 0);
    bottom->addWidget(m_typeCombo, 1, 1);
    bottom->addWidget(m_cancel, 1, 2);
    bottom->setColumnStretch(1, 1);
    m_panelLayout = new QVBoxLayout;
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    layout->addLayout(m_panelLayout);
    resize(720, 440);
}

void CZebFileDialog::FillPlaces()
{
    const QString home = QDir::homePath();
    const auto add = [this](const QString& path, int text, QStyle::StandardPixmap icon) {
        // Folders that do not exist are left out, and of two places with the same path only the
        // first is kept, so home wins over a later place that points to it.
        if (path.isEmpty() || !QFileInfo(path).isDir()) return;
        for (int i = 0; i < m_places->count(); ++i)
            if (m_places->item(i)->data(kPathRole).toString() == path) return;
        auto* item = new QListWidgetItem(style()->standardIcon(icon), Text(text), m_places);
        item->setData(kPathRole, path);
        item->setToolTip(path);
    };
    add(home, kTextHome, QStyle::SP_DirHomeIcon);
    add(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), kTextDesktop, QStyle::SP_DesktopIcon);
    add(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), kTextDocuments, QStyle::SP_DirIcon);
    add(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), kTextPictures, QStyle::SP_DirIcon);
    add(QStringLiteral("/"), kTextRoot, QStyle::SP_DriveHDIcon);
}

void CZebFileDialog::SetFlags(unsigned flags)
{
    m_flags = flags;
    const auto mode = (flags & kAllowMultiSelect) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    for (QAbstractItemView* view : FileViews()) view->setSelectionMode(mode);
}

void CZebFileDialog::SetFilterText(const QString& filterText)
{
    // Without the blocker, clearing and filling the box would report type changes while the box
    // and m_filterPatterns are out of step. Row n of the box must stay entry n of the patterns.
    const QSignalBlocker block(m_typeCombo);
    m_typeCombo->clear();
    m_filterPatterns.clear();
    for (const SFileFilter& filter : ParseFileFilters(filterText)) {
        m_typeCombo->addItem(filter.name);
        m_filterPatterns.push_back(filter.patterns);
    }
    ApplyFilter();
}

void CZebFileDialog::SetFilterIndex(int index)
{
    // The index counts from 1: 3 chooses row 2. Zero, negative and too large values fall back to
    // the first row.
    const int row = index >= 1 && index <= m_typeCombo->count() ? index - 1 : 0;
    if (m_typeCombo->currentIndex() == row) return;
    const QSignalBlocker block(m_typeCombo);
    m_typeCombo->setCurrentIndex(row);
    ApplyFilter();
}

int CZebFileDialog::GetFilterIndex() const
{
    // An empty box has row -1 and gives 0, which is no valid index.
    return m_typeCombo->currentIndex() + 1;
}

QString CZebFileDialog::GetFilterName() const
{
    return m_typeCombo->currentText();
}

void CZebFileDialog::ApplyFilter()
{
    const int row = m_typeCombo->currentIndex();
    if (row < 0 || size_t(row) >= m_filterPatterns.size()) {
        m_model->setNameFilters({});
        return;
    }
    // A filter without patterns matches no file (folders stay).
    const QStringList& patterns = m_filterPatterns[size_t(row)];
    // An empty list would make the model show every file, so a pattern made of one control
    // character stands in, which ordinary names do not match.
    m_model->setNameFilters(patterns.isEmpty() ? QStringList{QStringLiteral("\x01")} : patterns);
}

void CZebFileDialog::SetFileName(const QString& name)
{
    const QFileInfo info(name);
    // With a slash and an existing folder, /tmp/a.png opens /tmp and leaves a.png in the field.
    // Otherwise the whole text goes into the field and the folder stays.
    if (name.contains(QLatin1Char('/')) && info.dir().exists()) {
        OpenFolder(info.absolutePath());
        SetFileNameText(info.fileName());
    } else {
        SetFileNameText(name);
    }
}

void CZebFileDialog::SetInitialFolder(const QString& folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) OpenFolder(QFileInfo(folder).absoluteFilePath());
}

// Moves all views to the folder. A path that is empty or no folder is ignored and leaves the
// dialog as it was.
void CZebFileDialog::OpenFolder(const QString& folder)
{
    const QString path = WithoutTrailingSeparator(QDir::cleanPath(folder));
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    m_loaded = false;
    // Both members are set before the model starts to read, because the directoryLoaded handler
    // compares the reported path with m_folder.
    m_folder = path;
    const QModelIndex root = m_model->setRootPath(path);
    for (QAbstractItemView* view : FileViews()) view->setRootIndex(root);
    m_selection->clear();
    m_folderEdit->setText(QDir::toNativeSeparators(path));
    m_up->setEnabled(path != QStringLiteral("/"));
    // A typed name survives the change of folder, while one taken from the old folder's rows is
    // dropped along with its flag.
    if (m_nameFromSelection) SetFileNameText(QString());
    OnFolderChange();
}

QString CZebFileDialog::GetFileNameText() const
{
    return m_nameEdit->text();
}

void CZebFileDialog::SetFileNameText(const QString& text)
{
    m_nameEdit->setText(text);
    // From here on ClickOk reads the text and no longer the selected rows, even if the text equals
    // a selected name.
    m_nameFromSelection = false;
}

void CZebFileDialog::HideControl(int id)
{
    if (QWidget* control = FindControl(this, id)) {
        control->hide();
        // Disabling matters beyond the look: ClickOk treats the text of a disabled name field as
        // empty.
        control->setEnabled(false);
    }
}

void CZebFileDialog::SetViewStyle(EViewStyle style)
{
    // The checks are set before the early return because a click on the button already checked
    // unchecks it; this puts the mark back.
    m_listStyle->setChecked(style == EViewStyle::List);
    m_iconsStyle->setChecked(style == EViewStyle::Icons);
    m_detailsStyle->setChecked(style == EViewStyle::Details);
    if (style == m_style) return;
    m_style = style;
    QAbstractItemView* view = GetFileView();
    m_views->setCurrentWidget(view);
    if (m_selection->currentIndex().isValid()) view->scrollTo(m_selection->currentIndex());
    // The change is reported from OnIdle rather than here, so several quick changes lead to one
    // report.
    RequestIdle();
}

QAbstractItemView* CZebFileDialog::GetFileView() const
{
    switch (m_style) {
    case EViewStyle::Icons: return m_iconView;
    case EViewStyle::Details: return m_details;
    case EViewStyle::List: break;
    }
    return m_list;
}

std::array<QAbstractItemView*, 3> CZebFileDialog::FileViews() const
{
    return {m_list, m_iconView, m_details};
}

QStringList CZebFileDialog::GetSelectedPaths() const
{
    // One entry per selected row, whichever of its columns the view selected.
    std::vector<int> rows;
    QModelIndex parent;
    for (const QModelIndex& index : m_selection->selectedIndexes()) {
        // Only rows directly in the folder shown count, so an index from another folder cannot mix
        // in.
        if (index.parent() != GetFileView()->rootIndex()) continue;
        rows.push_back(index.row());
        parent = index.parent();
    }
    // Selecting whole rows yields an index for each column, so rows 5 and 2 come in several times;
    // sorting and removing repeats leaves 2, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList paths;
    for (int row : rows) paths << m_model->filePath(m_model->index(row, 0, parent));
    return paths;
}

bool CZebFileDialog::IsFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

void CZebFileDialog::SelectInView(const QStringList& names)
{
    QAbstractItemView* view = GetFileView();
    QItemSelection selection;
    for (const QString& name : names) {
        const QModelIndex index = m_model->index(QDir(m_folder).filePath(name));
        // Names the model does not know give an invalid index and are skipped.
        if (index.isValid()) selection.select(index, index);
    }
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves only the current item; the selection made above stays whole.
    if (!selection.isEmpty()) m_selection->setCurrentIndex(selection.indexes().front(), QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty()) view->scrollTo(selection.indexes().front());
}

void CZebFileDialog::OnSelectionChanged()
{
    QStringList names;
    // Selected folders never reach the name field; they are opened, not returned.
    for (const QString& path : GetSelectedPaths())
        if (!IsFolder(path)) names << QFileInfo(path).fileName();
    if (!names.isEmpty()) {
        if (names.size() == 1) {
            m_nameEdit->setText(names.front());
        } else {
            // Several names are written as "a.png" "b.png", the form TypedPaths can split again
            // once the user edits the text.
            for (QString& name : names) name = QLatin1Char('"') + name + QLatin1Char('"');
            m_nameEdit->setText(names.join(QLatin1Char(' ')));
        }
        m_nameFromSelection = true;
    } else if (m_nameFromSelection) {
        // When only folders or nothing is selected, a mirrored name is cleared but a typed one
        // stays.
        m_nameEdit->clear();
    }
    OnFileNameChange();
}

void CZebFileDialog::OnActivated(const QModelIndex& index)
{
    if (!index.isValid()) return;
    const QString path = m_model->filePath(index);
    if (IsFolder(path)) {
        OpenFolder(path);
        return;
    }
    // A double click on a file confirms the dialog just as the button does, with the same checks.
    ClickOk();
}

QStringList CZebFileDialog::TypedPaths(const QString& text) const
{
    QStringList names;
    if (text.contains(QLatin1Char('"'))) {
        const QStringList parts = text.split(QLatin1Char('"'));
        // Splitting at the quotes puts quoted text at the odd places: "a.png" "b c.png" gives an
        // empty part, a.png, a space, b c.png and an empty part. Text outside the quotes is
        // ignored.
        for (qsizetype i = 1; i < parts.size(); i += 2)
            if (!parts[i].isEmpty()) names << parts[i];
    } else if (!text.trimmed().isEmpty()) {
        // Without quotes the whole text is one name, so spaces inside it need no quoting.
        names << text.trimmed();
    }
    QStringList paths;
    // A relative name is taken from the folder shown, an absolute one is kept, and parts such as
    // .. are resolved: ../a.png in /home/x becomes /home/a.png.
    for (const QString& name : names) paths << QDir::cleanPath(QDir(m_folder).absoluteFilePath(name));
    return paths;
}

// Gathers the paths, then opens a folder or confirms files. Every early return leaves the dialog
// open and m_paths unchanged.
void CZebFileDialog::ClickOk()
{
    QStringList paths;
    if (m_nameFromSelection) {
        for (const QString& path : GetSelectedPaths())
            if (!IsFolder(path)) paths << path;
    } else {
        paths = TypedPaths(m_nameEdit->isEnabled() ? m_nameEdit->text() : QString()); // hidden: never typed
    }
    if (paths.isEmpty()) {
        // Nothing named: a folder selected in the view opens.
        const QStringList selected = GetSelectedPaths();
        if (selected.size() == 1 && IsFolder(selected.front())) OpenFolder(selected.front());
        return;
    }
    // A single folder named in the field is entered instead of returned, and the field is emptied
    // for the name to come.
    if (paths.size() == 1 && IsFolder(paths.front())) {
        OpenFolder(paths.front());
        SetFileNameText(QString());
        return;
    }
    // Typed quotes can name several files even where one is allowed; the first is kept.
    if (!(m_flags & kAllowMultiSelect) && paths.size() > 1) paths = paths.mid(0, 1);
    if (!m_open) {
        QString& path = paths.front();
        if (FileExtension(QFileInfo(path).fileName()).isEmpty()) {
            // The type's own extension when it names one, else the default one.
            QString ext = m_defaultExtension;
            const int row = m_typeCombo->currentIndex();
            // Only a type with exactly one pattern names an extension: with *.png, photo becomes
            // photo.png. With two patterns the default extension is used, and a pattern such as
            // *.* is refused because a star follows the dot.
            if (row >= 0 && size_t(row) < m_filterPatterns.size() && m_filterPatterns[size_t(row)].size() == 1) {
                const QString pattern = m_filterPatterns[size_t(row)].front();
                if (pattern.startsWith(QStringLiteral("*.")) && !pattern.mid(2).contains(QLatin1Char('*')))
                    ext = pattern.mid(2);
            }
            if (!ext.isEmpty()) path += QLatin1Char('.') + ext;
        }
        // Asked after the extension is added, so the question is about the file that would really
        // be replaced. Any answer but Yes returns to the dialog.
        if ((m_flags & kOverwritePrompt) && QFileInfo::exists(path) && !ConfirmReplace(path)) return;
    }
    // Stored before OnFileNameOK so that an override can look at the paths; when it returns false
    // the dialog stays open.
    m_paths = paths;
    if (OnFileNameOK()) accept();
}

bool CZebFileDialog::ConfirmReplace(const QString& path)
{
    std::string text;
    Vantor::FormatMessageText(text, kMessageReplaceFile, QDir::toNativeSeparators(path).toStdString());
    SMessageBox box;
    box.text = QString::fromStdString(text);
    box.caption = windowTitle();
    box.icon = EBoxIcon::Warning;
    box.buttons = EBoxButtons::YesNo;
    return GetUserInterface().MessageBox(box) == kAnswerYes;
}

void CZebFileDialog::PutButtonsInOneRow()
{
    // Taking a button out of the layout neither deletes nor hides it; it stays a child of the
    // dialog and can be placed again.
    m_bottom->removeWidget(m_ok);
    m_bottom->removeWidget(m_cancel);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    // Row 2 lies below the name and type rows, and the new row spans all three columns.
    m_bottom->addLayout(row, 2, 0, 1, 3);
}

void CZebFileDialog::SetPanel(QWidget* panel)
{
    m_panelLayout->addWidget(panel);
}

void CZebFileDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame is known only once the window is shown, so a window that hangs over the usable
    // screen area is moved back here.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QPoint shift = OverhangShift(frameGeometry(), screen->availableGeometry());
        if (!shift.isNull()) move(pos() + shift);
    }
    // OnDialogReady runs once in the dialog's life even if it is shown again, and from a zero
    // timer, so after this event has been handled.
    if (!m_readyPosted) {
        m_readyPosted = true;
        QTimer::singleShot(0, this, [this] { OnDialogReady(); });
    }
}

void CZebFileDialog::RequestIdle()
{
    if (m_idlePosted) return;
    m_idlePosted = true;
    // The dialog is the timer's context, so a pending call is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { OnIdle(); });
}

void CZebFileDialog::OnIdle()
{
    // Cleared first, so that a style change made inside OnViewStyleChanged can post the next call.
    m_idlePosted = false;
    // A change that was undone before this ran, such as List to Icons and back, is not reported.
    if (m_style == m_reportedStyle) return;
    m_reportedStyle = m_style;
    OnViewStyleChanged();
}

bool CZebFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter stays with these controls: it never reaches the dialog's default button.
            if (watched == m_folderEdit) {
                OpenFolder(QDir(m_folder).absoluteFilePath(QDir::fromNativeSeparators(m_folderEdit->text())));
                // After a path that could not be opened, this puts the current folder back into
                // the field.
                m_folderEdit->setText(QDir::toNativeSeparators(m_folder));
                return true;
            }
            if (watched == m_list || watched == m_iconView || watched == m_details) {
                const QStringList selected = GetSelectedPaths();
                if (selected.size() == 1 && IsFolder(selected.front()))
                    OpenFolder(selected.front());
                else if (!selected.isEmpty())
                    ClickOk();
                // The key is swallowed even when nothing is selected; if the view got it as well,
                // it could activate the item a second time.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CZebFileDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && m_helpId != 0) {
        ShowDialogHelp(m_helpId);
        return;
    }
    // Backspace goes to the parent folder, except in the two text fields, where it has to delete.
    if (event->key() == Qt::Key_Backspace && !m_nameEdit->hasFocus() && !m_folderEdit->hasFocus()) {
        // Going through the button respects its state: at the root it is disabled and the click
        // does nothing.
        m_up->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
