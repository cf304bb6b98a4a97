/*
 * Builds the options page of a panorama project and keeps its controls in step with the project.
 * The constructor creates the controls, fills them through LoadFromProject, lets InitPage wire the
 * shared ones and then connects the page's own check boxes. A click lands in SetFlagMode or
 * OnBoxClicked, which store the value and run UpdateControls where other controls depend on it;
 * that method derives what is shown, enabled and ticked, and may itself switch the flag mode.
 * While m_opening is set, this code neither marks the document nor refreshes the image view
 * overlays.
 */
#include "app/pages/PropPanorama.h"

#include "app/desktop/MainFrame.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/ProjectPages.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgHint.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The numbers select the texts of the template, so their order must match the language resources.
// The six radio texts take 2 to 7, which puts kItemAutoStitchSettings at 2 + 6 = 8; a name
// inserted in the middle shifts every later text.
enum EItem {
    kItemPositioning = 1,
    kItemFirstFlagMode, // six radio buttons in index order
    kItemAutoStitchSettings = kItemFirstFlagMode + 6,
    kItemFirstPosition,
    kItemOverwriteFirstPosition,
    kItemTilt,
    kItemRoll,
    kItemRendering,
    kItemAdjustColors,
    kItemAntiAliasing,
    kItemWrapping360,
    kItemSharpen,
    kItemWork16Bits,
    kItemAlignRows,
    kItemAutoCrop,
    kItemBlending,
    kItemKeepDefaults,
    kItemRestoreDefaults,
};

constexpr int kControlRenderingGroup = 1204;

// The position of a row in kFlagModes is the index held in m_flagModeIndex, and it also picks the
// radio button's text. UpdateControls uses the indices 2 to 5 as literals, so reordering the rows
// would break its switching.
struct SFlagMode {
    int button;
    uint32_t value;
};
// By index.
constexpr SFlagMode kFlagModes[] = {{kControlFlagsAutomatic, 0}, {kControlFlags1, 1}, {kControlFlags3, 3},
                                    {kControlFlags5, 5},         {kControlFlags6, 6}, {kControlFlags8, 8}};

constexpr SHintEntry kHints[] = {
    {kHintDefault, 0, 10362},
    {kHintButton, kControlFlagsAutomatic, 10136},
    {kHintButton, kControlFlags1, 10137},
    {kHintButton, kControlFlags3, 10144},
    {kHintButton, kControlFlags5, 10189},
    {kHintButton, kControlFlags6, 10144},
    {kHintButton, kControlFlags8, 10189},
    {kHintButton, kControlAdjustColors, 10139},
    {kHintButton, kControlWrapping360, 10186},
    {kHintButton, kControlAlignRows, 10187},
    {kHintButton, kControlWork16Bits, 10246},
    {kHintButton, kControlAutoCrop, 10188},
    {kHintButton, kControlAntiAliasing, 10140},
    {kHintButton, kControlOverwriteFirstPosition, 10350},
    {kHintButton, kControlSharpen, 10339},
    {kHintEdit, kControlBlending, 10138},
    {kHintEdit, kControlFirstTilt, 10351},
    {kHintEdit, kControlFirstRoll, 10352},
    {kHintButton, kControlKeepDefaults, 10363},
    {kHintButton, kControlRestoreDefaults, 10364},
    {kHintButton, kControlAutoStitchSettings, 10365},
};

// CPropPM::ValidateControl covers these three, so the page needs no check of its own.
constexpr int kValidated[] = {kControlBlending, kControlFirstTilt, kControlFirstRoll};

// The index of the mode a value stands for (the effective value: 100 already resolved).
int FlagModeIndex(uint32_t effective)
{
    // Starts at 1 because index 0 is the fallback: 6 gives index 4, while 0 and an unlisted value
    // such as 2 both end at the automatic search.
    for (int index = 1; index < 6; ++index)
        if (kFlagModes[index].value == effective) return index;
    return 0;
}

bool IsOptimiserMode(uint32_t effective)
{
    return effective == 3 || effective == 5 || effective == 6 || effective == 8;
}

} // namespace

