#include "app/services/UserInterface.h"

#include "app/services/DlgOptOutMessage.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

namespace {

IUserInterface* g_installed = nullptr;

QMessageBox::Icon ToQtIcon(EBoxIcon icon)
{
    switch (icon) {
    case EBoxIcon::Warning: return QMessageBox::Warning;
    case EBoxIcon::Critical: return QMessageBox::Critical;
    case EBoxIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}

} // namespace

QWidget* CQtUserInterface::GetMainWindow()
{
    return m_mainWindow;
}

void CQtUserInterface::SetMainWindow(QWidget* window)
{
    m_mainWindow = window;
}

int CQtUserInterface::MessageBox(const SMessageBox& box)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (box.buttons == EBoxButtons::OkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (box.buttons == EBoxButtons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
    if (box.buttons == EBoxButtons::YesNoCancel) buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox message(ToQtIcon(box.icon), box.caption.isEmpty() ? QApplication::applicationDisplayName() : box.caption,
                        box.text, buttons, box.ownedByMainWindow ? GetMainWindow() : nullptr);
    message.setTextFormat(Qt::PlainText); // message arguments may hold anything
    message.setWindowModality(Qt::ApplicationModal);
    if (box.buttons == EBoxButtons::YesNo) message.setEscapeButton(QMessageBox::No);
    switch (message.exec()) {
    case QMessageBox::Ok: return kAnswerOk;
    case QMessageBox::Yes: return kAnswerYes;
    case QMessageBox::No: return kAnswerNo;
    default: return box.buttons == EBoxButtons::YesNo ? kAnswerNo : kAnswerCancel;
    }
}

int CQtUserInterface::ExecDialog(QDialog& dialog)
{
    return dialog.exec();
}

bool CQtUserInterface::GetFileName(SFileDialog& request)
{
    QFileDialog dialog(GetMainWindow(), request.caption, request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.path.isEmpty()) dialog.selectFile(request.path);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.path = dialog.selectedFiles().front();
    return true;
}

IUserInterface& GetUserInterface()
{
    static CQtUserInterface program;
    return g_installed ? *g_installed : program;
}

CUserInterfaceScope::CUserInterfaceScope(IUserInterface& service) : m_previous(g_installed)
{
    g_installed = &service;
}

CUserInterfaceScope::~CUserInterfaceScope()
{
    g_installed = m_previous;
}

int MessageBoxById(int32_t textId, int32_t captionId, EBoxIcon icon, EBoxButtons buttons, bool ownedByMainWindow)
{
    SMessageBox box;
    box.text = LoadResourceString(textId);
    box.caption = LoadResourceString(captionId);
    box.icon = icon;
    box.buttons = buttons;
    box.ownedByMainWindow = ownedByMainWindow;
    return GetUserInterface().MessageBox(box);
}
