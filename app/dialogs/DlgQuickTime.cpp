/*
 * Edits the options of a QuickTime movie in two layers: plain members hold what the controls show,
 * and m_options holds the block that works out the source size. ValidateControl passes the members
 * to the range checks as targets, and the focus and click handlers push them into m_options, let
 * it recompute the source size and copy the result back to the members and edits. The radios and
 * the check box are read separately by ReadChoices. OK validates, moves all the members into
 * m_options and only then assigns that to the caller's parameters.
 */
#include "app/dialogs/DlgQuickTime.h"

#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/FieldChecks.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"
#include "engine/project/Application.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using namespace QuickTimeControl;
using Options = Vantor::CQuickTimeVROptions;

// Items of the template's texts.
enum EText {
    // Item 0 is the window title, set in the constructor. The numbers are positions in the
    // template, so the jump from 10 to 13 must stay: items 11 and 12 are not used here.
    kTextMovie = 1,
    kTextQuality,
    kTextCodec,
    kTextSorenson,
    kTextCinepak,
    kTextPhotoJpeg,
    kTextPanorama,
    kTextPanAngle,
    kTextInitialAngle,
    kTextViewer,
    kTextSizes = 13,
    kTextPictureSize,
    kTextSourceSize,
    kTextVertical,
    kTextHalfSpan,
    kTextSmaller,
    kTextLarger,
    kTextOpenWhenDone,
    kTextTimes,
};

// The pan angle stands before the initial view angle because its check sets m_panAngle, the upper
// limit of the other.
constexpr int kValidated[] = {kQuality, kPanAngle, kInitialAngle, kViewWidth, kViewHeight, kSourceWidth, kSourceHeight};
constexpr int kOtherVerticalModes[] = {kVerticalSmaller, kVerticalLarger};
// Sorenson Video makes no movie of this many source rows or more.
constexpr int kSorensonRowLimit = 2048;
// Limits within this many degrees of each other count as symmetric.
constexpr double kSymmetricTolerance = 2;

QString Text(int item)
{
    return DialogText(kTemplateQuickTime, item);
}

QString Degrees(double value)
{
    // Six significant digits without trailing zeros: 360 gives "360" and 12.5 gives "12.5".
    return QString::number(value, 'g', 6);
}

} // namespace

// The cast gives null for parameters of another format; m_options then keeps its defaults and
// accept() writes nothing back.
CDlgQuickTime::CDlgQuickTime(Vantor::CBitmapFileSaveArguments& arguments, QWidget* parent)
    : CDialogWithValidation(parent),
      m_parameters(dynamic_cast<Vantor::CQuickTimeFileSaveParameters*>(arguments.GetFormatParameters()))
{
    if (m_parameters) m_options = m_parameters->GetOptions();
    m_imageWidth = arguments.width;
    m_imageHeight = arguments.height;
    m_quality = m_options.quality;
    m_codec = m_options.codec;
    // Both angles start as whole degrees, cut towards zero: 359.7 is shown as 359. m_panAngle then
    // differs from m_options.panAngle, so the first time the edit is left counts as a change.
    m_panAngle = std::trunc(m_options.panAngle);
    m_initialAngle = std::trunc(m_options.startAngle);
    m_viewWidth = m_options.viewWidth;
    m_viewHeight = m_options.viewHeight;
    m_sourceWidth = m_options.sourceWidth;
    m_sourceHeight = m_options.sourceHeight;
    m_verticalMode = m_options.verticalViewMode;
    m_openWhenDone = m_options.openMovie != 0;

    setObjectName(QStringLiteral("dialog%1").arg(kTemplateQuickTime));
    setWindowTitle(Text(0));
    SetValidatedControls(kValidated);
    BuildLayout();

    // The slider is already connected, so setting its range can move it and overwrite m_quality
    // through OnQualitySlider. The value is therefore taken from m_options, which that handler
    // does not touch, and the range is set first because the slider clamps values to it.
    m_slider->setRange(Options::GetMinQuality(), Options::GetMaxQuality());
    m_slider->setValue(m_options.quality);
    // Limits on one side of the horizon, or nearly symmetric ones, leave nothing to choose: mode 0,
    // in the member too, so that OK cannot store a mode the picture does not allow.
    const Vantor::CTiltLimits& limits = m_options.scaledTilt;
    // With limits of -40 and 30 the sizes differ by 10 and all modes stay open. With -40 and 39
    // they differ by 1, and 5 to 60 lies on one side, so both give mode 0. A limit of exactly 0
    // also counts as one side.
    if (!(limits.lower < 0 && 0 < limits.upper) ||
        std::fabs(std::fabs(limits.lower) - std::fabs(limits.upper)) <= kSymmetricTolerance) {
        EnableControls(false, kOtherVerticalModes);
        m_options.verticalViewMode = 0;
        m_verticalMode = 0;
    }
    ShowMembers();
    InitDialog();
}

