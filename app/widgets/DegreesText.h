// Angle edits (tilt, roll, field of view): their text is "%.2f" of the angle; an arrow moves the
// angle by one degree to a whole degree, and stops at the limit when there is one.
#pragma once

#include <QString>

#include <limits>

QString FormatDegrees(double degrees);
// floor(degrees + step + 0.5) clamped to -limit..limit; step +1 (up) or -1 (down).
double StepDegrees(double degrees, int step, double limit = std::numeric_limits<double>::infinity());

// The same for edits of other values (lengths in millimetres): "%.2f" of the value, and
// floor(value + step + 0.5) without a limit.
QString FormatTwoDecimals(double value);
double StepToWhole(double value, int step);
