// CDlgValidation: the one validation of typed values for every dialog and page. The dialog
// registers the ids of its checked controls; ValidateAll tests them in registration order (an id
// given twice is tested twice), skipping ids without a control and disabled controls. The first
// failure is told in a task-modal box through the user-interface service, after
// OnValidationFailed (a page comes to the front there); then that control gets the focus with its
// text selected. While the user types, a registered control shows its text in red as long as it is
// invalid (also while it is disabled).
//
// The object also owns the dialog's hint panel (CDlgHint) and feeds it: InitDialog, called once
// the dialog's controls exist, hooks their focus changes and clicks and shows the focused
// control's description soon. The derived dialog checks one control in ValidateControl by calling
// one of the four checks with its limits; the base accepts everything.
#pragma once

#include "app/widgets/DlgHint.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <set>
#include <span>
#include <vector>

class QWidget;

inline constexpr int kMessageDoubleRange = 10383;
inline constexpr int kMessageIntRange = 10384;
inline constexpr int kMessageNotEmpty = 10389;
inline constexpr int kMessageEmailAddress = 10390;

class CDlgValidation {
public:
    explicit CDlgValidation(QWidget* dialog);
    virtual ~CDlgValidation();
    CDlgValidation(const CDlgValidation&) = delete;
    CDlgValidation& operator=(const CDlgValidation&) = delete;

    void SetValidatedControls(std::span<const int> ids);
    bool IsValidatedControl(int id) const { return m_validated.contains(id); }
    // False at the first failure (told to the user).
    bool ValidateAll();
    // Red text for a registered control whose content is invalid, the usual colour otherwise.
    void HighlightInvalidControl(QWidget* control);
    static bool IsShownInvalid(const QWidget* control);
    // Each existing control of the dialog with one of the ids; missing ids are skipped.
    void EnableControls(bool enable, std::span<const int> ids);
    void ShowControls(bool show, std::span<const int> ids);
    // Hooks the controls that exist now (focus, clicks, edits) and asks for the focused control's
    // description.
    void InitDialog();

    CDlgHint& GetHint() { return m_hint; }
    QWidget* GetDialogWindow() const { return m_dialog; }

    // The check of one control; message receives the failure text when given.
    virtual bool ValidateControl(int id, QWidget* control, QString* message);

    // The checks (text, value and message may be null; message id 0: the check's default message).
    static bool CheckNotEmpty(const QWidget* control, QString* text, QString* message, int messageId = 0);
    static bool CheckDoubleRange(const QWidget* control, double* value, double minimum, double maximum,
                                 QString* message, int messageId = 0);
    static bool CheckIntRange(const QWidget* control, int* value, int minimum, int maximum, QString* message,
                              int messageId = 0);
    static bool CheckEmailAddress(const QWidget* control, QString* text, QString* message, int messageId = 0);

protected:
    // Before a failure is told; nothing in the base.
    virtual void OnValidationFailed() {}

private:
    void HookControl(QWidget* control);

    std::set<int> m_validated;
    std::vector<int> m_order;
    QPointer<QWidget> m_dialog;
    CDlgHint m_hint;
    std::unique_ptr<QObject> m_hooks; // context of the connections: they go with this object
};
