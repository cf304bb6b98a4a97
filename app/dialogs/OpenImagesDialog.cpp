/*
 * Lets the user edit a copy of the project's image list next to a file view, and hands the result
 * back without changing the project. The vector m_entries is the truth and the table only displays
 * it: each command changes the vector, sets m_sortState and calls FillImageList, which has the
 * project number the entries and rebuilds the table. UpdateButtons follows separately because the
 * table's signals are blocked during the rebuild. Existing images taken out wait in m_removed,
 * from which the removed serials are reported. RunOpenImagesDialog reads the results once the
 * dialog is accepted.
 */
#include "app/dialogs/OpenImagesDialog.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/UpDownCtrl.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Items of the panel's texts.
enum EText {
    kTextCaption = 0, kTextAdd = 1, kTextRemove = 2, kTextUp = 3, kTextDown = 4, kTextRows = 5, kTextColumns = 6,
    kTextOpenAdded = 7, kTextOk = 8, kTextCancel = 9, kTextHelp = 10, kTextImages = 11,
};

constexpr int kControlRowsLabel = 1236;
constexpr int kControlColumnsLabel = 1237;
constexpr int kControlImagesLabel = 1229;
// These limits serve both the spin buttons and the check in ValidateControl, so the two agree.
constexpr int kMinimumRows = 1;
constexpr int kMaximumRows = 100;

// The last state of the check 1251 within this run of the program.
bool g_openAddedImages = true;

QString Text(int item)
{
    return DialogText(kOpenImagesTemplate, item);
}

// A signed integer of the text; 0 when empty or not a number.
int ReadInteger(const QLineEdit* edit)
{
    // Trailing letters or a number beyond the int range make toInt fail too, so "12a" reads as 0,
    // just like an empty field.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The table shows this text and SortByFileName compares it, so the sorted order matches what the
// user sees.
QString FileNameOf(const Vantor::CImageListEntry& entry)
{
    return QString::fromStdString(std::string(entry.filePath.GetFileName()));
}

} // namespace

// The order matters: the entries are fetched and the panel is built before anything fills the list
// or sets button states, and the rows field gets its number before FillImageList reads it.
COpenImagesDialog::COpenImagesDialog(Vantor::CProject& project, const QString& defaultExtension, unsigned flags,
                                     const QString& filterText, QWidget* parent)
    : CZebFileDialog(true, defaultExtension, QString(), flags, filterText, parent), m_project(&project),
      m_openAdded(g_openAddedImages)
{
    setWindowTitle(Text(kTextCaption));
    SetHelpId(kOpenImagesTemplate);
    m_project->GetImageList(m_entries);
    SetPanel(BuildPanel());
    // Only the rows field is registered for validation; the columns field is read-only and
    // computed by FillImageList.
    const std::array<int, 1> validated{kControlRows};
    SetValidatedControls(validated);

    // The files are chosen in the view only; the panel's own buttons end the dialog.
    for (int id : {kControlNameLabel, kControlNameEdit, kControlFileOk, kControlFileCancel}) HideControl(id);
    // BuildPanel made the panel's OK the default button, so the base dialog's OK gives up that
    // role.
    OkButton()->setDefault(false);
    m_openCheck->setChecked(m_openAdded);
    if (m_project->GetPanoramaSubtype() == Vantor::kSubtypeSeveralRows) {
        m_columnsEdit->setText(QStringLiteral("0"));
        m_rowsEdit->setText(QString::number(m_project->GetRowCount()));
    } else {
        // Without several rows the grid fields are hidden, and the rows field is still empty when
        // the first FillImageList reads it as 0.
        for (int id : {kControlRows, kControlColumns, kControlRowsSpin, kControlRowsLabel, kControlColumnsLabel})
            HideControl(id);
    }
    FillImageList(0, 0);
    UpdateButtons();
    InitDialog();
    resize(760, 660);
}

COpenImagesDialog::~COpenImagesDialog() = default;

