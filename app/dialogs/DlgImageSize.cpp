/*
 * Lets the user type a new image size while a model object holds the numbers and the controls
 * merely mirror it. An edit or a unit change is handed to the model, then ShowValues writes both
 * fields, both units and the memory text back from it, which is how one side follows the other.
 * Signals are chosen or blocked so that this writing back never starts another round. The accepted
 * size is read from the model, not from the fields, while the range checks look at the fields.
 */
#include "app/dialogs/DlgImageSize.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/FieldChecks.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/ApplicationConfiguration.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <climits>
#include <string>

namespace {

using namespace ImageSizeControl;

QString Text(int item)
{
    return DialogText(kTemplateImageSize, item);
}

constexpr int kItemWidth = 1;
constexpr int kItemHeight = 2;
constexpr int kItemPixelFormat = 3;
constexpr int kItemMemory = 4;
constexpr int kItemPixels = 5;
constexpr int kItemPercent = 6;
constexpr int kItemProportions = 7;

// Height first, as the checks run.
constexpr int kValidated[] = {kHeight, kWidth};

} // namespace

CDlgImageSize::CDlgImageSize(int width, int height, int32_t pixelKind, QWidget* parent)
    : CDialogWithValidation(parent), m_model(width, height, pixelKind)
{
    // The limits are read once, so a configuration change while the dialog is open does not reach
    // its checks.
    const Vantor::CApplicationConfiguration& configuration = Vantor::CApplication::GetInstance().GetConfiguration();
    m_maximumWidth = configuration.GetMaximumImageWidth();
    m_maximumHeight = configuration.GetMaximumImageHeight();
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateImageSize));
    setWindowTitle(Text(0));
    SetValidatedControls(kValidated);
    BuildLayout(pixelKind);
    // ShowValues needs the widgets made by BuildLayout, and InitDialog comes last so that it finds
    // the controls complete and filled.
    ShowValues();
    InitDialog();
}

CDlgImageSize::~CDlgImageSize() = default;

QComboBox* CDlgImageSize::AddUnitCombo(int id)
{
    auto* combo = new QComboBox(this);
    SetControlId(combo, id);
    // The order of the two entries matters: ShowValues uses the model's unit as the index, and
    // OnUnitChanged compares the index with ImageSize::kPercent.
    combo->addItem(Text(kItemPixels));
    combo->addItem(Text(kItemPercent));
    return combo;
}

void CDlgImageSize::BuildLayout(int32_t pixelKind)
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Builds one row of label, field and unit box. The last two parameters are references to
    // pointers, so the new widgets land in the dialog's members, which the connections below and
    // ShowValues rely on.
    auto addSide = [&](int row, int textItem, int editId, int comboId, QLineEdit*& edit, QComboBox*& combo) {
        edit = new QLineEdit(this);
        SetControlId(edit, editId);
        edit->setMaxLength(kNumberFieldLength);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
        edit->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(Text(textItem), this);
        label->setBuddy(edit);
        combo = AddUnitCombo(comboId);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(combo, row, 2);
    };
    addSide(0, kItemWidth, kWidth, kWidthUnit, m_widthEdit, m_widthUnit);
    addSide(1, kItemHeight, kHeight, kHeightUnit, m_heightEdit, m_heightUnit);

    const Vantor::CMessageText formatName(ImageSize::PixelFormatMessage(pixelKind));
    auto* format = new QLabel(QString::fromStdString(formatName.GetString()), this);
    SetControlId(format, kPixelFormat);
    grid->addWidget(new QLabel(Text(kItemPixelFormat), this), 2, 0);
    grid->addWidget(format, 2, 1, 1, 2);
    m_memory = new QLabel(this);
    SetControlId(m_memory, kMemory);
    grid->addWidget(new QLabel(Text(kItemMemory), this), 3, 0);
    grid->addWidget(m_memory, 3, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    auto* note = new QLabel(Text(kItemProportions), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addWidget(CreateOkCancelButtons(this));

    // Only typing runs the handlers: texts written from code do not come back here.
    connect(m_widthEdit, &QLineEdit::textEdited, this, [this] { OnEdited(true); });
    connect(m_heightEdit, &QLineEdit::textEdited, this, [this] { OnEdited(false); });
    // Unlike textEdited, this signal also fires when code changes the index, so ShowValues has to
    // block it.
    connect(m_widthUnit, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(true); });
    connect(m_heightUnit, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(false); });
}

void CDlgImageSize::OnEdited(bool width)
{
    // Nothing to follow while the field holds no number yet (an empty text would read as 0).
    const QString text = (width ? m_widthEdit : m_heightEdit)->text();
    int value = 0;
    // The whole int range is let through here, so zero and negative numbers reach the model as
    // well; the limits are applied by ValidateControl. Refusing them while typing would stop the
    // other field from following.
    if (text.trimmed().isEmpty() || !CheckIntText(text, INT_MIN, INT_MAX, &value)) return;
    if (width) m_model.WidthEdited(value);
    else m_model.HeightEdited(value);
    ShowValues();
}

void CDlgImageSize::OnUnitChanged(bool width)
{
    // Whatever is not the percent entry, including an index of -1 for no selection, counts as
    // pixels, so the model only ever receives one of the two units.
    const int unit = (width ? m_widthUnit : m_heightUnit)->currentIndex() == ImageSize::kPercent ? ImageSize::kPercent
                                                                                                  : ImageSize::kPixels;
    if (width) m_model.SetWidthUnit(unit);
    else m_model.SetHeightUnit(unit);
    ShowValues();
}

void CDlgImageSize::ShowValues()
{
    ShowControlText(m_widthEdit, QString::number(m_model.WidthField()));
    ShowControlText(m_heightEdit, QString::number(m_model.HeightField()));
    {
        // Without the blockers, setting the first index could run OnUnitChanged before the second
        // box is updated, and that handler would call ShowValues again from inside itself. They
        // end with this block, so later choices by the user are reported again.
        const QSignalBlocker widthBlocker(m_widthUnit);
        const QSignalBlocker heightBlocker(m_heightUnit);
        m_widthUnit->setCurrentIndex(m_model.WidthUnit());
        m_heightUnit->setCurrentIndex(m_model.HeightUnit());
    }
    m_memory->setText(m_model.MemoryText());
}

bool CDlgImageSize::ValidateControl(int id, QWidget* control, QString* message)
{
    switch (id) {
    case kHeight: return CheckIntRange(control, nullptr, 1, m_maximumHeight, message);
    case kWidth: return CheckIntRange(control, nullptr, 1, m_maximumWidth, message);
    default: return true;
    }
}
