#include "app/widgets/DegreesText.h"

#include <algorithm>
#include <cmath>

QString FormatDegrees(double degrees)
{
    return QString::number(degrees, 'f', 2);
}

double StepDegrees(double degrees, int step, double limit)
{
    return std::clamp(std::floor(degrees + step + 0.5), -limit, limit);
}
