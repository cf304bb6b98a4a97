// CDlgHint: the hint panel of a dialog or page: a text (control 1108) and an icon (control 1202)
// at the bottom describe the control that has the focus, from a table the dialog supplies; when no
// described control has the focus, the table's default entry (control id 0, first in the table)
// is shown, or the panel is hidden.
//
// The default text is never shown directly: asking for it makes one request on a zero timer, and
// the request shows it only when no control's description became current meanwhile. So when the
// focus moves from one described control to another, the panel goes straight from the first
// description to the second; a burst of requests makes one update. A dialog without 1108 shows
// nothing. CDlgValidation feeds the panel with its dialog's focus changes and clicks.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <span>

class QLabel;

inline constexpr int kHintTextControl = 1108;
inline constexpr int kHintIconControl = 1202;

enum EHintKind : int { kHintDefault = 0, kHintButton = 1, kHintEdit = 2, kHintListBox = 3, kHintComboBox = 4 };

// Kind, control id (0 for the default entry), message number of the description.
struct SHintEntry {
    int kind = kHintDefault;
    int controlId = 0;
    int stringId = 0;
};

enum class EControlNotification { Clicked, SetFocus, KillFocus };

class CDlgHint {
public:
    // What a notification asks for.
    enum EAction { kNothing = 0, kShowEntry = 1, kShowDefault = 2 };

    explicit CDlgHint(QWidget* dialog);
    ~CDlgHint();
    CDlgHint(const CDlgHint&) = delete;
    CDlgHint& operator=(const CDlgHint&) = delete;

    // The table stays the caller's (normally a static array).
    void SetEntries(std::span<const SHintEntry> entries) { m_entries = entries; }
    // The first entry of the control; for id 0 only the first entry is looked at.
    const SHintEntry* FindEntry(int controlId) const;
    static EAction NotificationAction(int kind, EControlNotification code);

    // A control of the dialog was clicked, got or lost the focus.
    void OnNotification(int controlId, EControlNotification code);
    // The entry becomes current: its description is shown; the default entry or none asks for the
    // (coalesced) default request.
    void ShowEntry(const SHintEntry* entry);
    // The entry of the focused control, else the default entry.
    void ShowForFocus();
    // Soon (a zero timer): ShowForFocus.
    void RequestShowForFocus();
    // The default request's handling.
    void OnHide();

    const SHintEntry* GetCurrentEntry() const { return m_current; }
    bool IsRequestPending() const { return m_hidePending; }

private:
    void RequestHide();
    void SetPanel(const QString* text);

    QPointer<QWidget> m_dialog;
    std::span<const SHintEntry> m_entries;
    const SHintEntry* m_current = nullptr;
    bool m_hidePending = false;
    // Context of the queued requests: they go with the panel.
    std::unique_ptr<QObject> m_queue;
};

// The panel's two controls (icon 1202, text 1108) in a row, keeping their place while hidden.
QWidget* CreateHintPanel(QWidget* parent);
