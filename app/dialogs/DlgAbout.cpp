/*
 * Builds the About box from top to bottom in its constructor and opens further windows from its
 * two action buttons. Most texts are looked up by number in the resources, while the version block
 * is put together by a free function that takes both versions as arguments and so works without a
 * dialog. Nothing is stored in the dialog object itself; the widgets belong to it as their Qt
 * parent.
 */
#include "app/dialogs/DlgAbout.h"

#include "app/dialogs/DlgCredits.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/DlgReport.h"
#include "app/services/ProductIdentification.h"
#include "app/services/ScreenFacts.h"
#include "app/services/SystemInformationReport.h"
#include "app/services/UserInterface.h"
#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/StaticLink.h"
#include "engine/foundation/ResourceModule.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::string Message(int32_t id)
{
    std::string text;
    Vantor::FindMessageText(id, text);
    return text;
}

QLabel* AddLabel(QWidget* parent, QVBoxLayout* layout, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // Without this Qt guesses the format, and a text that looks like HTML would be shown as
    // markup.
    label->setTextFormat(Qt::PlainText);
    // Lets the user copy the version and the product ID.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetControlId(label, id);
    layout->addWidget(label);
    return label;
}

} // namespace

std::string MakeVersionText(const std::string& programVersion, const std::string& languageVersion)
{
    std::string text = "Kelvane\nQuilvant\n" + Message(kMessageVersion) + " " + programVersion;
    // With program version 5.2, a language version of 5.1 adds a line, while 5.2 or an empty
    // string adds none.
    if (!languageVersion.empty() && languageVersion != programVersion)
        text += "\n" + Message(kMessageLanguageVersion) + " " + languageVersion;
    return text;
}

std::string CDlgAbout::GetVersionText()
{
    return MakeVersionText(GetFileVersionString(false), GetFileVersionString(true));
}

CDlgAbout::CDlgAbout(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResourceString(kDlgAboutTitle));
    auto* layout = new QVBoxLayout(this);

    auto* picture = new QLabel(this);
    // The fixed size keeps the picture's place in the layout even when the bitmap cannot be
    // loaded.
    picture->setFixedSize(kAboutPictureWidth, kAboutPictureHeight);
    const QPixmap bitmap = LoadBitmapResource(kBitmapAbout);
    // Cuts out the top left 412 by 188 pixels without scaling, so anything beyond that in a larger
    // bitmap is not shown.
    if (!bitmap.isNull()) picture->setPixmap(bitmap.copy(0, 0, kAboutPictureWidth, kAboutPictureHeight));
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    QLabel* notice = AddLabel(this, layout, AboutControl::kNotice, LoadResourceString(kMessageAboutNotice));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    notice->setFont(arial);
    notice->setWordWrap(true);
    AddLabel(this, layout, AboutControl::kVersion, QString::fromStdString(GetVersionText()));
    AddLabel(this, layout, AboutControl::kProductId,
             QString::fromStdString(" Product ID: " + GetProductIdentification(true, 2)));

    const QString address = LoadResourceString(kStringWebAddress);
    auto* link = new CStaticLink(address, this);
    link->SetTarget(address.toStdString());
    SetControlId(link, AboutControl::kLink);
    // Trimming makes an address of blanks count as none. The widget exists with its control ID
    // either way.
    link->setVisible(!address.trimmed().isEmpty()); // no site configured: no link
    layout->addWidget(link);
    auto* separator = new CSeparator(QString(), this);
    separator->setFixedHeight(10);
    SetControlId(separator, AboutControl::kSeparator);
    layout->addWidget(separator);

    auto* buttons = new QDialogButtonBox(this);
    // Buttons with the action role do not close the box, so each needs its own connection; only
    // OK, with the accept role, leads to accept().
    QPushButton* systemInfo = buttons->addButton(LoadResourceString(kDlgAboutSystemInfo), QDialogButtonBox::ActionRole);
    SetControlId(systemInfo, AboutControl::kSystemInfo);
    connect(systemInfo, &QPushButton::clicked, this, [this] { OnSystemInfo(); });
    QPushButton* credits = buttons->addButton(LoadResourceString(kDlgAboutCredits), QDialogButtonBox::ActionRole);
    SetControlId(credits, AboutControl::kCredits);
    connect(credits, &QPushButton::clicked, this, [this] { OnCredits(); });
    QPushButton* ok = buttons->addButton(LoadResourceString(kDlgAboutOk), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    SetControlId(ok, AboutControl::kOk);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDlgAbout::OnSystemInfo()
{
    std::string report;
    // Collected anew on each click, so the report shows the state at that moment.
    GetSystemInformation(report, false, ReadScreenFacts());
    ShowReport(QString::fromStdString(report), LoadResourceString(kMessageSystemInformationCaption), false, this);
}

void CDlgAbout::OnCredits()
{
    // Lives on the stack, so ExecDialog must not return before the credits are closed.
    CDlgCredits credits(this);
    GetUserInterface().ExecDialog(credits);
}
