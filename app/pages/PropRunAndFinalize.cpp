/*
 * Builds the page that runs a project and finishes its result, and keeps its controls in step with
 * the project, the frame and the result's window. The constructor creates every control for every
 * family, ties the buttons to handlers through command ids, and then hides what the project's
 * family does not use. Run, stop, save and crop are handed on to the main frame or the result's
 * image window; only the making of a stock lens is carried out here. The preview's pixel number
 * lives in the edit, in a member and in the project, and the member holds the last number accepted
 * while the edit's text may be unusable.
 */
#include "app/pages/PropRunAndFinalize.h"

#include "app/desktop/MainFrame.h"
#include "app/pages/PageDialogs.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "app/desktop/ImageWindow.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgHint.h"
#include "engine/foundation/CriticalSection.h"
#include "engine/project/Application.h"
#include "engine/project/ExecutionLock.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/StockLensName.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace {

// Items of the page's texts.
enum EItem {
    // The values run on from 1 without gaps, so an entry put in the middle shifts every later text
    // number.
    kItemRunGroup = 1,
    kItemPreviewRun,
    kItemFullRun,
    kItemStop,
    kItemPreviewSize,
    kItemFirstSize, // six entries, in PreviewSize order
    // Leaves room for the six size texts: kItemFirstSize is 6, so they take 6 to 11 and this item
    // is 12.
    kItemFinishGroup = kItemFirstSize + 6,
    kItemResultLabel,
    kItemSaveResult,
    kItemCropResult,
    kItemDetails,
    kItemMakeLens,
};

// The default hint says how the family's work ends; the run buttons' hints what they make (a
// batch cropping's preview crops and saves every photograph at full size, like its run).
constexpr int kHintRunAndSave = 10367;
constexpr int kHintRunAndMakeLens = 10991;
constexpr int kHintRunAndCrop = 10992;
constexpr int kHintPreviewStitch = 10354;
constexpr int kHintFullRunStitch = 10353;
constexpr int kHintPreviewCrop = 11470;
constexpr int kHintFullRunCrop = 11471;

// One table per combination of hints; only the default, preview-run and full-run hints vary, the
// other rows being shared by all families.
template <int defaultHint, int previewHint = kHintPreviewStitch, int fullRunHint = kHintFullRunStitch>
constexpr SHintEntry kRunPageHints[] = {
    {kHintDefault, 0, defaultHint},
    {kHintComboBox, kControlPreviewSize, 10360},
    {kHintEdit, kControlPreviewPixels, 10361},
    {kHintButton, kControlRunDetails, 10355},
    {kHintButton, kControlPreviewRun, previewHint},
    {kHintButton, kControlFullRun, fullRunHint},
    {kHintButton, kControlSaveResult, 10358},
    {kHintButton, kControlCropResult, 10359},
    {kHintButton, kControlStopRun, 10356},
    {kHintButton, kControlMakeLens, 10357},
};

// The span points into constexpr tables of static storage, so it stays valid after the return. A
// family not named here gets the run-and-save hint with the stitching hints on its run buttons.
std::span<const SHintEntry> RunPageHints(uint32_t family)
{
    if (family == Vantor::kFamilyLensWizard) return kRunPageHints<kHintRunAndMakeLens>;
    if (family == Vantor::kFamilyBatchCropping)
        return kRunPageHints<kHintRunAndCrop, kHintPreviewCrop, kHintFullRunCrop>;
    return kRunPageHints<kHintRunAndSave>;
}

bool IsFixedKind(int kind)
{
    return kind == Vantor::kPreviewFixedWidth || kind == Vantor::kPreviewFixedHeight;
}

} // namespace

