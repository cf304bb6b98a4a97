/*
 * Moves a current image index, held by the caller, through a project's images by buttons or by a
 * typed number. MakeImageNavigationControls creates the widgets and the CImageNavigation object,
 * then connects their signals to it. OnDirection, OnFirst and OnGo each work out a target index
 * and hand it to SetCurrent, the one place where the object changes the index. Cases without a
 * valid or different target return without calling show.
 */
#include "app/dialogs/ImageNavigation.h"

#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace ImageNavigationControl;

QString GetImageNumberText(const Vantor::CProject& project, int32_t index)
{
    const Vantor::CImage* image = project.GetImage(index);
    return image ? QString::fromUtf8(image->GetImageNumber().GetText(Vantor::CImageNumber::kPlainText)) : QString();
}

int32_t FindImageByText(const Vantor::CProject& project, const QString& text)
{
    // The same text means different things by panorama subtype, so the kind must be known before
    // parsing.
    const Vantor::EImageNumberKind kind = project.GetPanoramaSubtype() == Vantor::kSubtypeSeveralRows
                                              ? Vantor::EImageNumberKind::RowColumn
                                              : Vantor::EImageNumberKind::Number;
    Vantor::CImageNumber number;
    // The bytes are kept in a named variable because constData points into them during Parse.
    const QByteArray bytes = text.trimmed().toUtf8();
    if (!number.Parse(kind, bytes.constData())) return -1;
    return project.GetImageIndex(number);
}

int32_t CheckCurrentImage(const Vantor::CProject& project, int32_t& current)
{
    // Writes through the reference, so the caller's index is corrected as well. An empty project
    // also ends at 0, so 0 does not prove that an image exists.
    if (!project.GetImage(current)) current = 0;
    return current;
}

CImageNavigation::CImageNavigation(Vantor::CProject& project, int32_t& current, QLineEdit* edit, QPushButton* go,
                                   std::function<void()> show)
    : m_project(project), m_current(current), m_edit(edit), m_go(go), m_show(std::move(show))
{
    // Fills in the number without calling show; the dialog draws its first image itself. Both
    // widgets are held by QPointer, so these null tests also cover a widget that has since been
    // destroyed.
    if (m_edit) m_edit->setText(GetImageNumberText(m_project, m_current));
}

void CImageNavigation::SetCurrent(int32_t index)
{
    // The index is stored before show runs, because the callback gets no argument and has to read
    // the shared index. Go is disabled since the edit now matches the current image.
    m_current = index;
    if (m_edit) m_edit->setText(GetImageNumberText(m_project, index));
    if (m_go) m_go->setEnabled(false);
    if (m_show) m_show();
}

void CImageNavigation::OnDirection(int32_t direction)
{
    const Vantor::CImage* image = m_project.GetImage(m_current);
    if (!image) return;
    const int32_t neighbour = m_project.GetNeighbourImageIndex(image->GetImageNumber(), direction);
    // At the grid's edge, or where the neighbour's index has no image, the press does nothing.
    if (neighbour >= 0 && m_project.GetImage(neighbour)) SetCurrent(neighbour);
}

void CImageNavigation::OnFirst()
{
    // Already at the first image: returning here spares a needless show.
    if (m_current == 0 || !m_project.GetImage(0)) return;
    SetCurrent(0);
}

void CImageNavigation::OnGo()
{
    // Go is spent by the press whatever the text turns out to be; the next edit enables it again.
    if (m_go) m_go->setEnabled(false);
    if (!m_edit) return;
    const int32_t index = FindImageByText(m_project, m_edit->text());
    if (index < 0) {
        m_edit->setText(GetImageNumberText(m_project, m_current));
        if (m_go) m_go->setEnabled(false);
        return;
    }
    // Typing the current image's own number changes nothing, so show is not called.
    if (index != m_current) SetCurrent(index);
}

void CImageNavigation::OnTextChanged()
{
    if (m_go) m_go->setEnabled(true);
}

