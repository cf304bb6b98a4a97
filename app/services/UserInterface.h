// IUserInterface: the one way the desktop interacts modally with the user: message boxes (always
// task-modal) and nested dialogs. The program uses CQtUserInterface (real Qt boxes and dialogs);
// tests install a recording double (RecordingUserInterface.h) that answers scripted choices, so no
// test ever blocks in exec(). Main thread only.
//
// The main window is known here too: the frame announces it (SetMainWindow) while it exists, boxes
// "owned by the main window" are parented to it, and ShowError refuses to show anything without it.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class QDialog;
class QWidget;

enum class EBoxIcon { Information, Warning, Critical, Question };
enum class EBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Answers of a message box, numbered as the platform's (closing a box that has a Cancel button
// answers Cancel).
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// A file dialog: open (the file must exist) or save (an existing file is confirmed first).
// Filters are Qt's ("Projects (*.xqv *.zeb)"); the chosen one is tried first. defaultSuffix (no
// dot) is appended when the chosen name has none. path: the proposed name in, the chosen one out.
struct SFileDialog {
    bool save = false;
    QString caption;
    QStringList filters;
    QString defaultSuffix;
    QString folder;
    QString path;
};

struct SMessageBox {
    QString text;
    QString caption;
    EBoxIcon icon = EBoxIcon::Information;
    EBoxButtons buttons = EBoxButtons::Ok;
    bool ownedByMainWindow = false; // else the box has no owner
};

class IUserInterface {
public:
    virtual ~IUserInterface() = default;

    // The main window while it exists; null before and after.
    virtual QWidget* GetMainWindow() = 0;
    virtual void SetMainWindow(QWidget* window) = 0;
    // A task-modal box; one of the kAnswer values (closing the box counts as Cancel or No).
    virtual int MessageBox(const SMessageBox& box) = 0;
    // Runs a nested dialog modally; the QDialog::DialogCode it ended with.
    virtual int ExecDialog(QDialog& dialog) = 0;
    // False when the user cancelled.
    virtual bool GetFileName(SFileDialog& dialog) = 0;
};

class CQtUserInterface : public IUserInterface {
public:
    QWidget* GetMainWindow() override;
    void SetMainWindow(QWidget* window) override;
    int MessageBox(const SMessageBox& box) override;
    int ExecDialog(QDialog& dialog) override;
    bool GetFileName(SFileDialog& dialog) override;

private:
    QPointer<QWidget> m_mainWindow;
};

// The installed service; the process's CQtUserInterface when none is installed.
IUserInterface& GetUserInterface();

// Installs a service for the life of the object (tests, nested scopes); the previous one comes back.
class CUserInterfaceScope {
public:
    explicit CUserInterfaceScope(IUserInterface& service);
    ~CUserInterfaceScope();
    CUserInterfaceScope(const CUserInterfaceScope&) = delete;
    CUserInterfaceScope& operator=(const CUserInterfaceScope&) = delete;

private:
    IUserInterface* m_previous;
};

// A task-modal box with a language resource text and caption (a missing string is empty).
int MessageBoxById(int32_t textId, int32_t captionId, EBoxIcon icon, EBoxButtons buttons = EBoxButtons::Ok,
                   bool ownedByMainWindow = true);