CPropRunAndFinalize::CPropRunAndFinalize(Vantor::CProject& project, CMainFrame* frame, int captionId)
    : CPropPM(project, frame, kTemplateRunAndFinalize, captionId)
{
    GetHint().SetEntries(RunPageHints(Vantor::GetProjectFamily(project.GetProjectType())));
    auto* layout = new QVBoxLayout(this);

    auto* runGroup = new QGroupBox(Text(kItemRunGroup), this);
    SetControlId(runGroup, kControlRunGroup);
    auto* runLayout = new QVBoxLayout(runGroup);
    auto* buttons = new QHBoxLayout;
    // Each pass copies id into its lambda, because the loop's bindings are gone by the time the
    // button is clicked.
    for (auto [id, item] : {std::pair{kControlPreviewRun, kItemPreviewRun}, std::pair{kControlFullRun, kItemFullRun},
                            std::pair{kControlStopRun, kItemStop}}) {
        QPushButton* button = CreateButton(id, item);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, id = id] { RouteCommand(id); });
    }
    buttons->addStretch(1);
    runLayout->addLayout(buttons);

    m_previewRow = new QWidget(runGroup);
    auto* sizeRow = new QHBoxLayout(m_previewRow);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    auto* sizeLabel = new QLabel(Text(kItemPreviewSize), m_previewRow);
    SetControlId(sizeLabel, kControlPreviewSizeLabel);
    m_previewSize = new QComboBox(m_previewRow);
    SetControlId(m_previewSize, kControlPreviewSize);
    // Added in PreviewSize order, so the combo's index is itself the value that
    // OnPreviewSizeChanged stores in the project.
    for (int i = 0; i < 6; ++i) m_previewSize->addItem(Text(kItemFirstSize + i));
    sizeLabel->setBuddy(m_previewSize);
    m_previewPixelsLabel = new QLabel(m_previewRow);
    SetControlId(m_previewPixelsLabel, kControlPreviewPixelsLabel);
    m_previewPixels = new QLineEdit(m_previewRow);
    SetControlId(m_previewPixels, kControlPreviewPixels);
    // Room for about seven digits; this limits the width only, and a longer number can still be
    // typed.
    m_previewPixels->setMaximumWidth(m_previewPixels->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    m_previewPixelsLabel->setBuddy(m_previewPixels);
    for (QWidget* control : {static_cast<QWidget*>(m_previewPixelsLabel), static_cast<QWidget*>(m_previewPixels)}) {
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true); // the row keeps its place whatever the kind
        control->setSizePolicy(policy);
    }
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(m_previewSize);
    sizeRow->addSpacing(12);
    sizeRow->addWidget(m_previewPixelsLabel);
    sizeRow->addWidget(m_previewPixels);
    sizeRow->addStretch(1);
    runLayout->addWidget(m_previewRow);
    layout->addWidget(runGroup);

    m_finishGroup = new QGroupBox(Text(kItemFinishGroup), this);
    SetControlId(m_finishGroup, kControlFinishGroup);
    auto* finishLayout = new QVBoxLayout(m_finishGroup);
    auto* resultLabel = new QLabel(Text(kItemResultLabel), m_finishGroup);
    SetControlId(resultLabel, kControlResultLabel);
    finishLayout->addWidget(resultLabel);
    for (auto [id, item] : {std::pair{kControlSaveResult, kItemSaveResult}, std::pair{kControlCropResult, kItemCropResult},
                            std::pair{kControlRunDetails, kItemDetails}, std::pair{kControlMakeLens, kItemMakeLens}}) {
        QPushButton* button = CreateButton(id, item);
        finishLayout->addWidget(button, 0, Qt::AlignLeft);
        connect(button, &QPushButton::clicked, this, [this, id = id] { RouteCommand(id); });
    }
    layout->addWidget(m_finishGroup);
    layout->addStretch(1);
    layout->addWidget(CreateHintPanel(this));

    // The ids match those the buttons route when clicked, so a button without an entry here, such
    // as the details button, has no handler from this page.
    OnCommand(kControlPreviewRun, [this] { OnPreviewRun(); });
    OnCommand(kControlFullRun, [this] { OnFullRun(); });
    OnCommand(kControlStopRun, [this] { OnStop(); });
    OnCommand(kControlSaveResult, [this] { OnSaveResult(); });
    OnCommand(kControlCropResult, [this] { OnCropResult(); });
    OnCommand(kControlMakeLens, [this] { OnMakeLens(); });
    // Both states are read under one hold of the execution lock, so a project cannot pass from
    // queued to executing between the two reads and seem to be neither.
    OnUpdate(kControlPreviewRun, [this](CCmdUI& ui) {
        Vantor::CCriticalSectionGuard guard(Vantor::ExecutionLock());
        ui.Enable(!GetProject().IsExecuting() && !GetProject().IsQueued());
    });
    // activated and textEdited come from the user's actions only, so filling the combo and the
    // edit below does not mark the document modified.
    connect(m_previewSize, &QComboBox::activated, this, [this](int index) { OnPreviewSizeChanged(index); });
    connect(m_previewPixels, &QLineEdit::textEdited, this, [this] { OnPreviewPixelsEdited(); });
    OnFocusLost(m_previewPixels, [this] { OnPreviewPixelsLeft(); });

    // Must follow the creation of all controls, since it finds them by id and uses them without a
    // null check.
    LayoutByFamily();
    const int kind = GetProject().GetPreviewSize();
    // A stored kind outside the list shows the first entry; the project's own value is left as it
    // is.
    m_previewSize->setCurrentIndex(kind >= 0 && kind < m_previewSize->count() ? kind : 0);
    UpdatePreviewSizeControls(kind);
    // The inner max comes before the cast: a stored -5 becomes 0 and then 32, whereas a direct
    // cast would give 4294967291. Only the member is raised here, not the project's value.
    m_previewWidthOrHeight = std::max<uint32_t>(uint32_t(std::max(GetProject().GetPreviewWidthOrHeight(), 0)),
                                                kSmallestPreviewPixels);
    WritePreviewPixels();
    InitPage();
    UpdateRunState();
}

