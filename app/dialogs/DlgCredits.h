// CDlgCredits (dialog 113): the credits text (resource 251 of type TEXT, carriage returns
// removed) scrolling in a CCreditsCtrl over placeholder 1000: first step after 5 s, then one
// pixel every 90 ms, on the dialog's window colour.
#pragma once

#include <QDialog>

#include <cstdint>

class CCreditsCtrl;

inline constexpr int32_t kDlgCreditsTitle = 111300;
inline constexpr int32_t kDlgCreditsOk = 111301;
inline constexpr int32_t kCreditsTextResource = 251;
inline constexpr int kCreditsPlaceholder = 1000;
inline constexpr int kCreditsInitialDelayMs = 5000;
inline constexpr int kCreditsScrollIntervalMs = 90;

// The credits text of the bundle, without carriage returns; empty when it is missing.
QString LoadCreditsText();

class CDlgCredits : public QDialog {
public:
    explicit CDlgCredits(QWidget* parent = nullptr);

    CCreditsCtrl* Credits() const { return m_credits; }

private:
    CCreditsCtrl* m_credits;
};
