// The tilt and roll edits of the panorama pages: their text is "%.2f" of the angle; typing stores
// the text's leading decimal number (LeadingDouble of app/widgets/FieldChecks.h); an arrow moves the
// angle by one degree to a whole degree and stops at the limit.
#pragma once

#include <QString>

QString FormatDegrees(double degrees);
// floor(degrees + step + 0.5) clamped to -limit..limit; step +1 (up) or -1 (down).
double StepDegrees(double degrees, int step, double limit);
