// Messages that the user can switch off: the choice is the integer named after the message in the
// section "OptOut" of the user's settings (not 0: switched off), where the preferences can reset
// it. OptOutMessageBox shows the message modally (through the user-interface service) unless it is
// switched off. A notice or check is switched off by the ticked box whichever way the box is
// closed; a question whose switched-off state stands for its OK answer (the send question of the
// bug report) only by OK.
#pragma once

#include <cstdint>

class QWidget;

// Results of OptOutMessageBox.
constexpr int kOptOutOk = 1;
constexpr int kOptOutCancel = 2;
constexpr int kOptOutSwitchedOff = 5; // nothing was shown

inline constexpr char kOptOutSection[] = "OptOut";

enum class EOptOutKind {
    Notice,   // the tick means "do not show this again"
    Question, // the tick means "answer OK from now on"
};

// The stored choice; defaultOptedOut when nothing is stored.
bool IsOptedOut(const char* name, bool defaultOptedOut = false);

// The texts are language resource strings (a missing one is empty); okCaptionId 0 shows a single
// OK button. Returns kOptOutOk, kOptOutCancel (also when the box was closed otherwise) or
// kOptOutSwitchedOff.
int OptOutMessageBox(int32_t textId, int32_t captionId, int32_t okCaptionId, const char* name,
                     bool defaultOptedOut = false, QWidget* parent = nullptr,
                     EOptOutKind kind = EOptOutKind::Notice);
