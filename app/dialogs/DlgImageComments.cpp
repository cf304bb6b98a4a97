/*
 * Builds a window that lists the metadata of one image file as table rows and can only be closed.
 * The constructor makes the widgets, then FillRows turns the dialog's own copy of the file
 * information into rows once; nothing refreshes them later. Column widths come from
 * TagColumnWidths, applied by FitColumns at the end of construction and again whenever the event
 * filter sees the table resized, so widths a user has dragged last only until the next resize.
 */
#include "app/dialogs/DlgImageComments.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/bitmapio/Tag.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using namespace ImageCommentsControl;

QString Text(int item)
{
    return DialogText(kTemplateImageComments, item);
}

constexpr int kItemFile = 1;
constexpr int kItemId = 2;
constexpr int kItemName = 3;
constexpr int kItemValue = 4;

} // namespace

// Multiplying before dividing keeps the integer percentages from collapsing to zero. The value
// column is found by subtraction, so it absorbs what the two divisions round off and the three
// widths add up exactly: a 560 pixel table leaves 555, giving 83, 138 and 334.
std::array<int, 3> TagColumnWidths(int tableWidth)
{
    const int available = tableWidth - 5;
    const int id = available * 15 / 100;
    const int name = available * 25 / 100;
    return {id, name, available - name - id};
}

CDlgImageComments::CDlgImageComments(const Vantor::CBitmapFileInformation& information, QWidget* parent)
    : QDialog(parent), m_information(information)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateImageComments));
    setWindowTitle(Text(0));
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(Text(kItemFile), this));
    auto* file = new QLabel(QString::fromStdString(m_information.GetFileName()), this);
    SetControlId(file, kFileName);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileRow->addWidget(file, 1);
    layout->addLayout(fileRow);

    m_tags = new QTreeWidget(this);
    SetControlId(m_tags, kTags);
    m_tags->setColumnCount(3);
    m_tags->setHeaderLabels({Text(kItemId), Text(kItemName), Text(kItemValue)});
    m_tags->setRootIsDecorated(false);
    m_tags->setItemsExpandable(false);
    m_tags->setUniformRowHeights(true);
    m_tags->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tags->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tags->setAllColumnsShowFocus(true);
    m_tags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tags->header()->setStretchLastSection(true);
    m_tags->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tags->setMinimumSize(560, 320);
    // A resize event of the table goes to the table, not to the dialog, so the dialog has to watch
    // it through a filter.
    m_tags->installEventFilter(this);
    layout->addWidget(m_tags, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), kOk);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    FillRows();
    FitColumns();
}

CDlgImageComments::~CDlgImageComments() = default;

void CDlgImageComments::FillRows()
{
    // An id may carry several values; each gets its own row with the id text repeated, and an id
    // without values leaves no row.
    for (const auto& [id, values] : m_information.metadata) {
        const QString idText = QString::fromStdString(Vantor::CTagKey(id).GetText());
        for (const Vantor::CSmartPtr<Vantor::CTag>& tag : values) {
            // A null entry is skipped, since the next lines dereference the tag.
            if (!tag) continue;
            auto* row = new QTreeWidgetItem(m_tags);
            row->setText(0, idText);
            row->setText(1, QString::fromStdString(tag->GetDisplayName()));
            row->setText(2, QString::fromStdString(tag->GetText()));
        }
    }
}

void CDlgImageComments::FitColumns()
{
    const std::array<int, 3> widths = TagColumnWidths(m_tags->width());
    m_tags->header()->resizeSection(0, widths[0]);
    m_tags->header()->resizeSection(1, widths[1]);
    m_tags->header()->resizeSection(2, widths[2]);
}

bool CDlgImageComments::eventFilter(QObject* watched, QEvent* event)
{
    // The table already has its new size when the resize event arrives, so FitColumns can read its
    // width here. The event is passed on, because the table still has to lay itself out.
    if (watched == m_tags && event->type() == QEvent::Resize) FitColumns();
    return QDialog::eventFilter(watched, event);
}