CPropPanorama::CPropPanorama(Vantor::CProject& project, CMainFrame* frame)
    : CPropPM(project, frame, kTemplatePanorama)
{
    // The hint entries and the list of checked controls must be in place before InitPage hooks the
    // hint panel and the checks.
    GetHint().SetEntries(kHints);
    SetValidatedControls(kValidated);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(CreatePositioningGroup(), 1);
    top->addWidget(CreateFirstPositionGroup(), 1);
    layout->addLayout(top);

    auto* rendering = new QGroupBox(Text(kItemRendering), this);
    SetControlId(rendering, kControlRenderingGroup);
    auto* boxes = new QGridLayout(rendering);
    const std::pair<int, int> checks[] = {
        {kControlAdjustColors, kItemAdjustColors}, {kControlAntiAliasing, kItemAntiAliasing},
        {kControlWrapping360, kItemWrapping360},   {kControlSharpen, kItemSharpen},
        {kControlWork16Bits, kItemWork16Bits},     {kControlAlignRows, kItemAlignRows},
        {kControlAutoCrop, kItemAutoCrop}};
    int cell = 0;
    for (auto [id, item] : checks) {
        boxes->addWidget(CreateCheckBox(id, item), cell / 2, cell % 2);
        ++cell;
    }
    // Rounds up to the next free row: the seven boxes fill rows 0 to 3, and (7 + 1) / 2 puts
    // blending in row 4, across both columns.
    boxes->addWidget(CreateBlendingControls(kItemBlending), (cell + 1) / 2, 0, 1, 2);
    layout->addWidget(rendering);

    AddDefaultsAndHintPanel(layout, kItemKeepDefaults, kItemRestoreDefaults);

    LoadFromProject();

    // The layout of the several-row panorama: the automatic search or one flag, nothing more.
    if (IsSeveralRows()) {
        const int unused[] = {kControlFlags3, kControlFlags5, kControlFlags6, kControlFlags8,
                              kControlFirstPositionGroup, kControlOverwriteFirstPosition, kControlTiltLabel,
                              kControlRollLabel, kControlFirstTilt, kControlFirstRoll, kControlFirstTiltUpDown,
                              kControlFirstRollUpDown};
        // The controls are created for this type too, so lookups by id still find them.
        // UpdateControls skips the parts that would enable or show them again.
        EnableControls(false, unused);
        ShowControls(false, unused);
    }

    InitPage(); // the shared controls, the hint panel and the checks

    // Adjust colours and automatic crop are absent because CPropPM handles them completely.
    // Anti-aliasing is connected here as well because the sharpening box depends on it.
    for (int id : {kControlAlignRows, kControlWork16Bits, kControlWrapping360, kControlSharpen,
                   kControlOverwriteFirstPosition, kControlAntiAliasing})
        connect(FindControlAs<QCheckBox>(this, id), &QCheckBox::clicked, this, [this, id](bool on) { OnBoxClicked(id, on); });
    // This may already replace a mode that does not fit the image count, so m_opening is cleared
    // only afterwards.
    UpdateControls();
    m_opening = false;
}

bool CPropPanorama::IsSeveralRows() const
{
    return GetProject().GetProjectType() == Vantor::PT_PANORAMA_STITCHING_N_ROWS;
}

QWidget* CPropPanorama::CreatePositioningGroup()
{
    auto* group = new QGroupBox(Text(kItemPositioning), this);
    SetControlId(group, kControlPositioningGroup);
    auto* column = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    for (int index = 0; index < 6; ++index) {
        const SFlagMode mode = kFlagModes[index];
        auto* button = new QRadioButton(Text(kItemFirstFlagMode + index), group);
        SetControlId(button, mode.button);
        buttons->addButton(button, index);
        column->addWidget(button);
        // clicked comes from the user and not from setChecked, so WriteFlagMode can tick a button
        // without ending up here. The mode is captured by value because the loop variable is gone
        // when the click arrives.
        connect(button, &QRadioButton::clicked, this, [this, mode] { SetFlagMode(mode.value, mode.button); });
    }
    column->addWidget(CreateButton(kControlAutoStitchSettings, kItemAutoStitchSettings), 0, Qt::AlignLeft);
    column->addStretch(1);
    return group;
}

