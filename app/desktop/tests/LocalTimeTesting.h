// Times of the fake clock given as the local calendar reads them, whatever the time zone.
#pragma once

#include <cstdint>
#include <ctime>

namespace FrameTesting {

// Seconds since the epoch of the local date and minute (summer time as the zone has it then).
inline int64_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace FrameTesting