CDlgQuickTime::~CDlgQuickTime() = default;

// Creates the controls group by group and connects them at the end, when all the widgets the
// handlers use exist. The ids in the two button groups are the codec and mode numbers kept in the
// options, so checkedId() needs no translation.
void CDlgQuickTime::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    // The width is that of so many zeros plus 16 pixels and affects only the look;
    // kNumberFieldLength limits the typing. The edits start as children of the dialog, and the
    // grid they are added to moves them to its group box.
    auto number = [this](int id, int width = 8) {
        auto* edit = Numbered(new QLineEdit(this), id);
        edit->setMaxLength(kNumberFieldLength);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(width, QLatin1Char('0'))) + 16);
        return edit;
    };
    auto label = [this](int item, QWidget* buddy) {
        auto* text = new QLabel(Text(item), this);
        text->setBuddy(buddy);
        return text;
    };

    auto* movie = new QGroupBox(Text(kTextMovie), this);
    auto* movieGrid = new QGridLayout(movie);
    m_slider = Numbered(new QSlider(Qt::Horizontal, movie), kQualitySlider);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setPageStep(1);
    m_qualityEdit = number(kQuality, 3);
    movieGrid->addWidget(label(kTextQuality, m_qualityEdit), 0, 0);
    movieGrid->addWidget(m_slider, 0, 1);
    movieGrid->addWidget(m_qualityEdit, 0, 2);
    movieGrid->addWidget(new QLabel(Text(kTextCodec), movie), 1, 0, Qt::AlignTop);
    m_codecs = new QButtonGroup(this);
    auto* codecColumn = new QVBoxLayout;
    const struct {
        int id, item, codec;
    } codecs[] = {{kSorenson, kTextSorenson, 0}, {kCinepak, kTextCinepak, 1}, {kPhotoJpeg, kTextPhotoJpeg, 2}};
    for (const auto& c : codecs) {
        auto* radio = Numbered(new QRadioButton(Text(c.item), movie), c.id);
        m_codecs->addButton(radio, c.codec);
        codecColumn->addWidget(radio);
    }
    movieGrid->addLayout(codecColumn, 1, 1, 1, 2);
    movieGrid->setColumnStretch(1, 1);
    layout->addWidget(movie);

    auto* angles = new QGroupBox(Text(kTextPanorama), this);
    auto* anglesGrid = new QGridLayout(angles);
    m_panEdit = number(kPanAngle, 6);
    anglesGrid->addWidget(label(kTextPanAngle, m_panEdit), 0, 0);
    anglesGrid->addWidget(m_panEdit, 0, 1);
    m_initialEdit = number(kInitialAngle, 6);
    anglesGrid->addWidget(label(kTextInitialAngle, m_initialEdit), 1, 0);
    anglesGrid->addWidget(m_initialEdit, 1, 1);
    anglesGrid->setColumnStretch(2, 1);
    layout->addWidget(angles);

    auto* sizes = new QGroupBox(Text(kTextSizes), this);
    auto* sizesGrid = new QGridLayout(sizes);
    // Makes a new label at each call, since a widget can have only one place in a layout.
    auto times = [this] { return new QLabel(Text(kTextTimes), this); };
    m_viewWidthEdit = number(kViewWidth);
    m_viewHeightEdit = number(kViewHeight);
    sizesGrid->addWidget(label(kTextViewer, m_viewWidthEdit), 0, 0);
    sizesGrid->addWidget(m_viewWidthEdit, 0, 1);
    sizesGrid->addWidget(times(), 0, 2);
    sizesGrid->addWidget(m_viewHeightEdit, 0, 3);
    m_imageWidthText = Numbered(new QLabel(sizes), kImageWidth);
    m_imageHeightText = Numbered(new QLabel(sizes), kImageHeight);
    sizesGrid->addWidget(new QLabel(Text(kTextPictureSize), sizes), 1, 0);
    sizesGrid->addWidget(m_imageWidthText, 1, 1);
    sizesGrid->addWidget(times(), 1, 2);
    sizesGrid->addWidget(m_imageHeightText, 1, 3);
    m_sourceWidthEdit = number(kSourceWidth);
    m_sourceHeightEdit = number(kSourceHeight);
    sizesGrid->addWidget(label(kTextSourceSize, m_sourceWidthEdit), 2, 0);
    sizesGrid->addWidget(m_sourceWidthEdit, 2, 1);
    sizesGrid->addWidget(times(), 2, 2);
    sizesGrid->addWidget(m_sourceHeightEdit, 2, 3);
    sizesGrid->setColumnStretch(4, 1);
    layout->addWidget(sizes);

    auto* vertical = new QGroupBox(Text(kTextVertical), this);
    auto* verticalColumn = new QVBoxLayout(vertical);
    m_verticalModes = new QButtonGroup(this);
    const struct {
        int id, item, mode;
    } modes[] = {
        {kVerticalHalfSpan, kTextHalfSpan, 0}, {kVerticalSmaller, kTextSmaller, 1}, {kVerticalLarger, kTextLarger, 2}};
    for (const auto& m : modes) {
        auto* radio = Numbered(new QRadioButton(Text(m.item), vertical), m.id);
        m_verticalModes->addButton(radio, m.mode);
        verticalColumn->addWidget(radio);
    }
    layout->addWidget(vertical);

    layout->addWidget(Numbered(new QCheckBox(Text(kTextOpenWhenDone), this), kOpenWhenDone));
    layout->addWidget(CreateOkCancelButtons(this));

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { OnQualitySlider(position); });
    // Only typing moves the slider: texts written from code do not come back here.
    connect(m_qualityEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_quality = LeadingInt(text);
        // Without the blocker the slider's signal would reach OnQualitySlider, which would rewrite
        // the edit while the user is typing in it.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(m_quality);
    });
    // textChanged also fires for setText(), so ShowMembers runs this too. The check is called for
    // its effect on m_panAngle; its result is not used.
    connect(m_panEdit, &QLineEdit::textChanged, this, [this] {
        // The initial view angle's limit follows the pan angle as typed.
        ValidateControl(kPanAngle, m_panEdit, nullptr);
        HighlightInvalidControl(m_initialEdit);
    });
    // idClicked comes from clicks and not from setChecked(), so showing the stored mode does not
    // recompute the source height.
    connect(m_verticalModes, &QButtonGroup::idClicked, this, [this](int mode) { OnVerticalMode(mode); });
    // These two edits act when the focus leaves them, so the source size is not recomputed and
    // rewritten at each key.
    m_panEdit->installEventFilter(this);
    m_sourceWidthEdit->installEventFilter(this);
}

