/*
 * Lists the stock lenses for a mosaic and lets the user switch the correction on, pick a lens,
 * edit or delete one, or measure a new one. The stock lens helpers move lenses between the list
 * and the project; a handler that changes something then marks the document modified and saves the
 * active stock lens. UpdateLensControls derives the enabled controls and the selection from two
 * facts, whether the list has entries and whether the box is ticked, so it has to run after either
 * changes. It moves the selection with signals blocked, because a selection signal counts as the
 * user's choice of a lens.
 */
#include "app/pages/PropMosaicLens.h"

#include "app/pages/PageDialogs.h"
#include "app/pages/ProjectPages.h"
#include "app/pages/StockLensList.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgHint.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

enum EItem {
    kItemCorrectionLens = 1,
    kItemEditLens,
    kItemDeleteLens,
    kItemNewLensLabel,
    kItemNewLens,
};

constexpr SHintEntry kHints[] = {
    {kHintDefault, 0, 10366},
    {kHintButton, kControlCorrectionLens, 10303},
    {kHintListBox, kControlCorrectionLensList, 10304},
    {kHintEdit, kControlCorrectionLensDescription, 10304},
    {kHintButton, kControlNewCorrectionLens, 10372},
    {kHintButton, kControlEditCorrectionLens, 10373},
    {kHintButton, kControlDeleteCorrectionLens, 10374},
};

// Two groups because their conditions differ: a new lens can also be made while the list is empty,
// whereas the list and its buttons need an entry and the ticked box.
constexpr int kNewLensControls[] = {kControlNewCorrectionLensLabel, kControlNewCorrectionLens};
constexpr int kListControls[] = {kControlEditCorrectionLens, kControlDeleteCorrectionLens, kControlCorrectionLensList,
                                 kControlCorrectionLensDescription};

// The mosaic's lens dialog: tilt and roll hidden, the field of view only for a fisheye.
SLensDialogOptions LensDialogOptions(ELensDialogMode mode)
{
    return {mode, true, true};
}

} // namespace

// Fills the list, selects a lens and loads it before the signals are connected, so that opening
// the page does not run OnLensChosen and mark the document.
CPropMosaicLens::CPropMosaicLens(Vantor::CProject& project, CMainFrame* frame)
    : CPropPM(project, frame, kTemplateMosaicLens)
{
    GetHint().SetEntries(kHints);

    auto* layout = new QVBoxLayout(this);
    m_useLens = CreateCheckBox(kControlCorrectionLens, kItemCorrectionLens);
    m_useLens->setChecked(project.GetUseCorrectionLens());
    layout->addWidget(m_useLens);
    auto* lensRow = new QHBoxLayout;
    m_list = new QListWidget(this);
    SetControlId(m_list, kControlCorrectionLensList);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    lensRow->addWidget(m_list, 1);
    auto* lensButtons = new QVBoxLayout;
    lensButtons->addWidget(CreateButton(kControlEditCorrectionLens, kItemEditLens));
    lensButtons->addWidget(CreateButton(kControlDeleteCorrectionLens, kItemDeleteLens));
    lensButtons->addStretch(1);
    lensRow->addLayout(lensButtons);
    layout->addLayout(lensRow, 1);
    m_description = new QLineEdit(this);
    SetControlId(m_description, kControlCorrectionLensDescription);
    // Changed through the lens dialog only; OnEditLens reads the text back from here as the
    // dialog's starting description.
    m_description->setReadOnly(true);
    layout->addWidget(m_description);
    auto* newRow = new QHBoxLayout;
    auto* newLabel = new QLabel(Text(kItemNewLensLabel), this);
    SetControlId(newLabel, kControlNewCorrectionLensLabel);
    newLabel->setWordWrap(true);
    newRow->addWidget(newLabel, 1);
    newRow->addWidget(CreateButton(kControlNewCorrectionLens, kItemNewLens), 0, Qt::AlignTop);
    layout->addSpacing(6);
    layout->addLayout(newRow);
    layout->addSpacing(6);
    layout->addWidget(CreateHintPanel(this));

    FillStockLensList(*m_list, project);
    if (m_list->count() > 0) {
        const Vantor::CLens* lens = project.GetLens();
        // A project without a lens gives an empty name, which is treated below like a name that is
        // not in the list.
        const QString name = lens ? QString::fromStdString(lens->GetName()) : QString();
        const QList<QListWidgetItem*> found = m_list->findItems(name, Qt::MatchExactly);
        {
            const QSignalBlocker quiet(m_list);
            // Falls back to the first entry: with the lenses A and B listed and a project lens C,
            // A is selected. The count checked above guarantees that item 0 exists.
            m_list->setCurrentItem(!name.isEmpty() && !found.isEmpty() ? found.front() : m_list->item(0));
        }
        // The project's lens is read from the selected entry, so the page and the project start
        // with the same one.
        LoadSelectedLens();
    } else {
        ShowDescription({});
    }

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnLensChosen(); });
    // A double click does what the edit button does; OnEditLens makes its own checks, as it can be
    // reached without that button.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnEditLens(); });
    connect(m_useLens, &QCheckBox::clicked, this, [this](bool on) { OnCorrectionLensClicked(on); });
    connect(FindControlAs<QPushButton>(this, kControlNewCorrectionLens), &QPushButton::clicked, this,
            [this] { OnNewLens(); });
    connect(FindControlAs<QPushButton>(this, kControlEditCorrectionLens), &QPushButton::clicked, this,
            [this] { OnEditLens(); });
    connect(FindControlAs<QPushButton>(this, kControlDeleteCorrectionLens), &QPushButton::clicked, this,
            [this] { OnDeleteLens(); });

    InitPage();
    // Comes last because it looks up the controls by id and needs the filled list and the state of
    // the box.
    UpdateLensControls();
}

