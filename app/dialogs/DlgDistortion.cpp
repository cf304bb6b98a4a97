/*
 * Lets the user tune three distortion coefficients on a working copy taken from a lens and see a
 * project image redrawn with them. Slider and edit handlers write the copy through SetCoefficient,
 * bring the other control into line and ask UpdatePreview for a picture, unless m_lastRendered
 * shows that the value was already handled. A picture drawn fast during a drag leaves m_timing in
 * state 0, and the timer polls m_timing to follow up with a fine one. Turning live preview back on
 * or changing the image goes through ReloadPreview instead.
 */
#include "app/dialogs/DlgDistortion.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/FieldChecks.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <chrono>

using namespace DistortionControl;

namespace {

// Shared by all instances and not tied to a project, so the constructor passes it through
// CheckCurrentImage before using it.
int32_t g_currentImage = 0;

constexpr int kSliderIds[3] = {kK1Slider, kK2Slider, kK3Slider};
constexpr int kEditIds[3] = {kK1, kK2, kK3};

QString Text(int item)
{
    return DialogText(kTemplateDistortion, item);
}

// Always signed and padded to three characters: 5 gives " +5", -12 gives "-12" and 0 gives " +0".
QString FormatCoefficient(int32_t value)
{
    return QString::asprintf("%+3i", value);
}

} // namespace

int32_t CDlgDistortion::GetCurrentImage()
{
    return g_currentImage;
}

void CDlgDistortion::ResetRemembered()
{
    g_currentImage = 0;
}

CDlgDistortion::CDlgDistortion(const Vantor::CLens& lens, Vantor::CApplication& application, Vantor::CProject& project,
                               QWidget* parent, ProgressHandlerSource progress)
    : CDialogWithValidation(parent), m_distortion(lens.GetDistortion()), m_project(&project)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateDistortion));
    setWindowTitle(Text(0));
    CheckCurrentImage(project, g_currentImage);

    m_preview = new CDistortionSliderView(lens, application, project, this);
    m_preview->SetProgressSource(std::move(progress));
    m_preview->SetShowPreview(true);
    SetValidatedControls(kEditIds);
    BuildLayout();

    // Signals are blocked because setValue would otherwise run OnSliderValue and render before an
    // image is loaded. The slider clamps to its range while the edit and m_lastRendered keep the
    // lens's own value: 60 leaves the slider at 50 and the edit at "+60".
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker block(m_sliders[size_t(k)]);
        m_sliders[size_t(k)]->setValue(GetCoefficient(k));
        m_lastRendered[size_t(k)] = GetCoefficient(k);
        m_edits[size_t(k)]->setText(FormatCoefficient(GetCoefficient(k)));
    }
    m_preview->LoadPreviewImage(g_currentImage);
    m_preview->update();

    m_timing.delay = kDistortionTimerInterval;
    m_timer.setInterval(kDistortionTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_timer.start();
    InitDialog();
}

CDlgDistortion::~CDlgDistortion()
{
    m_timer.stop();
}

void CDlgDistortion::BuildLayout()
{
    auto* layout = new QHBoxLayout(this);
    SetControlId(m_preview, kPreview);
    m_preview->setMinimumSize(480, 480);
    layout->addWidget(m_preview, 1);

    auto* side = new QVBoxLayout;
    auto* grid = new QGridLayout;
    for (int k = 0; k < 3; ++k) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        SetControlId(slider, kSliderIds[k]);
        slider->setRange(-kDistortionLimit, kDistortionLimit);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(10);
        slider->setMinimumWidth(200);
        auto* edit = new QLineEdit(this);
        SetControlId(edit, kEditIds[k]);
        edit->setMaxLength(kDistortionEditLength);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + 16);
        auto* label = new QLabel(Text(1 + k), this);
        label->setBuddy(edit);
        grid->addWidget(label, k, 0);
        grid->addWidget(slider, k, 1);
        grid->addWidget(edit, k, 2);
        m_sliders[size_t(k)] = slider;
        m_edits[size_t(k)] = edit;
        connect(slider, &QSlider::valueChanged, this, [this, k](int value) { OnSliderValue(k, value); });
        connect(slider, &QSlider::sliderReleased, this, [this] { OnScrollEnd(); });
        connect(edit, &QLineEdit::editingFinished, this, [this, k] { OnEditDone(k); });
    }
    grid->setColumnStretch(1, 1);
    side->addLayout(grid);

    m_livePreview = new QCheckBox(Text(4), this);
    SetControlId(m_livePreview, kLivePreview);
    m_livePreview->setChecked(true);
    // clicked reports user actions only, so setting the box from code does not reload the preview.
    connect(m_livePreview, &QCheckBox::clicked, this, [this] { OnLivePreview(); });
    side->addWidget(m_livePreview);
    m_instantUpdate = new QCheckBox(Text(5), this);
    SetControlId(m_instantUpdate, kInstantUpdate);
    side->addWidget(m_instantUpdate);
    auto* hint = new QLabel(Text(6), this);
    hint->setWordWrap(true);
    side->addWidget(hint);
    side->addLayout(MakeImageNavigationControls(this, kTemplateDistortion, 7, *m_project, g_currentImage,
                                                [this] { ReloadPreview(); }, m_navigation));
    side->addStretch(1);
    side->addWidget(CreateOkCancelButtons(this));
    layout->addLayout(side);
}

