/*
 * Formats and steps the numbers shown in edit fields.
 */
#include "app/widgets/DegreesText.h"

#include <algorithm>
#include <cmath>

QString FormatTwoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

double StepToWhole(double value, int step)
{
    // Rounds to the nearest whole after stepping: 2.6 goes up to 4 and down to 2.
    return std::floor(value + step + 0.5);
}

QString FormatDegrees(double degrees)
{
    return FormatTwoDecimals(degrees);
}

double StepDegrees(double degrees, int step, double limit)
{
    return std::clamp(StepToWhole(degrees, step), -limit, limit);
}
