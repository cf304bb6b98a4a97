// CMinute: the date and time of a scheduled run (template 112): month (edit 1002, arrows 1007),
// day (1003, 1009), hour (1004, 1010) and minute (1005, 1011). The arrows stop at the ranges
// month 1..12, day 1..31, hour 0..23, minute 0..59. OK checks the fields in the order month,
// minute, day, hour against the same ranges (message 10384 with the limits; the first failure keeps
// the dialog open with that field focused); the day is not checked against the month's length.
//
// Use: construct, SetValues, run through the user-interface service (ExecDialog); after
// QDialog::Accepted the getters hold the values typed. Main thread only.
#pragma once

#include "app/widgets/DialogWithValidation.h"

namespace MinuteControl {
inline constexpr int kMonth = 1002;
inline constexpr int kDay = 1003;
inline constexpr int kHour = 1004;
inline constexpr int kMinute = 1005;
inline constexpr int kMonthSpin = 1007;
inline constexpr int kDaySpin = 1009;
inline constexpr int kHourSpin = 1010;
inline constexpr int kMinuteSpin = 1011;
} // namespace MinuteControl

inline constexpr int kTemplateMinute = 112;

class CMinute : public CDialogWithValidation {
public:
    explicit CMinute(QWidget* parent = nullptr);

    // The values into the fields (month 1 for January).
    void SetValues(int month, int day, int hour, int minute);
    int GetMonth() const { return m_values[kMonthField]; }
    int GetDay() const { return m_values[kDayField]; }
    int GetHour() const { return m_values[kHourField]; }
    int GetMinute() const { return m_values[kMinuteField]; }

    // OK: the checks, then the fields into the values and the dialog ends accepted.
    void accept() override;
    bool ValidateControl(int id, QWidget* control, QString* message) override;

private:
    // In the order of the checks.
    enum EField { kMonthField, kMinuteField, kDayField, kHourField, kFieldCount };

    int m_values[kFieldCount] = {};
};
