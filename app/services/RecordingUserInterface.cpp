#include "app/services/RecordingUserInterface.h"

#include <QDialog>
#include <QWidget>

CRecordingUserInterface::CRecordingUserInterface() : m_standIn(std::make_unique<QWidget>()) {}

QWidget* CRecordingUserInterface::GetMainWindow()
{
    if (m_window) return m_window;
    return m_hasWindow ? m_standIn.get() : nullptr;
}

void CRecordingUserInterface::SetMainWindow(QWidget* window)
{
    m_window = window;
    m_hasWindow = window != nullptr;
}

void CRecordingUserInterface::SetHasMainWindow(bool has)
{
    m_window = nullptr;
    m_hasWindow = has;
}

int CRecordingUserInterface::MessageBox(const SMessageBox& box)
{
    int answer = box.buttons == EBoxButtons::YesNo || box.buttons == EBoxButtons::YesNoCancel ? kAnswerYes : kAnswerOk;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    records.push_back({false, box, {}, answer});
    return answer;
}

int CRecordingUserInterface::ExecDialog(QDialog& dialog)
{
    int answer = QDialog::Rejected;
    if (!dialogAnswers.empty()) {
        const DialogAnswer respond = std::move(dialogAnswers.front());
        dialogAnswers.pop_front();
        answer = respond(dialog);
    }
    SMessageBox box;
    box.caption = dialog.windowTitle();
    records.push_back({true, box, QString::fromLatin1(dialog.metaObject()->className()), answer});
    return answer;
}

bool CRecordingUserInterface::GetFileName(SFileDialog& dialog)
{
    fileDialogs.push_back(dialog);
    if (fileNames.empty()) return false;
    const QString name = fileNames.front();
    fileNames.pop_front();
    if (name.isEmpty()) return false;
    dialog.path = name;
    return true;
}

std::vector<QString> CRecordingUserInterface::Texts() const
{
    std::vector<QString> texts;
    for (const SRecord& record : records) texts.push_back(record.box.text);
    return texts;
}
