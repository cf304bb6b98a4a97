/*
 * Builds the options page of a mosaic project and keeps its radio buttons, check boxes and
 * blending field in step with the project. A click on a mode button becomes a flag value that
 * SetFlagMode stores, and UpdateFlagControls turns a value back into the ticked button and the
 * controls that go with it. The controls shared with other pages are wired and loaded by CPropPM,
 * found by their ids; the mode buttons and the align box are wired here. While the constructor
 * runs, m_opening holds back this page's own part of a reload, so that part is loaded once, at the
 * end.
 */
#include "app/pages/PropMosaic.h"

#include "app/desktop/MainFrame.h"
#include "app/pages/PageDialogs.h"
#include "app/pages/ProjectPages.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgHint.h"
#include "engine/project/ProjectBase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

enum EItem {
    kItemPositioning = 1,
    kItemFirstFlagMode, // three radio buttons in index order
    // The radio buttons take the texts 2, 3 and 4, so this one is 5. A fourth mode would need the
    // offset raised with it.
    kItemAutoStitchSettings = kItemFirstFlagMode + 3,
    kItemAlignImages,
    kItemRendering,
    kItemAdjustColors,
    kItemAntiAliasing,
    kItemAutoCrop,
    kItemBlending,
    kItemKeepDefaults,
    kItemRestoreDefaults,
};

constexpr int kControlPositioningGroup = 1201;
constexpr int kControlRenderingGroup = 1204;

constexpr uint32_t kModeAutomatic = 0;
constexpr uint32_t kModeCornerFlags = 101;
constexpr uint32_t kModeFollowsAlignment = 100;

// The position here is the mode index: FlagModeIndex returns it, and the loop that makes the
// buttons counts the texts by it. A new order has to be made in all three places.
constexpr int kFlagButtons[] = {kControlMosaicAutomatic, kControlMosaicFlags, kControlMosaicCornerFlags};

// Off while the corner flags place the images as they are.
constexpr int kRenderingControls[] = {kControlAdjustColors, kControlBlending, kControlBlendingUpDown,
                                      kControlAlignImages, kControlAutoCrop};

constexpr SHintEntry kHints[] = {
    {kHintDefault, 0, 10362},
    {kHintButton, kControlMosaicAutomatic, 10577},
    {kHintButton, kControlMosaicFlags, 10143},
    {kHintButton, kControlMosaicCornerFlags, 10236},
    {kHintButton, kControlAutoStitchSettings, 10365},
    {kHintEdit, kControlBlending, 10138},
    {kHintButton, kControlAdjustColors, 10139},
    {kHintButton, kControlAutoCrop, 10188},
    {kHintButton, kControlAntiAliasing, 10140},
    {kHintButton, kControlAlignImages, 10215},
    {kHintButton, kControlKeepDefaults, 10363},
    {kHintButton, kControlRestoreDefaults, 10364},
};

constexpr int kValidated[] = {kControlBlending};

// Turns a flag value into a position in kFlagButtons: 2 and 100 both give 1, 101 gives 2, and 0 or
// an unlisted value such as 7 gives 0. The result is a valid index for whatever the project holds.
int FlagModeIndex(uint32_t value)
{
    switch (value) {
    case 1: case 2: case kModeFollowsAlignment: return 1;
    case kModeCornerFlags: return 2;
    default: return 0;
    }
}

} // namespace

// The groups must exist before InitPage, which looks the controls up by id, and before the connect
// below, which uses the align box without a null check.
CPropMosaic::CPropMosaic(Vantor::CProject& project, CMainFrame* frame)
    : CPropPM(project, frame, kTemplateMosaic)
{
    GetHint().SetEntries(kHints);
    SetValidatedControls(kValidated);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(CreatePositioningGroup(), 1);
    top->addWidget(CreateRenderingGroup(), 1);
    layout->addLayout(top);
    AddDefaultsAndHintPanel(layout, kItemKeepDefaults, kItemRestoreDefaults);

    InitPage(); // the shared controls, the hint panel and the checks
    // The signal is clicked, not toggled, so the setChecked in LoadFromProject neither stores a
    // value nor marks the document.
    connect(FindControlAs<QCheckBox>(this, kControlAlignImages), &QCheckBox::clicked, this,
            [this](bool on) { OnAlignImagesClicked(on); });
    LoadFromProject();
    // From here on a reload, such as the one after restoring the defaults, also loads this page's
    // own controls.
    m_opening = false;
}

