/*
 * Lets the user set the printed size, resolution and scale of an image, with the arithmetic left
 * to m_model. Typing sends one field to the model, and ShowTexts then writes the model's texts
 * back into the controls. Leaving a field or changing the unit first reads the edits into the
 * model, then lets it react, and shows the result. A field that is left may also bring up a
 * warning. The chosen unit is kept in the user's configuration, while the radio choice is handed
 * in by the caller and read back through GetRadioChoice.
 */
#include "app/dialogs/DlgPrintSize.h"

#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Messages.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <string>

namespace {

using namespace PrintSizeControl;
using PrintSize::EField;

QString Text(int item)
{
    return DialogText(kTemplatePrintSize, item);
}

constexpr int kItemImage = 1;
constexpr int kItemBy = 2;
constexpr int kItemPixels = 3;
constexpr int kItemPrinterResolution = 4;
constexpr int kItemDpi = 5;
constexpr int kItemPage = 6;
constexpr int kItemUnits = 7;
constexpr int kItemCentimetres = 8;
constexpr int kItemInches = 9;
constexpr int kItemDots = 10;
constexpr int kItemPrintSize = 11;
constexpr int kItemWidth = 12;
constexpr int kItemHeight = 13;
constexpr int kItemResolution = 14;
constexpr int kItemScale = 15;
constexpr int kItemPages = 16;
constexpr int kItemOneJob = 17;
constexpr int kItemJobPerPage = 18;

// The scale is the one field checked by range; the other edits are dealt with by the model when
// they are left.
constexpr int kValidated[] = {kScale};

// The unit of the user's settings, clamped and written back.
int ReadPrinterUnit()
{
    Vantor::IConfiguration& configuration = Vantor::GetConfiguration();
    const int unit = PrintSize::ClampUnit(
        int32_t(configuration.ReadInt(Vantor::kConfigCurrentUser, kPrinterUnitsSection, kPrinterUnitsValue, 0)));
    // Writing the clamped unit back replaces a stored value outside the range, so the next reader
    // finds a valid one.
    configuration.WriteInt(Vantor::kConfigCurrentUser, kPrinterUnitsSection, kPrinterUnitsValue, unit);
    return unit;
}

} // namespace

CDlgPrintSize::CDlgPrintSize(const PrintSize::SSetup& setup, int radioChoice, QWidget* parent)
    : CDialogWithValidation(parent), m_model(setup, ReadPrinterUnit())
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplatePrintSize));
    setWindowTitle(Text(0));
    SetValidatedControls(kValidated);
    // BuildLayout creates the labels and edits that ShowTexts writes to through member pointers,
    // so the two calls cannot change places.
    BuildLayout(radioChoice);
    ShowTexts();
    InitDialog();
}

CDlgPrintSize::~CDlgPrintSize() = default;

QLineEdit* CDlgPrintSize::AddEdit(int id, EField field)
{
    auto* edit = new QLineEdit(this);
    SetControlId(edit, id);
    edit->setMaxLength(kPrintSizeFieldLength);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 16);
    edit->setAlignment(Qt::AlignRight);
    // The filter is how the dialog notices that the focus leaves this edit; see eventFilter.
    edit->installEventFilter(this);
    // Only typing runs the handler: texts written from code do not come back here.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        m_model.TextEdited(field, text);
        ShowTexts();
    });
    // The position in m_edits is the field's number. ShowTexts and ReadEdits walk the whole array
    // without a null check, so each slot has to be filled before either of them runs.
    m_edits[size_t(field)] = edit;
    return edit;
}