void CPropMosaicLens::ShowDescription(const QString& text)
{
    m_description->setText(text);
    // Setting a text leaves the cursor at its end; moved to the front, a long description shows
    // its beginning.
    m_description->setCursorPosition(0);
}

// When the helper returns no description, the text shown before stays.
void CPropMosaicLens::LoadSelectedLens()
{
    if (const std::optional<QString> description = LoadSelectedStockLens(*m_list, GetProject()))
        ShowDescription(*description);
}

// Three states come out of this. With no lenses, only the new lens is offered and the box is
// disabled. With lenses and the box unticked, only the box can be used. With lenses and the box
// ticked, everything is enabled, apart from a new lens button whose dialogs are not installed.
void CPropMosaicLens::UpdateLensControls()
{
    const bool lenses = m_list->count() > 0;
    const bool listed = lenses && m_useLens->isChecked();
    const SPageDialogs& dialogs = GetPageDialogs();
    EnableControls(!lenses || listed, kNewLensControls);
    // Narrows what the line above enabled: OnNewLens runs both dialogs one after the other, so the
    // button needs both, while its label does not depend on them.
    FindControl(this, kControlNewCorrectionLens)
        ->setEnabled((!lenses || listed) && dialogs.createLens != nullptr && dialogs.editLens != nullptr);
    EnableControls(listed, kListControls);
    m_useLens->setEnabled(lenses);

    // The selection changes below follow the state and are not a choice; without the blocker they
    // would reach OnLensChosen and mark the document modified.
    const QSignalBlocker quiet(m_list);
    if (!listed) {
        // Leaves no current item, which is what OnLensChosen and OnEditLens test before they act.
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
        return;
    }
    const Vantor::CLens* lens = GetProject().GetLens();
    const QList<QListWidgetItem*> found =
        m_list->findItems(lens ? QString::fromStdString(lens->GetName()) : QString(), Qt::MatchExactly);
    // Reached only with at least one entry, since listed includes that test, so item 0 exists when
    // the name is not found.
    m_list->setCurrentItem(!found.isEmpty() ? found.front() : m_list->item(0));
}

void CPropMosaicLens::OnLensChosen()
{
    // The current row also changes to none, for instance when the last entry goes; there is no
    // lens to choose then.
    if (!m_list->currentItem()) return;
    Vantor::CProject& project = GetProject();
    if (const std::optional<QString> description = ChooseSelectedStockLens(*m_list, project))
        ShowDescription(*description);
    project.SaveActiveStockLens();
    MarkModified(); // the project file holds the lens
}

