// The tilt and roll edits of the panorama pages: their text is "%.2f" of the angle; typing stores
// the text's leading decimal number (0 when there is none), in the "C" locale whatever the user's
// is; an arrow moves the angle by one degree to a whole degree and stops at the limit.
#pragma once

#include <QString>

QString FormatDegrees(double degrees);
double LeadingDouble(const QString& text);
// floor(degrees + step + 0.5) clamped to -limit..limit; step +1 (up) or -1 (down).
double StepDegrees(double degrees, int step, double limit);