QWidget* CPropPanorama::CreateFirstPositionGroup()
{
    auto* group = new QGroupBox(Text(kItemFirstPosition), this);
    SetControlId(group, kControlFirstPositionGroup);
    auto* column = new QVBoxLayout(group);
    auto* box = new QCheckBox(Text(kItemOverwriteFirstPosition), group);
    SetControlId(box, kControlOverwriteFirstPosition);
    column->addWidget(box);
    for (const SAngleRow row :
         {SAngleRow{EAngle::Tilt, kControlTiltLabel, kItemTilt, kControlFirstTilt, kControlFirstTiltUpDown},
          SAngleRow{EAngle::Roll, kControlRollLabel, kItemRoll, kControlFirstRoll, kControlFirstRollUpDown}}) {
        SAngleRow stretched = row;
        stretched.stretchLabel = true;
        column->addWidget(CreateAngleRow(stretched));
    }
    column->addStretch(1);
    return group;
}

// setChecked emits no clicked signal, so filling the boxes writes nothing back to the project. The
// controls must exist already, and m_flagModeIndex must be set before WriteFlagMode, which ticks
// the button at that index.
void CPropPanorama::LoadFromProject()
{
    const Vantor::CProject& project = GetProject();
    struct SBox {
        int id;
        bool value;
    };
    // The shared boxes are CPropPM's; 16 bits and sharpening follow in UpdateControls.
    for (const SBox box : {SBox{kControlAlignRows, project.GetAlignRowsHorizontally()},
                           SBox{kControlWrapping360, project.GetWrapping360()},
                           SBox{kControlOverwriteFirstPosition, project.GetOverwriteFirstImagePosition()}})
        FindControlAs<QCheckBox>(this, box.id)->setChecked(box.value);
    m_flagModeIndex = FlagModeIndex(project.GetEffectiveNumberOfFlagsToUse());
    WriteFlagMode();
    WriteAngles();
}

void CPropPanorama::ReloadFromProject()
{
    CPropPM::ReloadFromProject();
    if (m_opening) return; // the constructor loads the page itself
    LoadFromProject();
    // Comes after LoadFromProject because it reads the horizontal rows box and m_flagModeIndex.
    UpdateControls();
    UpdateImageViewOverlays();
}

void CPropPanorama::WriteFlagMode()
{
    // The positioning settings go with the automatic search only.
    FindControl(this, kControlAutoStitchSettings)
        ->setEnabled(m_flagModeIndex == 0 && GetPageDialogs().autoStitchSettings != nullptr);
    // Stops only the initial -1, since FlagModeIndex returns 0 to 5.
    if (m_flagModeIndex < 0) return;
    FindControlAs<QRadioButton>(this, kFlagModes[m_flagModeIndex].button)->setChecked(true);
}

void CPropPanorama::showEvent(QShowEvent* event)
{
    CPropPM::showEvent(event);
    // The lens page edits the same project angles, so the texts here may be out of date when this
    // page is shown again.
    WriteAngles();
}

void CPropPanorama::OnProjectChanged(int)
{
    // The hint is ignored and everything is derived again, as the image count and the bit depth
    // may both have changed.
    UpdateControls();
}

// Runs for a click and also from UpdateControls, which it calls in turn. The recursion ends after
// one switch, because the counterpart mode fits the image count.
void CPropPanorama::SetFlagMode(uint32_t value, int buttonId)
{
    Vantor::CProject& project = GetProject();
    project.SetNumberOfFlagsToUse(value);
    if (!m_opening) MarkModified();
    // Must precede UpdateControls: with the old index still in place, the nested call would ask
    // for the same switch again without end.
    m_flagModeIndex = FlagModeIndex(project.GetEffectiveNumberOfFlagsToUse());
    UpdateControls();
    UpdateImageViewOverlays();
    WriteFlagMode();
    if (!m_opening) RememberRadioFocus(FindControl(this, buttonId));
}