void CDlgPrintSize::BuildLayout(int radioChoice)
{
    auto* layout = new QVBoxLayout(this);
    auto label = [this](const QString& text, int id = 0) {
        auto* made = new QLabel(text, this);
        if (id != 0) SetControlId(made, id);
        return made;
    };

    const PrintSize::STexts& texts = m_model.Texts();
    auto* facts = new QGridLayout;
    auto addPair = [&](int row, int textItem, QWidget* first, QWidget* second, int unitItem) {
        facts->addWidget(label(Text(textItem)), row, 0);
        facts->addWidget(first, row, 1, Qt::AlignRight);
        facts->addWidget(label(Text(kItemBy)), row, 2);
        facts->addWidget(second, row, 3, Qt::AlignRight);
        if (unitItem != 0) facts->addWidget(label(Text(unitItem)), row, 4);
    };
    // The image size and the printer resolution do not depend on the unit, so their labels are
    // written once here. The page size does, so its labels start empty and are filled by
    // ShowTexts.
    addPair(0, kItemImage, label(texts.imageWidth, kImageWidth), label(texts.imageHeight, kImageHeight), kItemPixels);
    addPair(1, kItemPrinterResolution, label(texts.printerDpiX, kPrinterDpiX), label(texts.printerDpiY, kPrinterDpiY),
            kItemDpi);
    m_pageWidth = label({}, kPageWidth);
    m_pageHeight = label({}, kPageHeight);
    // Unit item 0 leaves the last column free for m_unitLabels[0], whose text changes with the
    // unit.
    addPair(2, kItemPage, m_pageWidth, m_pageHeight, 0);
    m_unitLabels[0] = label({}, kPageUnit);
    facts->addWidget(m_unitLabels[0], 2, 4);
    m_unit = new QComboBox(this);
    SetControlId(m_unit, kUnit);
    // The order of the entries is the numbering of the units: 0 centimetres, 1 inches, 2 dots. The
    // model and the stored setting use the same numbers, so the entries cannot be reordered on
    // their own.
    m_unit->addItems({Text(kItemCentimetres), Text(kItemInches), Text(kItemDots)});
    auto* unitLabel = label(Text(kItemUnits));
    unitLabel->setBuddy(m_unit);
    facts->addWidget(unitLabel, 3, 0);
    facts->addWidget(m_unit, 3, 1, 1, 4, Qt::AlignLeft);
    facts->setColumnStretch(5, 1);
    layout->addLayout(facts);

    auto* sizeBox = new QGroupBox(Text(kItemPrintSize), this);
    auto* sizes = new QGridLayout(sizeBox);
    auto addRow = [&](int row, int textItem, QLineEdit* edit, QLabel* unit) {
        auto* name = label(Text(textItem));
        name->setBuddy(edit);
        sizes->addWidget(name, row, 0);
        sizes->addWidget(edit, row, 1);
        sizes->addWidget(unit, row, 2);
    };
    m_unitLabels[1] = label({}, kPrintedWidthUnit);
    m_unitLabels[2] = label({}, kPrintedHeightUnit);
    addRow(0, kItemWidth, AddEdit(kPrintedWidth, PrintSize::kPrintedWidth), m_unitLabels[1]);
    addRow(1, kItemHeight, AddEdit(kPrintedHeight, PrintSize::kPrintedHeight), m_unitLabels[2]);
    addRow(2, kItemResolution, AddEdit(kResolution, PrintSize::kResolution), label(Text(kItemDpi)));
    addRow(3, kItemScale, AddEdit(kScale, PrintSize::kScale), label(Text(kItemPages)));
    auto* limiting = label(texts.limitingSide, kLimitingSide);
    limiting->setWordWrap(true);
    sizes->addWidget(limiting, 4, 0, 1, 4);
    sizes->setColumnStretch(3, 1);
    layout->addWidget(sizeBox);

    // Both buttons have the dialog as parent, which makes Qt treat them as one exclusive group. A
    // radioChoice of 1 ticks the second; any other value ticks this one.
    auto* oneJob = new QRadioButton(Text(kItemOneJob), this);
    SetControlId(oneJob, kOneJob);
    m_jobPerPage = new QRadioButton(Text(kItemJobPerPage), this);
    SetControlId(m_jobPerPage, kJobPerPage);
    (radioChoice == 1 ? m_jobPerPage : oneJob)->setChecked(true);
    layout->addWidget(oneJob);
    layout->addWidget(m_jobPerPage);
    layout->addStretch(1);
    layout->addWidget(CreateOkCancelButtons(this));

    {
        const QSignalBlocker blocker(m_unit);
        m_unit->setCurrentIndex(m_model.GetUnit());
    }
    // Connected after the first selection, so opening the dialog does not run OnUnitChanged.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(); });
}

