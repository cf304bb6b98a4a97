/*
 * Turns the typed text of a field into a number or a verdict, without touching any control. The
 * numeric checks cut the text, parse it with the C library and demand that the parse reached the
 * end; the two Leading functions take whatever number the text starts with and ignore the rest.
 */
#include "app/widgets/FieldChecks.h"

#include "engine/foundation/ClassicLocale.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

QByteArray NumberBytes(const QString& text)
{
    return text.left(kNumberFieldLength).toUtf8();
}

} // namespace

bool CheckIntText(const QString& text, int minimum, int maximum, int* value)
{
    const QByteArray bytes = NumberBytes(text);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would fail a good
    // number.
    errno = 0;
    const long parsed = strtol_l(bytes.constData(), &end, 10, Vantor::ClassicLocale());
    const bool inIntRange = errno != ERANGE && parsed >= INT_MIN && parsed <= INT_MAX;
    const int number = parsed < INT_MIN ? INT_MIN : parsed > INT_MAX ? INT_MAX : int(parsed);
    if (value) *value = number;
    // "12a" leaves end at the "a" and fails; an empty text leaves end on the terminator and passes
    // as 0 if the limits include 0.
    return inIntRange && *end == '\0' && minimum <= number && number <= maximum;
}

bool CheckDoubleText(const QString& text, double minimum, double maximum, double* value)
{
    const QByteArray bytes = NumberBytes(text);
    char* end = nullptr;
    const double parsed = strtod_l(bytes.constData(), &end, Vantor::ClassicLocale());
    if (value) *value = parsed;
    return *end == '\0' && minimum <= parsed && parsed <= maximum;
}

bool CheckNotEmptyText(const QString& text)
{
    return !text.isEmpty();
}

bool CheckEmailText(const QString& text)
{
    const QString cut = text.left(kTextFieldLength);
    return cut.count(QLatin1Char('@')) == 1;
}

int LeadingInt(const QString& text)
{
    const QByteArray bytes = NumberBytes(text);
    errno = 0;
    const long parsed = strtol_l(bytes.constData(), nullptr, 10, Vantor::ClassicLocale());
    return parsed < INT_MIN ? INT_MIN : parsed > INT_MAX ? INT_MAX : int(parsed);
}

double LeadingDouble(const QString& text)
{
    const std::string bytes = text.trimmed().toStdString();
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') ++first; // from_chars takes a minus only
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // A number too large for a double gives 0 here, while LeadingInt stops at the nearest int.
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return value;
}