// Uses the steady clock unless a replacement is set, so changing the system time cannot disturb
// the delay.
int64_t CDlgDistortion::Now() const
{
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Here and in SetCoefficient, every k other than 0 and 1 means K3, so callers must stay within 0
// to 2.
int32_t CDlgDistortion::GetCoefficient(int k) const
{
    return k == 0 ? m_distortion.GetK1() : k == 1 ? m_distortion.GetK2() : m_distortion.GetK3();
}

void CDlgDistortion::SetCoefficient(int k, int32_t value)
{
    if (k == 0) m_distortion.SetK1(value);
    else if (k == 1) m_distortion.SetK2(value);
    else m_distortion.SetK3(value);
}

// Runs for each slider change, by mouse or keys. During a drag without instant update only the
// number follows, and the picture waits for sliderReleased.
void CDlgDistortion::OnSliderValue(int k, int value)
{
    SetCoefficient(k, value);
    m_edits[size_t(k)]->setText(FormatCoefficient(value));
    HighlightInvalidControl(m_edits[size_t(k)]);
    // A step by keys or a click beside the handle settles at once.
    if (!m_sliders[size_t(k)]->isSliderDown()) return OnScrollEnd();
    if (value != m_lastRendered[size_t(k)] && m_instantUpdate->isChecked()) {
        UpdatePreview(false);
        m_lastRendered[size_t(k)] = value;
    }
}

// Compares all three coefficients with those last handled, so releasing a handle back at its
// starting value renders nothing. Positions already drawn fast during the drag count as handled
// too, and their fine picture is left to the timer.
void CDlgDistortion::OnScrollEnd()
{
    bool changed = false;
    for (int k = 0; k < 3; ++k) changed = changed || GetCoefficient(k) != m_lastRendered[size_t(k)];
    if (!changed) return;
    UpdatePreview(true);
    for (int k = 0; k < 3; ++k) m_lastRendered[size_t(k)] = GetCoefficient(k);
}

// editingFinished also comes when the edit merely loses focus; an unchanged value then renders
// nothing.
void CDlgDistortion::OnEditDone(int k)
{
    const int32_t value = LeadingInt(m_edits[size_t(k)]->text());
    SetCoefficient(k, value);
    m_edits[size_t(k)]->setText(FormatCoefficient(value));
    {
        // Blocked so that the slider's clamped value cannot come back through OnSliderValue.
        // Typing 70 puts the slider at 50, but the coefficient and the edit keep 70, which is then
        // highlighted as invalid instead of being silently replaced.
        const QSignalBlocker block(m_sliders[size_t(k)]);
        m_sliders[size_t(k)]->setValue(value);
    }
    HighlightInvalidControl(m_edits[size_t(k)]);
    if (value != m_lastRendered[size_t(k)]) {
        UpdatePreview(true);
        m_lastRendered[size_t(k)] = value;
    }
}

void CDlgDistortion::OnTimer()
{
    if (m_timing.IsDue(Now())) UpdatePreview(true);
}

void CDlgDistortion::OnLivePreview()
{
    m_preview->SetShowPreview(m_livePreview->isChecked());
    // Nothing was rendered while the box was off, so the coefficients and the image index may both
    // have moved on; a full reload catches up with them.
    if (m_livePreview->isChecked()) ReloadPreview();
    else m_preview->update();
}

void CDlgDistortion::UpdatePreview(bool bicubic)
{
    if (!m_livePreview->isChecked()) return;
    m_preview->SetDistortion(m_distortion);
    m_preview->Render(bicubic);
    m_timing.state = bicubic ? 1 : 0;
    // Taken after Render, so the time spent on a slow picture does not count towards the delay.
    m_timing.timeStamp = Now();
    // repaint draws at once, whereas update would wait for the event loop and could lag behind a
    // drag.
    m_preview->repaint();
}

void CDlgDistortion::ReloadPreview()
{
    if (!m_livePreview->isChecked()) return;
    // State 1 marks the picture as fine, so the timer has no fast one to replace.
    m_timing.state = 1;
    m_timing.timeStamp = Now();
    m_preview->SetDistortion(m_distortion);
    m_preview->LoadPreviewImage(g_currentImage);
    m_preview->repaint();
}

void CDlgDistortion::accept()
{
    // Text still being typed may not have passed through OnEditDone, so the edits are read once
    // more. The coefficients take these values even if validation then keeps the dialog open.
    for (int k = 0; k < 3; ++k) SetCoefficient(k, LeadingInt(m_edits[size_t(k)]->text()));
    CDialogWithValidation::accept();
}

bool CDlgDistortion::ValidateControl(int id, QWidget* control, QString* message)
{
    switch (id) {
    case kK1:
    case kK2:
    // Uses the same limit as the slider range, so a value that passes can also be shown by its
    // slider.
    case kK3: return CheckIntRange(control, nullptr, -kDistortionLimit, kDistortionLimit, message);
    default: return false;
    }
}