// Creates the controls with the panel as parent, so they are destroyed with it, and connects them
// to the commands. It sets no contents; the constructor fills the fields afterwards.
QWidget* COpenImagesDialog::BuildPanel()
{
    auto* panel = new QWidget(this);
    auto* imagesLabel = Numbered(new QLabel(Text(kTextImages), panel), kControlImagesLabel);
    m_list = Numbered(new QTableWidget(0, 2, panel), kControlImageList);
    imagesLabel->setBuddy(m_list);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->setHorizontalHeaderLabels({LoadResourceString(kMessageNumberColumn), LoadResourceString(kMessageFileNameColumn)});
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_list->setColumnWidth(0, 120);
    m_list->setMinimumHeight(150);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &COpenImagesDialog::UpdateButtons);
    // A click on the number column does nothing; only the file name column sorts.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 1) SortByFileName();
    });

    const auto button = [panel](int id, int text) { return Numbered(new QPushButton(Text(text), panel), id); };
    m_add = button(kControlAddImages, kTextAdd);
    m_remove = button(kControlRemoveImages, kTextRemove);
    m_up = button(kControlMoveUp, kTextUp);
    m_down = button(kControlMoveDown, kTextDown);
    // In a QDialog a focused auto-default button answers Enter; switching that off leaves Enter to
    // the default button.
    for (QPushButton* each : {m_add, m_remove, m_up, m_down}) each->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &COpenImagesDialog::AddSelectedFiles);
    connect(m_remove, &QPushButton::clicked, this, &COpenImagesDialog::RemoveSelectedImages);
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelectedImages(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelectedImages(1); });

    auto* rowsLabel = Numbered(new QLabel(Text(kTextRows), panel), kControlRowsLabel);
    m_rowsEdit = Numbered(new QLineEdit(panel), kControlRows);
    rowsLabel->setBuddy(m_rowsEdit);
    auto* spin = Numbered(new CUpDownCtrl(panel), kControlRowsSpin);
    spin->SetBuddy(m_rowsEdit);
    spin->SetRange(kMinimumRows, kMaximumRows);
    auto* columnsLabel = Numbered(new QLabel(Text(kTextColumns), panel), kControlColumnsLabel);
    m_columnsEdit = Numbered(new QLineEdit(panel), kControlColumns);
    m_columnsEdit->setReadOnly(true);
    for (QLineEdit* edit : {m_rowsEdit, m_columnsEdit}) edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    // A typed row count lays the grid out again; the selection stays.
    const auto relayout = [this] {
        // The selected rows are read before FillImageList, which clears the selection.
        const std::vector<int> rows = SelectedRows();
        m_sortState = 0;
        // The range is half-open: rows 2 to 4 pass 2 and 5, while no selection passes 0 and 0, an
        // empty range.
        FillImageList(rows.empty() ? 0 : rows.front(), rows.empty() ? 0 : rows.back() + 1);
    };
    // textEdited fires for typing but not for setText, so a count that FillImageList writes into
    // the field does not start another layout.
    connect(m_rowsEdit, &QLineEdit::textEdited, this, relayout);
    connect(spin->UpButton(), &QAbstractButton::clicked, this, relayout);
    connect(spin->DownButton(), &QAbstractButton::clicked, this, relayout);

    m_openCheck = Numbered(new QCheckBox(Text(kTextOpenAdded), panel), kControlOpenAdded);
    connect(m_openCheck, &QCheckBox::toggled, this, [this](bool on) { m_openAdded = on; });
    auto* ok = button(kControlImagesOk, kTextOk);
    auto* cancel = button(kControlImagesCancel, kTextCancel);
    auto* help = button(kControlImagesHelp, kTextHelp);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &COpenImagesDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowDialogHelp(kOpenImagesTemplate); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* each : {m_add, m_remove, m_up, m_down}) buttons->addWidget(each);
    buttons->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(rowsLabel);
    bottom->addWidget(m_rowsEdit);
    bottom->addWidget(spin);
    bottom->addSpacing(12);
    bottom->addWidget(columnsLabel);
    bottom->addWidget(m_columnsEdit);
    bottom->addSpacing(12);
    bottom->addWidget(m_openCheck);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(imagesLabel, 0, 0);
    layout->addWidget(m_list, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addLayout(bottom, 2, 0, 1, 2);
    return panel;
}

// Each serial here belongs to an existing image: RemoveSelectedImages leaves new entries out of
// m_removed, and AddSelectedFiles takes an entry out again when its file comes back.
std::vector<Vantor::CSerialNumber> COpenImagesDialog::GetImageKeys() const
{
    std::vector<Vantor::CSerialNumber> serials;
    for (const Vantor::CImageListEntry& entry : m_removed) serials.push_back(entry.serial);
    return serials;
}

// The two grid fields must hold a number from 1 to 100; a control with another id passes.
bool COpenImagesDialog::ValidateControl(int id, QWidget* control, QString* message)
{
    if (id == kControlRows || id == kControlColumns)
        return CheckIntRange(control, nullptr, kMinimumRows, kMaximumRows, message);
    return true;
}

void COpenImagesDialog::done(int result)
{
    // QDialog's accept and reject both end in done, so the check is remembered after a cancel as
    // well.
    g_openAddedImages = m_openAdded;
    CZebFileDialog::done(result);
}

bool COpenImagesDialog::OnDialogReady()
{
    // The add button depends on the files selected in the view, so the states set in the
    // constructor are worked out again here.
    UpdateButtons();
    return true;
}

bool COpenImagesDialog::OnFileNameOK()
{
    // The dialog's own OK (Enter in the view) adds the files and keeps the dialog open.
    AddSelectedFiles();
    return false;
}