// Stitching families get both run buttons, the size row, save and crop; the lens wizard swaps save
// and crop for the lens button; batch cropping keeps just the two run buttons. Any other family
// has a single run button under another text.
void CPropRunAndFinalize::LayoutByFamily()
{
    const uint32_t family = Vantor::GetProjectFamily(GetProject().GetProjectType());
    const bool stitching = family == Vantor::kFamilyMosaic || family == Vantor::kFamilyPanorama;
    const bool lensWizard = family == Vantor::kFamilyLensWizard;
    const bool other = !stitching && !lensWizard && family != Vantor::kFamilyBatchCropping;
    FindControl(this, kControlFullRun)->setVisible(!other);
    if (other) SetControlText(FindControl(this, kControlPreviewRun), LoadResourceString(kTextOtherRun));
    m_previewRow->setVisible(stitching || lensWizard);
    FindControl(this, kControlSaveResult)->setVisible(stitching);
    FindControl(this, kControlCropResult)->setVisible(stitching);
    FindControl(this, kControlMakeLens)->setVisible(lensWizard);
    FindControl(this, kControlResultLabel)->hide();
    FindControl(this, kControlRunDetails)->hide();
    m_finishGroup->setVisible(stitching || lensWizard);
    if (lensWizard) m_finishGroup->setTitle(LoadResourceString(kTextLensGroup));
}

void CPropRunAndFinalize::OnProjectChanged(int hint)
{
    if (hint == kHintImageList || hint == kHintRunState) UpdateRunState();
}

bool CPropRunAndFinalize::IsResultOpen() const
{
    CMainFrame* frame = GetFrame();
    IImageWindows* windows = frame ? frame->GetImageWindows() : nullptr;
    return windows && windows->HasImageWindow(Vantor::kPreviewImageSerial);
}

// Without an active project, running is false too, so run and stop are all disabled. Save and crop
// depend on the result's window alone and stay available during a run if it is open.
void CPropRunAndFinalize::UpdateRunState()
{
    CMainFrame* frame = GetFrame();
    const bool active = frame && frame->GetActiveProject();
    const bool running = active && frame->IsStopAvailable();
    const bool resultOpen = IsResultOpen();
    const int run[] = {kControlPreviewRun, kControlFullRun};
    const int result[] = {kControlSaveResult, kControlCropResult};
    EnableControls(active && !running, run);
    FindControl(this, kControlStopRun)->setEnabled(active && running);
    EnableControls(resultOpen, result);
}

void CPropRunAndFinalize::UpdatePreviewSizeControls(int kind)
{
    const bool fixed = IsFixedKind(kind);
    for (QWidget* control : {static_cast<QWidget*>(m_previewPixels), static_cast<QWidget*>(m_previewPixelsLabel)}) {
        control->setEnabled(fixed);
        control->setVisible(fixed);
    }
    // For a kind that is not fixed the label gets the height text, which does no harm because it
    // has just been hidden.
    m_previewPixelsLabel->setText(
        LoadResourceString(kind == Vantor::kPreviewFixedWidth ? kTextPreviewWidth : kTextPreviewHeight));
}

void CPropRunAndFinalize::OnPreviewSizeChanged(int index)
{
    const int kind = index >= 0 && index <= 5 ? index : 0;
    GetProject().SetPreviewSize(kind);
    UpdatePreviewSizeControls(kind);
    MarkModified();
}

void CPropRunAndFinalize::WritePreviewPixels()
{
    const QSignalBlocker quiet(m_previewPixels);
    m_previewPixels->setText(QString::number(m_previewWidthOrHeight));
}