QWidget* CPropMosaic::CreatePositioningGroup()
{
    auto* group = new QGroupBox(Text(kItemPositioning), this);
    SetControlId(group, kControlPositioningGroup);
    auto* column = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    // One index picks the control id, the text and the place in the button group; index 2 gives
    // the corner flags button with text 4.
    for (int index = 0; index < 3; ++index) {
        const int id = kFlagButtons[index];
        auto* button = new QRadioButton(Text(kItemFirstFlagMode + index), group);
        SetControlId(button, id);
        buttons->addButton(button, index);
        column->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, id] {
            // The flags the neighbours share: one with aligned images, else two.
            const uint32_t value = id == kControlMosaicAutomatic ? kModeAutomatic
                                   : id == kControlMosaicCornerFlags
                                       ? kModeCornerFlags
                                       : (GetProject().GetAlignImages() ? 1u : 2u);
            // The id goes along so that SetFlagMode can remember the focus on the clicked button.
            SetFlagMode(value, id);
        });
    }
    column->addWidget(CreateCheckBox(kControlAlignImages, kItemAlignImages));
    column->addWidget(CreateButton(kControlAutoStitchSettings, kItemAutoStitchSettings), 0, Qt::AlignLeft);
    column->addStretch(1);
    return group;
}

QWidget* CPropMosaic::CreateRenderingGroup()
{
    auto* group = new QGroupBox(Text(kItemRendering), this);
    SetControlId(group, kControlRenderingGroup);
    auto* column = new QVBoxLayout(group);
    // Only created here: CPropPM::WireSharedControls finds these boxes by id and connects them to
    // the project's setters.
    for (auto [id, item] : {std::pair{kControlAdjustColors, kItemAdjustColors},
                            std::pair{kControlAntiAliasing, kItemAntiAliasing},
                            std::pair{kControlAutoCrop, kItemAutoCrop}})
        column->addWidget(CreateCheckBox(id, item));
    column->addWidget(CreateBlendingControls(kItemBlending));
    column->addStretch(1);
    return group;
}

void CPropMosaic::LoadFromProject()
{
    // Adjust colours, anti-aliasing, crop and blending are CPropPM's.
    FindControlAs<QCheckBox>(this, kControlAlignImages)->setChecked(GetProject().GetAlignImages());
    // The effective value is asked for, so a stored 100 arrives as the 1 or 2 it stands for at the
    // moment.
    UpdateFlagControls(GetProject().GetEffectiveNumberOfFlagsToUse());
}

// Runs first from inside InitPage, where only the shared part is loaded, and later whenever
// CPropPM restores the defaults.
void CPropMosaic::ReloadFromProject()
{
    CPropPM::ReloadFromProject();
    if (m_opening) return; // the constructor loads the page itself
    LoadFromProject();
    UpdateImageViewOverlays();
}

void CPropMosaic::UpdateFlagControls(uint32_t value)
{
    // Kept because OnAlignImagesClicked needs to know whether the second button is the current
    // one.
    m_flagModeIndex = FlagModeIndex(value);
    // The button group is exclusive, so ticking one button unticks the others, and setChecked does
    // not emit clicked, so SetFlagMode is not entered again.
    FindControlAs<QRadioButton>(this, kFlagButtons[m_flagModeIndex])->setChecked(true);
    FindControl(this, kControlAutoStitchSettings)
        ->setEnabled(value == kModeAutomatic && GetPageDialogs().autoStitchSettings != nullptr);
    EnableControls(value != kModeCornerFlags, kRenderingControls);
}

// Stores the value before the page and the image views are refreshed, so what they read from the
// project is already the new mode.
void CPropMosaic::SetFlagMode(uint32_t value, int buttonId)
{
    GetProject().SetNumberOfFlagsToUse(value);
    UpdateFlagControls(value);
    UpdateImageViewOverlays();
    MarkModified();
    RememberRadioFocus(FindControl(this, buttonId));
}

void CPropMosaic::OnAlignImagesClicked(bool on)
{
    Vantor::CProject& project = GetProject();
    project.SetAlignImages(on);
    // Only the second mode depends on the box; under the automatic search the stored mode stays as
    // it is. The buttons need no update, since 100 has index 1 just like the 1 or 2 it replaces.
    if (m_flagModeIndex == 1) project.SetNumberOfFlagsToUse(kModeFollowsAlignment);
    MarkModified();
}

void CPropMosaic::UpdateImageViewOverlays()
{
    if (m_opening) return;
    // GetFrame gives null once the main frame is going away; the page then has no views to
    // refresh.
    if (CMainFrame* frame = GetFrame()) frame->UpdateImageViewOverlays();
}
