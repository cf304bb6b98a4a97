// Angle edits (tilt, roll, field of view): their text is "%.2f" of the angle; an arrow moves the
// angle by one degree to a whole degree, and stops at the limit when there is one.
#pragma once

#include <QString>

#include <limits>

QString FormatDegrees(double degrees);
// floor(degrees + step + 0.5) clamped to -limit..limit; step +1 (up) or -1 (down).
double StepDegrees(double degrees, int step, double limit = std::numeric_limits<double>::infinity());
