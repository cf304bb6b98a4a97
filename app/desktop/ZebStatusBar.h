// CZebStatusBar: the main frame's status bar: the message area and six extra panes, numbered 1 to
// 6 left to right, hidden until reserved. A reserved pane is a progress pane (a CTextProgressCtrl
// showing a fraction and a text) or a text pane (a label). Panes may be reserved on any thread;
// their widgets are made only on the bar's own thread, at the first operation that runs there.
// Every other operation runs on the bar's thread. Pane numbers outside 1 to 6 are ignored.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QString>

#include <array>
#include <mutex>

class CTextProgressCtrl;

class CZebStatusBar : public QStatusBar {
public:
    enum EPaneKind : int { kFree = 0, kProgressPane = 1, kTextPane = 2 };
    static constexpr int kPaneCount = 6;
    static constexpr int kFirstPaneId = 59144; // pane n has the id 59143 + n

    explicit CZebStatusBar(QWidget* parent = nullptr);
    ~CZebStatusBar() override;

    // The free pane with the highest number takes the kind; 0 when all six are in use. Any thread.
    int AllocatePane(int kind);
    // Shows the text; fit sizes the pane to it, else a pane gets the default width once and keeps it.
    void SetPaneText(int pane, const QString& text, bool fitToText);
    void SetPaneProgress(int pane, double fraction);
    // Hides the pane, deletes its widget and frees it.
    void ReleasePane(int pane);
    // Measures the default pane width again (message 10110, after the language has changed).
    void SetIndicatorList();

    int GetDefaultPaneWidth() const { return m_defaultPaneWidth; }
    int GetPaneKind(int pane);
    // The pane's progress control; null when none has been made.
    CTextProgressCtrl* GetPaneControl(int pane);
    QLabel* GetPaneLabel(int pane);
    // The pane's frame in the bar: hidden while the pane has no width.
    QFrame* GetPaneFrame(int pane);

private:
    struct SSlot {
        int kind = kFree;
        bool created = false;
        int width = 0;
        double fraction = 0;
        QString text;
        CTextProgressCtrl* control = nullptr; // child of the frame
        QLabel* label = nullptr;               // child of the frame
        QFrame* frame = nullptr;
    };

    static bool IsPane(int pane) { return pane >= 1 && pane <= kPaneCount; }
    bool IsOwnThread() const;
    void EnsurePaneCreated(SSlot& slot);
    void ShowPane(SSlot& slot, int width);
    void HidePane(SSlot& slot);

    std::recursive_mutex m_lock; // the slot table: workers reserve while the bar's thread works
    std::array<SSlot, kPaneCount> m_slots;
    int m_defaultPaneWidth = 10;
};