void CPropPanorama::UpdateControls()
{
    Vantor::CProject& project = GetProject();
    if (!IsSeveralRows()) {
        const bool few = project.GetImageCount() < 3;
        const int manyImageModes[] = {kControlFlags3, kControlFlags5};
        const int fewImageModes[] = {kControlFlags6, kControlFlags8};
        EnableControls(!few, manyImageModes);
        ShowControls(!few, manyImageModes);
        EnableControls(few, fewImageModes);
        ShowControls(few, fewImageModes);
        // A mode that does not fit the image count becomes its counterpart.
        int switchTo = -1;
        // With two images and mode 3 (index 2), index 4 is chosen and 6 is stored; the nested
        // UpdateControls then finds index 4 with few images and leaves it. Adding a third image
        // leads back from 4 to 2.
        if (few && m_flagModeIndex == 2) switchTo = 4;
        if (few && m_flagModeIndex == 3) switchTo = 5;
        if (!few && m_flagModeIndex == 4) switchTo = 2;
        if (!few && m_flagModeIndex == 5) switchTo = 3;
        if (switchTo >= 0) SetFlagMode(kFlagModes[switchTo].value, kFlagModes[switchTo].button);
    }

    auto* work16 = FindControlAs<QCheckBox>(this, kControlWork16Bits);
    const bool above8 = project.HasImageAbove8Bits();
    work16->setEnabled(!above8);
    // Only the display is forced on. No clicked signal follows, so OnBoxClicked does not overwrite
    // the project's own setting.
    work16->setChecked(above8 || project.GetWorkInternallyIn16Bits());

    if (!IsSeveralRows()) {
        // Horizontal rows are read from the box and not from the project, so a caller that changes
        // the project value must update the box first, as the wrapping case in OnBoxClicked does.
        const bool available = !FindControlAs<QCheckBox>(this, kControlAlignRows)->isChecked() &&
                               IsOptimiserMode(project.GetEffectiveNumberOfFlagsToUse());
        FindControl(this, kControlOverwriteFirstPosition)->setEnabled(available);
        const int angles[] = {kControlTiltLabel, kControlFirstTiltUpDown, kControlFirstTilt,
                              kControlRollLabel, kControlFirstRollUpDown, kControlFirstRoll};
        // In mode 3 without horizontal rows the angles follow the first-position box; in mode 1
        // they stay disabled even if that box is ticked.
        EnableControls(available && project.GetOverwriteFirstImagePosition(), angles);
    }

    const bool antiAliasing = FindControlAs<QCheckBox>(this, kControlAntiAliasing)->isChecked();
    auto* sharpen = FindControlAs<QCheckBox>(this, kControlSharpen);
    sharpen->setEnabled(antiAliasing);
    // The box shows unticked without anti-aliasing, but the project keeps its sharpening value, so
    // the tick returns when anti-aliasing is switched on again.
    sharpen->setChecked(antiAliasing && project.GetSharpenResultingImage());
}

void CPropPanorama::OnBoxClicked(int id, bool on)
{
    Vantor::CProject& project = GetProject();
    switch (id) {
    case kControlAntiAliasing: // the base stored it and marked the document
        UpdateControls();
        return;
    case kControlAlignRows: project.SetAlignRowsHorizontally(on); break;
    case kControlWork16Bits: project.SetWorkInternallyIn16Bits(on); break;
    case kControlOverwriteFirstPosition: project.SetOverwriteFirstImagePosition(on); break;
    case kControlSharpen:
        // No other control depends on sharpening, so UpdateControls is not needed.
        project.SetSharpenResultingImage(on);
        MarkModified();
        return;
    case kControlWrapping360:
        project.SetWrapping360(on);
        project.CheckFlagsNoReport(Vantor::kCheckFlagsDefault);
        // The flag check may have changed the horizontal rows setting, so its box is read again
        // before UpdateControls uses it.
        FindControlAs<QCheckBox>(this, kControlAlignRows)->setChecked(project.GetAlignRowsHorizontally());
        UpdateControls();
        MarkModified();
        UpdateImageViewOverlays();
        return;
    default: return;
    }
    UpdateControls();
    MarkModified();
}

void CPropPanorama::UpdateImageViewOverlays()
{
    if (m_opening) return;
    // The frame is held weakly and may be gone, hence the test.
    if (CMainFrame* frame = GetFrame()) frame->UpdateImageViewOverlays();
}