QToolButton* MakeBitmapButton(QWidget* parent, int id, int32_t bitmap, const QString& tip, std::function<void()> action)
{
    auto* button = new QToolButton(parent);
    SetControlId(button, id);
    const QPixmap picture = LoadBitmapResource(bitmap);
    // When the bitmap can't be loaded, the tip becomes the caption, so the button stays
    // recognisable.
    if (picture.isNull()) button->setText(tip);
    else {
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
    }
    button->setToolTip(tip);
    button->setAutoRaise(false);
    // Using parent as the context object ends the connection when the parent is destroyed. An
    // empty action is not connected, as calling an empty std::function would throw.
    if (action) QObject::connect(button, &QToolButton::clicked, parent, [action = std::move(action)] { action(); });
    return button;
}

QGridLayout* MakeImageNavigationControls(QWidget* dialog, int templateId, int firstTextItem, Vantor::CProject& project,
                                         int32_t& current, std::function<void()> show,
                                         std::unique_ptr<CImageNavigation>& navigation)
{
    // Texts: the label of the number, Go, then the tips up, down, left, right, first.
    auto text = [&](int offset) { return DialogText(templateId, firstTextItem + offset); };
    auto* grid = new QGridLayout;
    // The arrow buttons get no action yet, because the navigation object they drive needs the edit
    // and Go button created further down.
    QToolButton* up = MakeBitmapButton(dialog, kUp, DistortionBitmap::kUp, text(2), {});
    QToolButton* left = MakeBitmapButton(dialog, kLeft, DistortionBitmap::kLeft, text(4), {});
    QToolButton* first = MakeBitmapButton(dialog, kFirst, DistortionBitmap::kFirst, text(6), {});
    QToolButton* right = MakeBitmapButton(dialog, kRight, DistortionBitmap::kRight, text(5), {});
    QToolButton* down = MakeBitmapButton(dialog, kDown, DistortionBitmap::kDown, text(3), {});
    grid->addWidget(up, 0, 1);
    grid->addWidget(left, 1, 0);
    grid->addWidget(first, 1, 1);
    grid->addWidget(right, 1, 2);
    grid->addWidget(down, 2, 1);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text(0), dialog);
    auto* edit = new QLineEdit(dialog);
    SetControlId(edit, kNumber);
    edit->setMaxLength(kImageNumberLength);
    // Room for four digits, matching kImageNumberLength, plus 16 pixels for frame and margins.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    label->setBuddy(edit);
    auto* goButton = new QPushButton(text(1), dialog);
    SetControlId(goButton, kGo);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // Go instead of the dialog's default button.
    goButton->setAutoDefault(false);
    goButton->setEnabled(false);
    row->addWidget(label);
    row->addWidget(edit);
    row->addWidget(goButton);
    row->addStretch(1);
    grid->addLayout(row, 3, 0, 1, 4);
    // The cross fills columns 0 to 2; the empty column 3 takes the spare width, so the arrows stay
    // close together at the left.
    grid->setColumnStretch(3, 1);

    navigation = std::make_unique<CImageNavigation>(project, current, edit, goButton, std::move(show));
    // The connections below capture this bare pointer, so the owner of navigation must keep the
    // object for as long as the controls can send signals.
    CImageNavigation* object = navigation.get();
    const auto direction = [dialog, object](QToolButton* button, int32_t towards) {
        QObject::connect(button, &QToolButton::clicked, dialog, [object, towards] { object->OnDirection(towards); });
    };
    direction(up, Vantor::kGridUp);
    direction(left, Vantor::kGridLeft);
    direction(right, Vantor::kGridRight);
    direction(down, Vantor::kGridDown);
    QObject::connect(first, &QToolButton::clicked, dialog, [object] { object->OnFirst(); });
    // textEdited fires for the user's typing but not for setText, so writing a number back into
    // the edit does not enable Go.
    QObject::connect(edit, &QLineEdit::textEdited, dialog, [object] { object->OnTextChanged(); });
    QObject::connect(goButton, &QPushButton::clicked, dialog, [object] { object->OnGo(); });
    return grid;
}