void COpenImagesDialog::OnOk()
{
    // The count is taken before the check; if validation fails the dialog stays open, and the next
    // OK reads the field again.
    m_rows = ReadInteger(m_rowsEdit);
    if (ValidateAll()) accept();
}

std::vector<int> COpenImagesDialog::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) rows.push_back(index.row());
    // The selection model gives no promise of row order. The callers take front and back as the
    // lowest and highest row, and removal walks the list backwards, so the rows must be ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Lays the entries out for the row count in the field, rebuilds the table from them and selects
// the rows from "from" up to but not including "to". Callers change m_entries and m_sortState
// first and call UpdateButtons afterwards.
void COpenImagesDialog::FillImageList(int from, int to)
{
    m_list->setUpdatesEnabled(false);
    const int read = ReadInteger(m_rowsEdit);
    m_rows = read;
    // Far beyond the valid range the grid is laid out as for the largest sensible count.
    int32_t rows = std::clamp(read, 0, 100000);
    int32_t columns = 0;
    // The entries are renumbered in place and rows and columns come back through the references,
    // so this must run before the number column is filled.
    m_project->SplitImagesIntoGrid(m_entries, rows, columns);
    // Only a field reading 0 is overwritten, so a typed count is left alone. A typed -5 is laid
    // out as 0 but stays in the field for the validation on OK.
    if (read == 0) m_rowsEdit->setText(QString::number(rows));
    if (m_columnsEdit->text() != QString::number(columns)) m_columnsEdit->setText(QString::number(columns));

    // Holds back itemSelectionChanged until the function returns; otherwise UpdateButtons would
    // run while the rows are half rebuilt.
    const QSignalBlocker block(m_list);
    m_list->clearSelection();
    m_list->setRowCount(int(m_entries.size()));
    for (int i = 0; i < int(m_entries.size()); ++i) {
        auto* number = new QTableWidgetItem(QString::fromUtf8(m_entries[size_t(i)].imageNumber.GetText(0)));
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table owns its items and deletes the one that setItem replaces.
        m_list->setItem(i, 0, number);
        m_list->setItem(i, 1, new QTableWidgetItem(FileNameOf(m_entries[size_t(i)])));
    }
    QItemSelection selection;
    // The range is cut to the existing rows: 3 to 6 with five entries selects rows 3 and 4.
    for (int i = std::max(from, 0); i < std::min(to, int(m_entries.size())); ++i)
        selection.select(m_list->model()->index(i, 0), m_list->model()->index(i, 1));
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (to > from && from < int(m_entries.size())) {
        // The end of the range is scrolled into view first and its start second, so a range taller
        // than the list finishes with its first row visible.
        m_list->scrollToItem(m_list->item(std::min(to, int(m_entries.size())) - 1, 0));
        m_list->scrollToItem(m_list->item(from, 0));
    }
    // The table's own sorting stays unused; the arrow merely displays the order SortByFileName
    // gave to m_entries.
    m_list->horizontalHeader()->setSortIndicatorShown(m_sortState != 0);
    if (m_sortState != 0)
        m_list->horizontalHeader()->setSortIndicator(1, m_sortState == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_list->setUpdatesEnabled(true);
}

void COpenImagesDialog::UpdateButtons()
{
    const std::vector<int> rows = SelectedRows();
    const int count = int(m_entries.size());
    // The rows are ascending and distinct, so there is no gap when the span equals the count less
    // one: 2, 3, 4 gives 4 - 2 = 3 - 1, but 2, 4 gives 2, not 1.
    const bool contiguous = !rows.empty() && rows.back() - rows.front() == int(rows.size()) - 1;
    m_remove->setEnabled(!rows.empty());
    m_up->setEnabled(contiguous && rows.front() != 0);
    m_down->setEnabled(contiguous && rows.back() != count - 1);
    bool file = false;
    // One file among the selected paths is enough, since AddSelectedFiles skips the folders.
    for (const QString& path : GetSelectedPaths()) file = file || !IsFolder(path);
    m_add->setEnabled(count < m_project->GetMaximumImageCount() && file);
}

void COpenImagesDialog::AddSelectedFiles()
{
    const QStringList selected = GetSelectedPaths();
    if (selected.isEmpty()) return;
    // The added entries go to the end, so the old count is the first row to select afterwards.
    const int oldCount = int(m_entries.size());
    const bool grid = m_project->GetPanoramaSubtype() == Vantor::kSubtypeSeveralRows;
    for (const QString& path : selected) {
        if (IsFolder(path)) continue;
        // The limit is tested before each file: with room for two more images, four selected files
        // add the first two.
        if (int(m_entries.size()) >= m_project->GetMaximumImageCount()) break;
        const std::string file = path.toStdString();
        // Only the removed entries are searched; a file already in the list is appended as a
        // further entry.
        const auto removed = std::find_if(m_removed.begin(), m_removed.end(), [&file](const Vantor::CImageListEntry& entry) {
            return entry.filePath.GetFullPath() == file;
        });
        if (removed != m_removed.end()) {
            // The same image comes back: its serial keeps its flags and windows.
            m_entries.push_back(*removed);
            // The entry is copied before the erase, which invalidates the iterator. Leaving
            // m_removed also keeps its serial out of GetImageKeys.
            m_removed.erase(removed);
        } else {
            // The zeros are placeholders until FillImageList has the project number the entries;
            // only the kind is decided here.
            const Vantor::CImageNumber number(grid ? Vantor::EImageNumberKind::RowColumn : Vantor::EImageNumberKind::Number, 0, 0);
            m_entries.emplace_back(file, number, Vantor::kNoImageSerial);
        }
    }
    m_sortState = 0;
    FillImageList(oldCount, int(m_entries.size()));
    UpdateButtons();
}

void COpenImagesDialog::RemoveSelectedImages()
{
    const std::vector<int> rows = SelectedRows();
    // Going from the highest row down keeps the remaining indexes valid: with rows 1 and 3,
    // erasing 3 first leaves 1 where it was.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const Vantor::CImageListEntry& entry = m_entries[size_t(*row)];
        // The entry is a reference into m_entries, so it is copied before the erase. A new image
        // has no serial to report and is simply dropped.
        if (entry.serial != Vantor::kNoImageSerial) m_removed.push_back(entry);
        m_entries.erase(m_entries.begin() + *row);
    }
    m_sortState = 0;
    FillImageList(0, 0);
    UpdateButtons();
}

