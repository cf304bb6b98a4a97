/*
 * Lets the user pick, create, edit and delete the stock lens of a panorama project, override its
 * tilt and roll, and set the main row. A selection in the list goes through OnLensChosen into the
 * project and fills the description; edits to the lens or its angles are followed by
 * SaveActiveStockLens. UpdateLensControls decides from the effective flag mode, the lens count and
 * the row count what is shown and enabled, so it runs after changes that affect these. The main
 * row is typed as letters, read by ParseMainRow and stored, clamped, by SetMainRow.
 */
#include "app/pages/PropPanoramaLens.h"

#include "app/pages/PageDialogs.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/PropPanorama.h"
#include "app/pages/StockLensList.h"
#include "app/services/ShowError.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgHint.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Text items of this page's template, 1 to 10, in the order of the language resources; inserting a
// name shifts the texts of all later ones.
enum EItem {
    kItemLensList = 1,
    kItemNewLens,
    kItemEditLens,
    kItemDeleteLens,
    kItemTiltRollGroup,
    kItemTiltRollOverride,
    kItemTilt,
    kItemRoll,
    kItemFindCameraPosition,
    kItemMainRow,
};

constexpr SHintEntry kHints[] = {
    {kHintDefault, 0, 10366},
    {kHintListBox, kControlLensList, 10306},
    {kHintButton, kControlNewLens, 10372},
    {kHintButton, kControlEditLens, 10373},
    {kHintButton, kControlDeleteLens, 10374},
    {kHintButton, kControlTiltRollOverride, 10375},
    {kHintEdit, kControlLensTilt, 10307},
    {kHintEdit, kControlLensRoll, 10308},
    {kHintEdit, kControlMainRow, 10309},
    {kHintButton, kControlFindCameraPosition, 10376},
    {kHintEdit, kControlLensDescription, 10306},
};
// Not in the table: a control id of its own keeps it in place when the panel is asked to hide.
constexpr SHintEntry kLensEstimatedHint = {kHintDefault, 1, kHintLensEstimated};

// The main row is checked by this class's ValidateControl, the two angles by the base.
constexpr int kValidated[] = {kControlLensTilt, kControlLensRoll, kControlMainRow};

// Hidden while the stitch estimates the lens.
constexpr int kLensControls[] = {kControlNewLens,    kControlLensList,         kControlLensDescription,
                                 kControlLensListLabel, kControlEditLens,      kControlDeleteLens,
                                 kControlTiltRollOverride, kControlTiltRollGroup, kControlTiltLabel,
                                 kControlLensTiltUpDown, kControlLensTilt,     kControlFindCameraPosition,
                                 kControlRollLabel,       kControlLensRollUpDown,   kControlLensRoll,
                                 kControlMainRowUpDown, kControlMainRow,       kControlMainRowLabel};

// Also part of kLensControls, but listed apart because these three depend on the number of rows as
// well.
constexpr int kMainRowControls[] = {kControlMainRow, kControlMainRowUpDown, kControlMainRowLabel};

constexpr int kMainRowTextLength = 2;
constexpr int kAngleTextLength = 6;
// Bounds the text handed to ParseMainRow, whatever the edit's own limit is.
constexpr int kParsedMainRowLength = 64;

// The letters of a row ("A", "B" .. "AA").
QString RowLetters(uint32_t row)
{
    // Formats the row with column index 0 and drops the column again: row 0 gives "A1" and then
    // "A", row 26 gives "AA1" and then "AA". The single chop relies on that one-digit column.
    std::array<char, Vantor::CImageNumber::kTextSize> text{};
    Vantor::CImageNumber(Vantor::EImageNumberKind::RowColumn, row, 0).Format(text);
    QString letters = QString::fromLatin1(text.data());
    letters.chop(1); // the column "1"
    return letters;
}

// Restricted to ASCII on purpose: QChar::isLetter would also accept accented and non-Latin
// letters, which do not name a row.
bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