void CDlgPrintSize::ShowTexts()
{
    const PrintSize::STexts& texts = m_model.Texts();
    m_pageWidth->setText(texts.pageWidth);
    m_pageHeight->setText(texts.pageHeight);
    // The page, the printed width and the printed height share one unit, so the three labels get
    // the same text.
    for (QLabel* unit : m_unitLabels) unit->setText(texts.unitLabel);
    for (size_t field = 0; field < m_edits.size(); ++field) ShowControlText(m_edits[field], texts.fields[field]);
}

void CDlgPrintSize::ReadEdits()
{
    for (size_t field = 0; field < m_edits.size(); ++field) m_model.SetFieldText(EField(field), m_edits[field]->text());
}

void CDlgPrintSize::OnUnitChanged()
{
    // The edits still hold numbers in the old unit, so they must reach the model before SetUnit
    // changes it.
    ReadEdits();
    // A combo box reports index -1 when nothing is selected, so the index is clamped before it is
    // stored.
    const int unit = PrintSize::ClampUnit(m_unit->currentIndex());
    Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, kPrinterUnitsSection, kPrinterUnitsValue, unit);
    m_model.SetUnit(unit);
    ShowTexts();
}

// Turns the loss of focus of one of the edits into a later call of OnLeft. The timer has the
// dialog as its context, so the call is dropped if the dialog is destroyed first. The event itself
// is passed on to the base class in every case, so the edit still handles its loss of focus.
bool CDlgPrintSize::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // A box or another window taking the focus is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (size_t field = 0; field < m_edits.size(); ++field)
                if (watched == m_edits[field])
                    // Once the focus has arrived, so a box and a focus move of the handling find
                    // the dialog settled.
                    QTimer::singleShot(0, this, [this, field] { OnLeft(EField(field)); });
    }
    return CDialogWithValidation::eventFilter(watched, event);
}

void CDlgPrintSize::OnLeft(EField field)
{
    // The call was delayed, and the dialog may have closed in the meantime, for instance through
    // Cancel; a warning would then come too late.
    if (!isVisible()) return;
    ReadEdits();
    const PrintSize::ELeave outcome = m_model.Left(field);
    // Comes before the warning, so the user sees the model's texts while the box is open.
    ShowTexts();
    if (outcome == PrintSize::ELeave::Kept) return;
    SMessageBox box;
    box.icon = EBoxIcon::Warning;
    if (outcome == PrintSize::ELeave::Clamped) {
        // The focus goes to the scale whichever field was left, because the message names the
        // limit of the scale. Leaving the width can therefore end in the scale field.
        m_edits[PrintSize::kScale]->setFocus(Qt::OtherFocusReason);
        box.text = QString::fromStdString(
            Vantor::CMessageText(PrintSize::kMessageScaleRange, m_model.GetMaximumScale()).GetString());
    } else {
        // For a size of zero the user is taken back to the field just left, to type another value.
        m_edits[size_t(field)]->setFocus(Qt::OtherFocusReason);
        box.text = QString::fromStdString(Vantor::CMessageText(PrintSize::kMessageSizeZero).GetString());
    }
    GetUserInterface().MessageBox(box);
}

// Uses the same numbers as the constructor's radioChoice, so a caller can keep the result and pass
// it in next time.
int CDlgPrintSize::GetRadioChoice() const
{
    return m_jobPerPage->isChecked() ? 1 : 0;
}

bool CDlgPrintSize::ValidateControl(int id, QWidget* control, QString* message)
{
    if (id != kScale) return true;
    // The upper limit is asked from the model at the time of the check instead of being fixed in a
    // table. The null argument means that the number is only checked here, not fetched.
    return CheckDoubleRange(control, nullptr, PrintSize::kMinimumScale, m_model.GetMaximumScale(), message);
}
