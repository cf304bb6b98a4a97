// CPreferencePage: a page of the preferences sheet. The sheet applies every page on OK and on Apply;
// a page tells the sheet when the user changed something (the sheet's Apply button lights up) and
// whether its last apply changed what the next start of the program uses.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

// "%1 MB".
inline constexpr int32_t kMessageMegabytes = 10005;

class CPreferencePage : public QWidget {
public:
    explicit CPreferencePage(QWidget* parent = nullptr) : QWidget(parent) {}

    // Stores the page's values.
    virtual void OnApply() = 0;
    // An apply stored a setting that takes effect at the next start.
    bool HasChangedStartSettings() const { return m_changedStartSettings; }

    void SetModifiedHandler(std::function<void()> modified) { m_modified = std::move(modified); }

protected:
    void SetModified()
    {
        if (m_modified) m_modified();
    }
    void NoteChangedStartSettings() { m_changedStartSettings = true; }

private:
    std::function<void()> m_modified;
    bool m_changedStartSettings = false;
};

// Red text (or the usual colour again) for a label or an edit.
void SetRedText(QWidget* control, bool red);
// Whether the control shows red text.
bool HasRedText(const QWidget* control);