// The values and the list selection are set before the page's own signals are connected, so
// opening the page does not run the handlers that save the lens or mark the document.
CPropPanoramaLens::CPropPanoramaLens(Vantor::CProject& project, CMainFrame* frame)
    : CPropPM(project, frame, kTemplatePanoramaLens)
{
    GetHint().SetEntries(kHints);
    SetValidatedControls(kValidated);

    auto* layout = new QVBoxLayout(this);
    auto* listLabel = new QLabel(Text(kItemLensList), this);
    SetControlId(listLabel, kControlLensListLabel);
    layout->addWidget(listLabel);
    auto* lensRow = new QHBoxLayout;
    m_list = new QListWidget(this);
    SetControlId(m_list, kControlLensList);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    listLabel->setBuddy(m_list);
    lensRow->addWidget(m_list, 1);
    auto* lensButtons = new QVBoxLayout;
    for (auto [id, item] : {std::pair{kControlNewLens, kItemNewLens}, std::pair{kControlEditLens, kItemEditLens},
                            std::pair{kControlDeleteLens, kItemDeleteLens}})
        lensButtons->addWidget(CreateButton(id, item));
    lensButtons->addStretch(1);
    lensRow->addLayout(lensButtons);
    layout->addLayout(lensRow, 1);
    m_description = new QLineEdit(this);
    SetControlId(m_description, kControlLensDescription);
    // The text is display only; it changes through ShowDescription or is cleared when no lens is
    // left. OpenLensDialog reads it back when a lens is edited.
    m_description->setReadOnly(true);
    layout->addWidget(m_description);

    auto* angles = new QGroupBox(Text(kItemTiltRollGroup), this);
    SetControlId(angles, kControlTiltRollGroup);
    auto* anglesLayout = new QVBoxLayout(angles);
    auto* override = new QCheckBox(Text(kItemTiltRollOverride), angles);
    SetControlId(override, kControlTiltRollOverride);
    anglesLayout->addWidget(override);
    auto* angleRows = new QHBoxLayout;
    for (const SAngleRow row :
         {SAngleRow{EAngle::Tilt, kControlTiltLabel, kItemTilt, kControlLensTilt, kControlLensTiltUpDown},
          SAngleRow{EAngle::Roll, kControlRollLabel, kItemRoll, kControlLensRoll, kControlLensRollUpDown}}) {
        SAngleRow spaced = row;
        spaced.maxLength = kAngleTextLength;
        spaced.trailingSpace = 12;
        angleRows->addWidget(CreateAngleRow(spaced));
    }
    angleRows->addStretch(1);
    anglesLayout->addLayout(angleRows);
    anglesLayout->addWidget(CreateButton(kControlFindCameraPosition, kItemFindCameraPosition), 0, Qt::AlignLeft);
    layout->addWidget(angles);

    auto* mainRow = new QHBoxLayout;
    auto* mainRowLabel = new QLabel(Text(kItemMainRow), this);
    SetControlId(mainRowLabel, kControlMainRowLabel);
    m_mainRow = new QLineEdit(this);
    SetControlId(m_mainRow, kControlMainRow);
    m_mainRow->setMaxLength(kMainRowTextLength);
    m_mainRow->setMaximumWidth(m_mainRow->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
    mainRowLabel->setBuddy(m_mainRow);
    auto* mainRowUpDown = new CUpDownCtrl(this);
    SetControlId(mainRowUpDown, kControlMainRowUpDown);
    mainRow->addWidget(mainRowLabel);
    mainRow->addWidget(m_mainRow);
    mainRow->addWidget(mainRowUpDown);
    mainRow->addStretch(1);
    layout->addLayout(mainRow);
    layout->addWidget(CreateHintPanel(this));

    WriteAngles();
    // Clamps as well as displays, so a main row beyond the project's rows is corrected in the
    // project when the page opens.
    SetMainRow(project.GetMainRow());
    override->setChecked(project.GetTiltRollOverwriteStockLens());

    FillLensList();
    if (m_list->count() > 0) {
        const Vantor::CLens* lens = project.GetLens();
        const QString name = lens ? QString::fromStdString(lens->GetName()) : QString();
        const QList<QListWidgetItem*> found = m_list->findItems(name, Qt::MatchExactly);
        // Falls back to the first lens when the project has no lens, its lens has no name, or the
        // name is not in the list.
        m_list->setCurrentItem(!name.isEmpty() && !found.isEmpty() ? found.front() : m_list->item(0));
        LoadSelectedLens();
    } else {
        m_description->clear();
    }

    // currentRowChanged also fires when code moves the selection, which is why the initial
    // selection is made above this line.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnLensChosen(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnEditLens(); });
    connect(override, &QCheckBox::clicked, this, [this](bool on) { OnOverrideClicked(on); });
    OnFocusLost(m_mainRow, [this] { OnMainRowLeft(); });
    // The arrows keep the range the control had: up asks for the row before.
    connect(mainRowUpDown->UpButton(), &QToolButton::clicked, this, [this] { OnMainRowStep(-1); });
    connect(mainRowUpDown->DownButton(), &QToolButton::clicked, this, [this] { OnMainRowStep(+1); });
    connect(FindControlAs<QPushButton>(this, kControlNewLens), &QPushButton::clicked, this, [this] { OnNewLens(); });
    connect(FindControlAs<QPushButton>(this, kControlEditLens), &QPushButton::clicked, this, [this] { OnEditLens(); });
    connect(FindControlAs<QPushButton>(this, kControlDeleteLens), &QPushButton::clicked, this,
            [this] { OnDeleteLens(); });
    connect(FindControlAs<QPushButton>(this, kControlFindCameraPosition), &QPushButton::clicked, this,
            [this] { OnFindCameraPosition(); });

    InitPage();
    UpdateLensControls();
    // The panel's first update (asked for by InitPage) must not replace the estimated lens's hint.
    QTimer::singleShot(0, this, [this] { UpdateLensControls(); });
    // From here on, choosing a lens marks the document.
    m_opening = false;
}

void CPropPanoramaLens::FillLensList()
{
    FillStockLensList(*m_list, GetProject());
}

QString CPropPanoramaLens::SelectedName() const
{
    return SelectedStockLensName(*m_list);
}

// An empty result leaves the description as it is. Unlike OnLensChosen, this neither saves the
// stock lens nor marks the document.
void CPropPanoramaLens::LoadSelectedLens()
{
    if (const std::optional<QString> description = LoadSelectedStockLens(*m_list, GetProject()))
        ShowDescription(*description);
}

void CPropPanoramaLens::ShowDescription(const QString& text)
{
    m_description->setText(text);
    // setText leaves the cursor at the end, which would scroll a long description to its tail;
    // position 0 shows its beginning.
    m_description->setCursorPosition(0);
}

// Reached by mouse and keyboard alike, since it follows the current row and not a click.
void CPropPanoramaLens::OnLensChosen()
{
    Vantor::CProject& project = GetProject();
    if (const std::optional<QString> description = ChooseSelectedStockLens(*m_list, project))
        ShowDescription(*description);
    project.SaveActiveStockLens();
    if (!m_opening) MarkModified(); // the project file holds the lens
}

int CPropPanoramaLens::GetEffectiveFlagMode() const
{
    return int(GetProject().GetEffectiveNumberOfFlagsToUse());
}

uint32_t CPropPanoramaLens::RowCount()
{
    return GetProject().GetRowCount();
}

// Derives the whole state of the page from the project and the list, so it can be called at any
// time and in any number. Callers must store their change in the project or the list first.
void CPropPanoramaLens::UpdateLensControls()
{
    Vantor::CProject& project = GetProject();
    const int lenses = m_list->count(); // the stock lenses the page lists
    const int mode = GetEffectiveFlagMode();
    // In these modes nothing on the page applies, so the controls vanish and the hint explains
    // why; the enabling rules below are skipped until another mode is set.
    if (mode == 5 || mode == 8) {
        ShowControls(false, kLensControls);
        GetHint().ShowEntry(&kLensEstimatedHint);
        return;
    }
    ShowControls(true, kLensControls);
    // Compares the entry's address, so only the estimated lens hint is replaced; the hint of a
    // focused control stays.
    if (GetHint().GetCurrentEntry() == &kLensEstimatedHint) GetHint().ShowForFocus();
    // Modes 5 and 8 have returned above, so this leaves the override to the automatic search and
    // the plain flag modes.
    const bool overridable = mode != 3 && mode != 6;
    FindControl(this, kControlTiltRollOverride)->setEnabled(overridable);
    FindControl(this, kControlEditLens)->setEnabled(lenses >= 1);
    // Needs a second lens, so the button is off when only one is left.
    FindControl(this, kControlDeleteLens)->setEnabled(lenses >= 2);
    const bool angles = overridable && project.GetTiltRollOverwriteStockLens();
    const int angleControls[] = {kControlTiltLabel, kControlLensTiltUpDown, kControlLensTilt,
                                 kControlRollLabel, kControlLensRollUpDown, kControlLensRoll};
    EnableControls(angles, angleControls);
    // Must follow the call that shows all of kLensControls, which would otherwise bring these
    // back. With a single row there is nothing to choose.
    ShowControls(RowCount() > 1, kMainRowControls);
    // All conditions must hold: in mode 1 with the override ticked, one lens and two images, the
    // button is enabled if the dialog is installed; with one image it is not.
    FindControl(this, kControlFindCameraPosition)
        ->setEnabled(lenses >= 1 && angles && project.GetImageCount() > 1 &&
                     GetPageDialogs().findCameraPosition != nullptr);
}

void CPropPanoramaLens::showEvent(QShowEvent* event)
{
    // The flag mode and the angles can be changed on the options page while this one is hidden, so
    // both are brought up to date on every showing.
    UpdateLensControls();
    WriteAngles();
    CPropPM::showEvent(event);
}

void CPropPanoramaLens::OnAnglesChanged()
{
    GetProject().SaveActiveStockLens();
}

void CPropPanoramaLens::OnOverrideClicked(bool on)
{
    // Stored first, because UpdateLensControls reads the override from the project to enable the
    // angle controls.
    GetProject().SetTiltRollOverwriteStockLens(on);
    UpdateLensControls();
    MarkModified();
    GetProject().SaveActiveStockLens();
}

// Takes a signed 64-bit row so that callers may pass one outside the range. With three rows, -1
// becomes 0 ("A") and 5 becomes 2 ("C"); with no rows the result is 0.
void CPropPanoramaLens::SetMainRow(int64_t row)
{
    const uint32_t rows = RowCount();
    const int64_t last = rows > 0 ? int64_t(rows) - 1 : 0;
    const int32_t clamped = int32_t(std::clamp<int64_t>(row, 0, last));
    GetProject().SetMainRow(clamped);
    // Replacing the text must not look like typing, so the edit's signals are held back until the
    // method returns; the highlight is therefore refreshed explicitly below.
    const QSignalBlocker quiet(m_mainRow);
    m_mainRow->setText(RowLetters(uint32_t(clamped)));
    HighlightInvalidControl(m_mainRow);
}

// Returns whether the text names an existing row, and sets the row in either case so that callers
// can correct a bad entry. An empty text passes the letters test, and the outcome then depends on
// parsing "1" alone.
bool CPropPanoramaLens::ParseMainRow(const QString& text, int64_t& row)
{
    bool valid = std::all_of(text.begin(), text.end(), IsAsciiLetter);
    // The parser expects a complete image number, so a column is added: "B" is parsed as "B1" and
    // gives row 1. At most three characters of the text are used.
    const std::string number = text.left(3).toStdString() + "1";
    const Vantor::EImageNumberKind kind = GetProject().GetPanoramaSubtype() == Vantor::kSubtypeSeveralRows
                                              ? Vantor::EImageNumberKind::RowColumn
                                              : Vantor::EImageNumberKind::Number;
    Vantor::CImageNumber parsed;
    const char* end = parsed.Parse(kind, number.c_str());
    // The parser must consume the whole string; a null result or leftover characters make the text
    // invalid.
    if (!end || *end != '\0') valid = false;
    row = end ? int64_t(parsed.GetRowIndex()) : 0;
    const uint32_t rows = RowCount();
    if (rows == 0) {
        row = 0;
    } else if (row >= int64_t(rows)) {
        // With three rows, "D" means index 3: the row becomes 2 and the text counts as invalid.
        row = int64_t(rows) - 1;
        valid = false;
    }
    return valid;
}

void CPropPanoramaLens::OnMainRowLeft()
{
    int64_t row = 0;
    // The verdict is ignored on purpose: leaving the edit replaces a bad entry by the row nearest
    // to it, so "D" turns into "C" when there are three rows.
    ParseMainRow(m_mainRow->text().left(kParsedMainRowLength), row);
    const int32_t before = GetProject().GetMainRow();
    SetMainRow(row);
    // Compared after clamping, so merely passing through the edit does not mark the document.
    if (GetProject().GetMainRow() != before) MarkModified(); // the project file holds the main row
}

void CPropPanoramaLens::OnMainRowStep(int step)
{
    int64_t row = 0;
    // Steps from the text and not from the stored row, so letters typed but not yet left count.
    // From "B" an up step gives 1 - 1 = 0, "A"; another gives -1, which SetMainRow clamps to "A"
    // again.
    ParseMainRow(m_mainRow->text().left(kParsedMainRowLength), row);
    const int32_t before = GetProject().GetMainRow();
    SetMainRow(row + step);
    if (GetProject().GetMainRow() != before) MarkModified();
}

bool CPropPanoramaLens::ValidateControl(int id, QWidget* control, QString* message)
{
    if (id == kControlMainRow) {
        int64_t row = 0;
        if (ParseMainRow(GetControlText(control).left(kParsedMainRowLength), row)) return true;
        // The caller may want the verdict only and pass no message.
        if (message) {
            // The check itself has no text: tell which rows there are.
            std::string text;
            // The maximum keeps the unsigned subtraction from wrapping when there are no rows; the
            // text then names "A" as the last row.
            Vantor::FormatMessageText(text, kMessageMainRowRange, RowLetters(std::max(RowCount(), 1u) - 1).toStdString());
            *message = QString::fromStdString(text);
        }
        return false;
    }
    return CPropPM::ValidateControl(id, control, message);
}

void CPropPanoramaLens::OnNewLens()
{
    OpenLensDialog(false);
}

void CPropPanoramaLens::OnEditLens()
{
    OpenLensDialog(true);
}

// Shared by the new and edit buttons and by a double click in the list. Without an installed
// dialog or a project lens it does nothing.
void CPropPanoramaLens::OpenLensDialog(bool edit)
{
    Vantor::CProject& project = GetProject();
    const EditLensDialog& run = GetPageDialogs().editLens;
    if (!run || !project.GetLens()) return;
    // A copy, so the dialog's starting values can be changed without touching the project's lens.
    Vantor::CLens start(*project.GetLens());
    // Editing starts from the name and description shown on the page; a new lens starts with those
    // of the project's lens.
    if (edit) {
        start.SetName(SelectedName().toStdString());
        start.SetDescription(m_description->text().toStdString());
    }
    Vantor::CLens edited;
    // On false the method leaves the list, the description and the document's modified mark alone.
    if (!run(start, {edit ? ELensDialogMode::Edit : ELensDialogMode::New}, project, this, edited)) return;
    ShowDescription(QString::fromStdString(edited.GetDescription()));
    TakeDialogStockLens(*m_list, edited, project);
    MarkModified();
    project.SaveActiveStockLens();
    // Comes last because the list may have grown, which can enable the delete button.
    UpdateLensControls();
}

void CPropPanoramaLens::OnDeleteLens()
{
    Vantor::CProject& project = GetProject();
    // The result separates three cases: nothing deleted, which must not mark the document; other
    // lenses left, where the now selected one is taken into the project; and an empty list, where
    // only the description is cleared.
    switch (DeleteSelectedStockLens(*m_list, project)) {
    case EStockLensDeletion::None:
        return;
    case EStockLensDeletion::OthersLeft:
        if (const std::optional<QString> description = ChooseSelectedStockLens(*m_list, project))
            ShowDescription(*description);
        break;
    case EStockLensDeletion::ListEmpty:
        m_description->clear();
        break;
    }
    MarkModified();
    project.SaveActiveStockLens();
    UpdateLensControls();
}

void CPropPanoramaLens::OnFindCameraPosition()
{
    const FindCameraPositionDialog& run = GetPageDialogs().findCameraPosition;
    if (!run) return;
    Vantor::CProject& project = GetProject();
    double roll = 0;
    double tilt = 0;
    Vantor::CError report;
    // The dialog fills roll before tilt, the reverse of the usual order on this page. On false the
    // project's angles stay as they were.
    if (run(project, this, roll, tilt, report)) {
        project.SetProjectRoll(roll);
        project.SetProjectTilt(tilt);
        // The setters change only the project, so the edits have to be rewritten here.
        WriteAngles();
        project.SaveActiveStockLens();
        MarkModified();
    }
    // Why nothing was found, or what makes the angles found doubtful.
    ShowError(&report, false);
}