// The handlers work with the members and do not read the edits themselves. The event goes on to
// the base class in every case, so its own filtering still takes place.
bool CDlgQuickTime::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_panEdit) OnPanAngleLeft();
        else if (watched == m_sourceWidthEdit) OnSourceWidthLeft();
    }
    return CDialogWithValidation::eventFilter(watched, event);
}

// The initial view angle is written before the pan angle, because writing the pan angle runs its
// textChanged handler, which goes on to check the initial view edit.
void CDlgQuickTime::ShowMembers()
{
    m_qualityEdit->setText(QString::number(m_quality));
    {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(m_quality);
    }
    m_initialEdit->setText(Degrees(m_initialAngle));
    m_panEdit->setText(Degrees(m_panAngle));
    m_viewWidthEdit->setText(QString::number(m_viewWidth));
    m_viewHeightEdit->setText(QString::number(m_viewHeight));
    m_imageWidthText->setText(QString::number(m_imageWidth));
    m_imageHeightText->setText(QString::number(m_imageHeight));
    ShowSource();
    // button() is null for a number without a radio. Nothing is checked then, and ReadChoices
    // leaves the member alone, so a stored codec of 3 would survive an OK unless the user picks
    // another.
    if (QAbstractButton* codec = m_codecs->button(m_codec)) codec->setChecked(true);
    if (QAbstractButton* mode = m_verticalModes->button(m_verticalMode)) mode->setChecked(true);
    FindControlAs<QCheckBox>(this, kOpenWhenDone)->setChecked(m_openWhenDone);
}

void CDlgQuickTime::ShowSource()
{
    m_sourceWidthEdit->setText(QString::number(m_sourceWidth));
    m_sourceHeightEdit->setText(QString::number(m_sourceHeight));
}

void CDlgQuickTime::ReadChoices()
{
    // checkedId() is -1 while no radio of the group is checked; the member keeps its value then.
    if (m_codecs->checkedId() >= 0) m_codec = m_codecs->checkedId();
    if (m_verticalModes->checkedId() >= 0) m_verticalMode = m_verticalModes->checkedId();
    m_openWhenDone = FindControlAs<QCheckBox>(this, kOpenWhenDone)->isChecked();
}

void CDlgQuickTime::OnQualitySlider(int position)
{
    m_quality = position;
    // setText() does not emit textEdited, so this does not come back to the slider.
    m_qualityEdit->setText(QString::number(m_quality));
}

// The new angle goes into m_options before SetSourceWidth, so that the source size is worked out
// with it. The members and edits are refreshed from m_options even when the angle is unchanged.
void CDlgQuickTime::OnPanAngleLeft()
{
    if (m_panAngle != m_options.panAngle) {
        m_options.panAngle = m_panAngle;
        m_options.SetSourceWidth(m_sourceWidth, m_imageWidth != 0);
    }
    m_sourceWidth = m_options.sourceWidth;
    m_sourceHeight = m_options.sourceHeight;
    ShowSource();
}

