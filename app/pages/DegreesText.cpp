/*
 * Formats an angle, parses one and steps one; bad or empty text gives 0.
 */
#include "app/pages/DegreesText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString FormatDegrees(double degrees)
{
    return QString::number(degrees, 'f', 2);
}

double LeadingDouble(const QString& text)
{
    const std::string bytes = text.trimmed().toStdString();
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') ++first; // from_chars takes a minus only
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

// Rounds to the nearest whole degree after the step: 12.4 goes up to 13 and 12.6 down to 12.
double StepDegrees(double degrees, int step, double limit)
{
    return std::clamp(std::floor(degrees + step + 0.5), -limit, limit);
}
