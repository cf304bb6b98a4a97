// CRecordingUserInterface: the user-interface service of tests. Every box and dialog is recorded
// and answered at once from a script, so nothing ever blocks. Boxes take the scripted answers in
// order; with none left, a box answers its first button (OK or Yes). Dialogs go to the scripted
// dialog answers in order (which may fill the dialog's controls); with none left, a dialog is
// rejected. File dialogs take the scripted file names in order (an empty name cancels); with none
// left, they are cancelled. Every file dialog is kept in fileDialogs.
#pragma once

#include "app/services/UserInterface.h"

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CRecordingUserInterface : public IUserInterface {
public:
    struct SRecord {
        bool dialog = false;      // a nested dialog, else a message box
        SMessageBox box;          // the box (a dialog: its title as caption)
        QString dialogClass;      // a dialog's class name
        int answer = 0;
    };
    using DialogAnswer = std::function<int(QDialog& dialog)>;

    // A main window is there unless a test says otherwise (or the frame sets its own).
    CRecordingUserInterface();

    QWidget* GetMainWindow() override;
    void SetMainWindow(QWidget* window) override;
    int MessageBox(const SMessageBox& box) override;
    int ExecDialog(QDialog& dialog) override;
    bool GetFileName(SFileDialog& dialog) override;

    // A stand-in main window (no window of the test's own): on or off.
    void SetHasMainWindow(bool has);

    std::deque<int> answers;
    std::deque<DialogAnswer> dialogAnswers;
    std::vector<SRecord> records;
    std::deque<QString> fileNames;
    std::vector<SFileDialog> fileDialogs;

    // The texts of the recorded boxes, in order.
    std::vector<QString> Texts() const;

private:
    std::unique_ptr<QWidget> m_standIn;
    QPointer<QWidget> m_window;
    bool m_hasWindow = true;
};
