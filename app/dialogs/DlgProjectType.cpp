/*
 * Asks for the kind of a new project from a fixed table of rows, where one index serves as a row's
 * place in the table, its button's id and the offset of its text. The constructor builds the radio
 * buttons in a loop over the table, then the picture and description beside them. A click and the
 * end of the constructor both go through the same handler, which copies the chosen row's data into
 * the members behind the getters.
 */
#include "app/dialogs/DlgProjectType.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/project/ProjectType.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Items of the template's texts.
constexpr int kTextCaption = 0;
constexpr int kTextGroup = 1;
// Row i takes text item 2 + i, and the hidden row uses up an item too: row 3 has item 5, row 4 has
// item 6.
constexpr int kTextFirstRow = 2; // one a row, in row order

constexpr int kPictureWidth = 412;
constexpr int kPictureHeight = 188;

} // namespace

const std::array<SProjectTypeRow, 5> kProjectTypeRows = {{
    {ProjectTypeControl::kPanorama, 10048, 146, Vantor::kFamilyPanorama, true},
    {ProjectTypeControl::kLensWizard, 10046, 160, Vantor::kFamilyLensWizard, true},
    {ProjectTypeControl::kMosaic, 10343, 133, Vantor::kFamilyMosaic, true},
    {ProjectTypeControl::kNotOffered, 10052, 145, kProjectTypeKindNotOffered, false},
    {ProjectTypeControl::kBatchCropping, 10049, 132, Vantor::kFamilyBatchCropping, true},
}};

CDlgProjectType::CDlgProjectType(QWidget* parent) : QDialog(parent), m_rows(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateProjectType));
    setWindowTitle(DialogText(kTemplateProjectType, kTextCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* group = new QGroupBox(DialogText(kTemplateProjectType, kTextGroup), this);
    SetControlId(group, ProjectTypeControl::kGroup);
    auto* rows = new QVBoxLayout(group);
    for (size_t i = 0; i < kProjectTypeRows.size(); ++i) {
        const SProjectTypeRow& row = kProjectTypeRows[i];
        auto* button = new QRadioButton(DialogText(kTemplateProjectType, kTextFirstRow + int(i)), group);
        SetControlId(button, row.radio);
        // The id must be the table index, since OnRowClicked looks the row up by checkedId().
        m_rows->addButton(button, int(i));
        rows->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this] { OnRowClicked(); });
        // A hidden row takes no room: the rows below it move up and the group shrinks.
        if (!row.offered) {
            button->setEnabled(false);
            button->setVisible(false);
        }
    }
    rows->addStretch(1);
    top->addWidget(group);

    auto* right = new QVBoxLayout;
    m_picture = new QLabel(this);
    m_picture->setFixedSize(kPictureWidth, kPictureHeight);
    m_picture->setFrameShape(QFrame::NoFrame);
    right->addWidget(m_picture);
    m_description = new QLabel(this);
    SetControlId(m_description, ProjectTypeControl::kDescription);
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setFixedWidth(kPictureWidth);
    // Four lines are reserved, so that changing between shorter descriptions does not move the
    // layout.
    m_description->setMinimumHeight(4 * m_description->fontMetrics().lineSpacing());
    right->addWidget(m_description);
    right->addStretch(1);
    top->addLayout(right);
    layout->addLayout(top);

    layout->addWidget(CreateOkCancelButtons(this));

    // setChecked() does not emit clicked(), so the handler is called by hand. It writes to both
    // labels, which must exist by now.
    m_rows->button(m_selectedRow)->setChecked(true);
    OnRowClicked();
}

void CDlgProjectType::OnRowClicked()
{
    m_selectedRow = m_rows->checkedId();
    // checkedId() is -1 when no button is checked; kind, description and picture then come from
    // row 0.
    const bool inTable = m_selectedRow >= 0 && size_t(m_selectedRow) < kProjectTypeRows.size();
    const SProjectTypeRow& row = kProjectTypeRows[inTable ? size_t(m_selectedRow) : 0];
    m_kind = row.kind;
    m_description->setText(LoadResourceString(row.description));
    m_bitmap = LoadBitmapResource(row.bitmap);
    m_picture->setPixmap(m_bitmap);
}
