// CProjectWindowKeys: letter keys go to the project window first while it is the frame's active
// document window (KeyGoesToProjectWindow: A..Z without Ctrl or Alt, but C, V and X, which stay
// with the edit shortcuts). There a letter works as the pages' keyboard command, as in a dialog:
// the control whose underlined letter it is (its "&" letter) is pressed (a button), switched (a
// check box or option) or, for a label, its field gets the focus; when several controls share the
// letter, the focus moves to the next of them instead. A control with the focus that takes typed
// letters (an edit, a list, a combo box) keeps the key. The key is never held back: the filters
// installed before (the typed codes of the hidden commands) see it too. An application event filter,
// a child of the frame; main thread only.
#pragma once

#include <QObject>
#include <QPointer>

class CMainFrame;
class QWidget;

class CProjectWindowKeys : public QObject {
public:
    explicit CProjectWindowKeys(CMainFrame* frame);
    ~CProjectWindowKeys() override;

    // The letter's keyboard command in the window (key: Qt::Key_A..Qt::Key_Z); false when no
    // control has that letter.
    static bool RunLetterCommand(QWidget& window, int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The project window when it is the active document window; null otherwise.
    QWidget* ActiveProjectWindow() const;

    QPointer<CMainFrame> m_frame;
};