// Moves one unbroken block of rows by a single place; a selection with gaps, or a block already at
// the edge, is left as it is.
void COpenImagesDialog::MoveSelectedImages(int step)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || rows.back() - rows.front() != int(rows.size()) - 1) return;
    const int first = rows.front();
    const int last = rows.back();
    if (first + step < 0 || last + step >= int(m_entries.size())) return;
    // The neighbour jumps over the block. With A B C D and B, C selected, up rotates A behind them
    // to give B C A D, and down rotates D before them to give A D B C.
    if (step < 0)
        std::rotate(m_entries.begin() + first - 1, m_entries.begin() + first, m_entries.begin() + last + 1);
    else
        std::rotate(m_entries.begin() + first, m_entries.begin() + last + 1, m_entries.begin() + last + 2);
    m_sortState = 0;
    // The selection moves with the block, so repeated clicks carry the same images on.
    FillImageList(first + step, last + step + 1);
    UpdateButtons();
}

void COpenImagesDialog::SortByFileName()
{
    // The first click sorts ascending and further clicks alternate; every other command sets the
    // state to 0, so the next click starts with ascending again.
    m_sortState = m_sortState == 1 ? 2 : 1;
    const bool descending = m_sortState == 2;
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [descending](const Vantor::CImageListEntry& a, const Vantor::CImageListEntry& b) {
                         // Descending swaps the operands rather than negating the result, so equal
                         // entries still compare false both ways, as stable_sort requires, and
                         // keep their order.
                         const Vantor::CImageListEntry& x = descending ? b : a;
                         const Vantor::CImageListEntry& y = descending ? a : b;
                         const int byName = FileNameOf(x).compare(FileNameOf(y), Qt::CaseInsensitive);
                         if (byName != 0) return byName < 0;
                         // Equal file names are ordered by folder, in the same direction as the
                         // names.
                         return QString::fromStdString(x.filePath.GetFolder())
                                    .compare(QString::fromStdString(y.filePath.GetFolder()), Qt::CaseInsensitive) < 0;
                     });
    FillImageList(0, 0);
    UpdateButtons();
}

bool RunOpenImagesDialog(Vantor::CProject& project, const SOpenImagesRequest& request, SOpenImagesChoice& choice)
{
    COpenImagesDialog dialog(project, QString(), CZebFileDialog::kAllowMultiSelect,
                             QString::fromStdString(request.filterText), GetUserInterface().GetMainWindow());
    dialog.SetFilterIndex(request.filterIndex);
    dialog.SetInitialFolder(QString::fromStdString(request.folder));
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return false;
    // The getter returns a reference into the dialog, so the entries are copied while the dialog
    // still exists.
    choice.entries = dialog.GetImageEntries();
    choice.removedSerials = dialog.GetImageKeys();
    // This is the number OnOk read just before the validation passed.
    choice.rows = dialog.GetOptionValue();
    choice.openAddedImages = dialog.GetOptionFlag();
    choice.filterIndex = dialog.GetFilterIndex();
    return true;
}
