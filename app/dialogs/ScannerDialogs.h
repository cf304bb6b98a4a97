// The scanner's windows: the device chooser (a list of the devices found), the scan dialog on an
// open device (its mode, resolution and source where it has them; Scan and Close) and the progress
// pane with Stop that shows while a device is listed, opened or read. CScannerWindow puts them
// together for the acquisition (Vantor::IScannerWindow); the desktop frame makes one on its window.
// Dialogs run through the user-interface service; main thread only.
#pragma once

#include "engine/bitmapio/scanner/ScannerWindow.h"
#include "platform/scanner/Scanner.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// Control ids.
namespace ScannerControl {
inline constexpr int kList = 1000;
inline constexpr int kMode = 1001;
inline constexpr int kResolution = 1002;
inline constexpr int kSource = 1003;
inline constexpr int kScan = 1;
inline constexpr int kClose = 2;
inline constexpr int kText = 1004;
inline constexpr int kProgress = 1005;
inline constexpr int kStop = 1006;
} // namespace ScannerControl

// The resolutions offered for a range option: the usual ones inside it, and the current value.
std::vector<std::string> ResolutionChoices(const Platform::SScannerOption& option);

class CScannerChooserDialog : public QDialog {
public:
    CScannerChooserDialog(const std::vector<std::string>& labels, int current, QWidget* parent = nullptr);
    // The selected row, -1 for none.
    int GetChoice() const;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
};

class CScanDialog : public QDialog {
public:
    explicit CScanDialog(Platform::CScanner& scanner, QWidget* parent = nullptr);
    // The shown choices go to the device (on Scan).
    void ApplyChoices();
    void accept() override;

private:
    QComboBox* AddChoice(class QFormLayout* form, int id, int32_t labelId, const char* option, bool resolution);

    Platform::CScanner& m_scanner;
    std::vector<std::pair<QComboBox*, std::string>> m_choices; // the box and its option
};

class CScanProgressPane : public QDialog, public Vantor::IScanProgress {
public:
    CScanProgressPane(const QString& text, std::function<void()> stop, QWidget* parent = nullptr);
    // From any thread.
    void SetProgress(double fraction) override;
    void PressStop();
    // Rejecting (Escape, the window's close button) is Stop too; the pane stays until work ended.
    void reject() override { PressStop(); }
    QPushButton* StopButton() const { return m_stop; }

private:
    QProgressBar* m_bar;
    QPushButton* m_stop;
    std::function<void()> m_onStop;
};

class CScannerWindow final : public Vantor::IScannerWindow {
public:
    explicit CScannerWindow(QWidget* window) : m_window(window) {}

    int ChooseScanner(const std::vector<std::string>& labels, int current) override;
    bool AskScan(Platform::CScanner& scanner) override;
    void RunInBackground(const std::string& text, const std::function<void(Vantor::IScanProgress&)>& work,
                         const std::function<void()>& stop) override;
    void BringToFront() override;

    // Tests: called once the pane shows (on the main thread).
    std::function<void(CScanProgressPane&)> onPaneShown;

private:
    QPointer<QWidget> m_window;
};