// Compares with the width last stored in m_options and leaves both source edits alone when it is
// the same. Otherwise the width is read back after the call, since SetSourceWidth may have
// adjusted it.
void CDlgQuickTime::OnSourceWidthLeft()
{
    if (m_sourceWidth == m_options.sourceWidth) return;
    m_options.SetSourceWidth(m_sourceWidth, m_imageWidth != 0);
    m_sourceWidth = m_options.sourceWidth;
    m_sourceHeight = m_options.sourceHeight;
    ShowSource();
}

// The argument is not needed: the clicked radio is already checked when the signal arrives, so
// ReadChoices finds the new mode. The mode must be in m_options before ComputeSourceHeight runs.
void CDlgQuickTime::OnVerticalMode(int)
{
    ReadChoices();
    m_options.verticalViewMode = m_verticalMode;
    m_options.ComputeSourceHeight();
    m_sourceHeight = m_options.sourceHeight;
    ShowSource();
}

// Each early return skips the base class's accept(), which keeps the dialog open and the caller's
// parameters unchanged.
void CDlgQuickTime::accept()
{
    if (!ValidateAll()) return;
    ReadChoices();
    // Codec 0 is Sorenson Video: 2047 rows pass and 2048 are refused. The focus then goes to its
    // radio, where another codec can be picked.
    if (m_sourceHeight >= kSorensonRowLimit && m_codec == 0) {
        MessageBoxById(kMessageSorensonTooHigh, 0, EBoxIcon::Warning);
        FindControl(this, kSorenson)->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_options.quality = m_quality;
    m_options.codec = m_codec;
    m_options.verticalViewMode = m_verticalMode;
    m_options.panAngle = m_panAngle;
    // Holds the start inside the panorama: with a pan angle of 180, a start of 200 becomes 180.
    // std::clamp needs a pan angle that is not below 0.
    m_options.startAngle = std::clamp(m_initialAngle, 0.0, m_panAngle);
    m_options.viewWidth = m_viewWidth;
    m_options.viewHeight = m_viewHeight;
    m_options.sourceWidth = m_sourceWidth;
    m_options.sourceHeight = m_sourceHeight;
    // Runs after the angle, width and mode are stored, so the height is derived from the final
    // values even when OK came by the Enter key and no edit lost the focus.
    m_options.ComputeSourceHeight();
    m_options.openMovie = m_openWhenDone ? 1 : 0;
    if (m_parameters) m_parameters->GetOptions() = m_options;
    CDialogWithValidation::accept();
}

// Gives each edit its range and the member that belongs to it. The message may be null, as in the
// call from the pan angle's handler, and an id without a range counts as valid.
bool CDlgQuickTime::ValidateControl(int id, QWidget* control, QString* message)
{
    switch (id) {
    case kQuality:
        return CheckIntRange(control, &m_quality, Options::GetMinQuality(), Options::GetMaxQuality(), message);
    case kPanAngle:
        return CheckDoubleRange(control, &m_panAngle, Options::GetMinPanAngle(), Options::GetMaxPanAngle(), message);
    // The upper limit moves with the other edit: a pan angle of 90 makes an initial view angle of
    // 120 invalid.
    case kInitialAngle: return CheckDoubleRange(control, &m_initialAngle, 0, m_panAngle, message);
    case kViewWidth: return CheckIntRange(control, &m_viewWidth, 0, Options::GetMaxViewWidth(), message);
    case kViewHeight: return CheckIntRange(control, &m_viewHeight, 0, Options::GetMaxViewHeight(), message);
    case kSourceWidth: return CheckIntRange(control, &m_sourceWidth, 0, INT_MAX, message);
    case kSourceHeight: return CheckIntRange(control, &m_sourceHeight, 0, INT_MAX, message);
    default: return true;
    }
}

// Tests the parameters before showing anything, so a call for another format returns false without
// a message or a dialog.
bool EditQuickTimeSaveParameters(Vantor::CBitmapFileSaveArguments& arguments)
{
    if (!dynamic_cast<Vantor::CQuickTimeFileSaveParameters*>(arguments.GetFormatParameters())) return false;
    // The message only informs; the dialog follows whatever the answer.
    if (Vantor::CApplication::GetInstance().GetCouldUseGUI() && !arguments.imageReference)
        MessageBoxById(kMessageMovieWithoutPlacement, 0, EBoxIcon::Information);
    // When a modal dialog is already open, it becomes the parent, so that this one opens above it;
    // otherwise the main window is used.
    QWidget* parent = QApplication::activeModalWidget();
    CDlgQuickTime dialog(arguments, parent ? parent : GetUserInterface().GetMainWindow());
    return GetUserInterface().ExecDialog(dialog) == QDialog::Accepted;
}