void CPropMosaicLens::OnCorrectionLensClicked(bool on)
{
    Vantor::CProject& project = GetProject();
    project.SetUseCorrectionLens(on);
    // The box already has its new state when clicked arrives, and this call reads the box, not the
    // project.
    UpdateLensControls();
    MarkModified();
    project.SaveActiveStockLens();
}

void CPropMosaicLens::TakeDialogLens(const Vantor::CLens& lens)
{
    // After an empty list the control is still disabled from the last UpdateLensControls, which
    // the callers run again only after this method.
    m_list->setEnabled(true);
    ShowDescription(QString::fromStdString(lens.GetDescription()));
    TakeDialogStockLens(*m_list, lens, GetProject());
}

// Runs the creator, then the lens dialog. The project is touched only after both are confirmed, so
// a cancel in either leaves its lens and its use of the correction alone.
void CPropMosaicLens::OnNewLens()
{
    const SPageDialogs& dialogs = GetPageDialogs();
    Vantor::CProject& project = GetProject();
    if (dialogs.createLens && dialogs.editLens) {
        Vantor::CLens lens;
        lens.Reset();
        Vantor::CLens named;
        // The creator fills lens, the second dialog starts from it and returns the result in
        // named. The && keeps the second dialog from opening when the first was cancelled.
        if (dialogs.createLens(lens, project, this) &&
            dialogs.editLens(lens, LensDialogOptions(ELensDialogMode::New), project, this, named)) {
            // The project gets a counted copy of its own, because named is a local that ends with
            // this block.
            project.SetLens(Vantor::MakeCounted<Vantor::CLens>(named).Get());
            // setChecked does not emit clicked, so OnCorrectionLensClicked does not run and the
            // project's setting is written separately.
            m_useLens->setChecked(true);
            project.SetUseCorrectionLens(true);
            TakeDialogLens(named);
            MarkModified();
            project.SaveActiveStockLens();
        }
    }
    UpdateLensControls();
}

void CPropMosaicLens::OnEditLens()
{
    Vantor::CProject& project = GetProject();
    const EditLensDialog& run = GetPageDialogs().editLens;
    if (run && project.GetLens() && m_list->currentItem()) {
        // The dialog starts from a copy, so a cancel leaves the project's lens as it was. Name and
        // description are taken from what the page shows.
        Vantor::CLens start(*project.GetLens());
        start.SetName(SelectedStockLensName(*m_list).toStdString());
        start.SetDescription(m_description->text().toStdString());
        Vantor::CLens edited;
        if (run(start, LensDialogOptions(ELensDialogMode::Edit), project, this, edited)) {
            TakeDialogLens(edited);
            MarkModified();
            project.SaveActiveStockLens();
        }
    }
    // Runs after a cancel too, which brings the selection back in line with the project's lens.
    UpdateLensControls();
}

// Lets the helper delete the selected entry and then follows its answer; the common tail marks and
// saves for both outcomes that removed a lens.
void CPropMosaicLens::OnDeleteLens()
{
    Vantor::CProject& project = GetProject();
    switch (DeleteSelectedStockLens(*m_list, project)) {
    case EStockLensDeletion::None:
        // Nothing was deleted, so the document is not marked and the controls stay.
        return;
    case EStockLensDeletion::OthersLeft:
        // The project must not keep the deleted lens, so the entry that is selected now takes its
        // place.
        if (const std::optional<QString> description = ChooseSelectedStockLens(*m_list, project))
            ShowDescription(*description);
        break;
    case EStockLensDeletion::ListEmpty:
        ShowDescription({});
        // Without a lens there is nothing to correct with, so both the box and the project's
        // setting go off; setChecked alone would not reach the project.
        m_useLens->setChecked(false);
        project.SetUseCorrectionLens(false);
        break;
    }
    MarkModified();
    project.SaveActiveStockLens();
    UpdateLensControls();
}
