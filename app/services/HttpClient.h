// The two blocking web requests of the program's services, over the HTTPS client
// (platform/http): HttpGet for the update check, HttpPost for the bug-report import service. The
// address is a service's base address ("https://host[:port][/prefix]", a setting), the path is
// appended. Extra headers are header lines separated by LF; a CR or LF never reaches a header.
// Both calls give up after 15 s without data. The extra CA file setting is trusted besides the
// system's certificates.
//
// The reply buffer holds the body followed by one NUL byte; status receives the reply's status
// (0 when none was read). A status other than 200 adds message 10575 (status, reason phrase) and
// fails: a GET leaves the buffer empty, a POST keeps the body (a fault to examine). A failed
// transfer adds message 11031 (the address) with the reason.
#pragma once

#include "engine/foundation/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kMessageHttpStatus = 10575;
inline constexpr int32_t kMessageRequestFailed = 11031;

bool HttpGet(const std::string& address, const std::string& path, std::string_view headers,
             std::vector<char>& reply, Vantor::CError& error, uint32_t& status);

bool HttpPost(const std::string& address, const std::string& path, std::string_view headers,
              std::string_view body, std::vector<char>& reply, Vantor::CError& error, uint32_t& status);

// The header lines of an LF-separated text; CR characters are dropped, empty lines skipped.
std::vector<std::string> SplitHeaderLines(std::string_view headers);