// Every accepted keystroke goes straight to the project, small values included: typing 1200 stores
// 1, 12, 120 and 1200. The minimum is therefore left to OnPreviewPixelsLeft, as raising 1 to 32
// here would spoil the typing.
void CPropRunAndFinalize::OnPreviewPixelsEdited()
{
    bool ok = false;
    const uint32_t value = m_previewPixels->text().trimmed().toUInt(&ok);
    // Empty text fails to parse, and 3000000000 parses but would turn negative in the int32_t cast
    // below.
    if (!ok || value > uint32_t(INT32_MAX)) return; // the field keeps its last number
    m_previewWidthOrHeight = value;
    GetProject().SetPreviewWidthOrHeight(int32_t(value));
    MarkModified();
}

// Rewrites the edit from the member, which replaces unusable text. With 1200 selected and deleted
// at once, 1200 returns; erased digit by digit, the last number accepted is 1, so 32 appears.
void CPropRunAndFinalize::OnPreviewPixelsLeft()
{
    if (m_previewWidthOrHeight < kSmallestPreviewPixels) {
        m_previewWidthOrHeight = kSmallestPreviewPixels;
        // No MarkModified is needed: the constructor starts the member at 32 or more, so a smaller
        // value can only come from typing, which has marked the document already.
        GetProject().SetPreviewWidthOrHeight(int32_t(kSmallestPreviewPixels));
    }
    WritePreviewPixels();
}

void CPropRunAndFinalize::OnPreviewRun()
{
    if (CMainFrame* frame = GetFrame()) frame->ExecuteProject(false);
}

void CPropRunAndFinalize::OnFullRun()
{
    if (CMainFrame* frame = GetFrame()) frame->ExecuteProject(true);
}

void CPropRunAndFinalize::OnStop()
{
    if (CMainFrame* frame = GetFrame()) frame->StopExecution();
}

// Looks the window up afresh on each call, so nothing happens if the result has been closed
// meanwhile.
void CPropRunAndFinalize::OnSaveResult()
{
    CMainFrame* frame = GetFrame();
    IImageWindows* windows = frame ? frame->GetImageWindows() : nullptr;
    if (IImageWindow* result = windows ? windows->FindImageWindow(Vantor::kPreviewImageSerial) : nullptr)
        result->SaveImageAs(0);
}

void CPropRunAndFinalize::OnCropResult()
{
    // Posted: the frame makes the new project once this handler has returned.
    if (CMainFrame* frame = GetFrame())
        QMetaObject::invokeMethod(
            frame, [frame = QPointer<CMainFrame>(frame)] {
                // The frame may go away before the queued call runs, hence the QPointer and the
                // IsGone test. The page is not captured, so the command does not depend on it
                // still existing.
                if (frame && !frame->IsGone()) frame->Router().Execute(kCommandCropResult);
            },
            Qt::QueuedConnection);
}

void CPropRunAndFinalize::OnMakeLens()
{
    Vantor::CProject& project = GetProject();
    Vantor::CLens* lens = project.GetEffectiveLens();
    // Tested before the dialog opens, so nobody fills it in for a lens that cannot be made.
    if (!lens || lens->IsUnchanged() || !IsResultOpen()) {
        MessageBoxById(kMessageNoLensToMake, 0, EBoxIcon::Information);
        return;
    }
    const auto& make = GetPageDialogs().newLens;
    std::unique_ptr<INewLensDialog> dialog = make ? make(project, this) : nullptr;
    // With no dialog installed, or when it is cancelled, the method ends without a message and the
    // lens is untouched.
    if (!dialog || GetUserInterface().ExecDialog(dialog->GetDialog()) != QDialog::Accepted) return;
    const std::string name = dialog->GetName().toStdString();
    Vantor::CError report;
    // Checked before SetName, so a refused name leaves the lens with its old name and description.
    if (!Vantor::IsPlainStockLensName(name)) {
        // The name becomes the file's name: one plain name only.
        report.AddError(Vantor::kMessageInvalidLensName);
        ShowError(&report, false);
        return;
    }
    // This is the project's effective lens itself, not a copy, so the new name and description
    // stay on it even when saving reports an error.
    lens->SetName(name);
    lens->SetDescription(dialog->GetDescription().toStdString());
    project.GetApplication().SaveStockLens(*lens, &project, report);
    ShowError(&report, false);
}
