// The checks of typed fields, on the text alone: what CDlgValidation applies to a control's text.
// Numbers follow the C library's rules in the "C" locale whatever the user's locale is (leading
// white space and a sign accepted, base 10, a decimal point), and the whole text must be used.
// Numeric fields look at their first kNumberFieldLength characters only, other fields at their
// first kTextFieldLength. Integers are 32-bit: a value beyond the int range is invalid.
#pragma once

#include <QString>

inline constexpr int kNumberFieldLength = 63;
inline constexpr int kTextFieldLength = 255;

// The parsed value (beyond the int range: the nearest int) goes to value when given. An empty
// text is 0.
bool CheckIntText(const QString& text, int minimum, int maximum, int* value = nullptr);
// A value that compares unordered (not a number) is invalid.
bool CheckDoubleText(const QString& text, double minimum, double maximum, double* value = nullptr);
bool CheckNotEmptyText(const QString& text);
// Exactly one at sign; nothing else about the address is checked.
bool CheckEmailText(const QString& text);
// The leading decimal integer of the text (after blanks and a sign), 0 when there is none; stops
// at the int range.
int LeadingInt(const QString& text);
// The text's leading decimal number after blanks and a sign (fixed notation), 0 when there is none
// or it is not finite; read in the "C" locale.
double LeadingDouble(const QString& text);
